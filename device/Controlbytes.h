// The control bytes of the device protocols, defined once.
#pragma once

namespace ctrl {

inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kLf = 0x0A;
inline constexpr char kCr = 0x0D;
inline constexpr char kSo = 0x0E;
inline constexpr char kDle = 0x10;
inline constexpr char kDc4 = 0x14;
inline constexpr char kCan = 0x18;
inline constexpr char kSub = 0x1A;
inline constexpr char kEsc = 0x1B;

}  // namespace ctrl
