/*
 * Counts live RunUnderWay guards; AnyRunUnderWay is true while any exists.
 */
#include "ui/RunUnderWay.h"

namespace gw {

namespace {
int runsUnderWay = 0;
}  // namespace

bool AnyRunUnderWay() { return runsUnderWay > 0; }

RunUnderWay::RunUnderWay() { ++runsUnderWay; }

RunUnderWay::~RunUnderWay() { --runsUnderWay; }

}  // namespace gw
