/*
 * Converts IPv4 addresses between four bytes in memory order and their 32-bit network-order form.
 */
#include "platform/SocketApi.h"

#include <cstdio>

namespace gw {

std::uint32_t LoopbackAddress() {
  // 127.0.0.1 in network byte order, whatever the host's order.
  const unsigned char bytes[4] = {127, 0, 0, 1};
  std::uint32_t value;
  static_assert(sizeof value == sizeof bytes);
  // The bytes are copied in memory order, so the first byte on the wire is 127 on hosts of either
  // byte order.
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

std::string DatagramSource::DottedAddress() const {
  unsigned char bytes[4];
  __builtin_memcpy(bytes, &address, sizeof bytes);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

}  // namespace gw
