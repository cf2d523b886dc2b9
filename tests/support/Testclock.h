// Fixes the platform clock's wall time for the life of a scope; the
// system clock comes back at its end. (A time scale for a scope is
// platform::ScopedTimeScale.)
#pragma once

#include "platform/Clock.h"

namespace testsupport {

class ScopedFixedTime {
 public:
  explicit ScopedFixedTime(const platform::LocalTime& t) { platform::Clock::SetFixedTime(t); }
  ~ScopedFixedTime() { platform::Clock::SetFixedTime(std::nullopt); }
  ScopedFixedTime(const ScopedFixedTime&) = delete;
  ScopedFixedTime& operator=(const ScopedFixedTime&) = delete;
};

}  // namespace testsupport
