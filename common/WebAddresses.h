#pragma once
// The maker's pages that messages send the user to; defined once here.

namespace gw {

constexpr const char* kSupportFaqAddress = "https://support.quorvale.example/glintwatch/faq";
constexpr const char* kTroubleTicketAddress = "https://support.quorvale.example/glintwatch/tickets";
constexpr const char* kContactAddress = "https://www.quorvale.example/contact";

}  // namespace gw
