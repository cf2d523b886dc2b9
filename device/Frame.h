// The device frame shared by the cash-register and fiscal-printer drivers and
// the identification probes: ESC 'P', the body, two upper-case hex digits of
// the XOR checksum of the body started from 0xFF, ESC '\'.
#pragma once

#include <string>
#include <string_view>

#include "device/Controlbytes.h"

namespace frame {

using ctrl::kEsc;
inline constexpr std::string_view kStart = "\x1bP";
inline constexpr std::string_view kEnd = "\x1b\\";

// XOR of 0xFF and every byte of the body.
unsigned char Checksum(std::string_view body);

// The two upper-case hex digits of Checksum(body).
std::string ChecksumText(std::string_view body);

// ESC 'P' + body + checksum text + ESC '\'.
std::string Build(std::string_view body);

}  // namespace frame
