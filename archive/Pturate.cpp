/*
 * Turns a VAT rate held in hundredths of a percent into comma-decimal text, with two negative
 * codes given fixed words.
 */
#include "archive/Pturate.h"

#include <cstdio>

std::string FormatPtuRate(std::int64_t rate) {
  if (rate == -2) return "zw";
  if (rate == -1) return "nakt";
  // The sign stands once, before the whole part (-150 is "-1,50").
  const std::uint64_t magnitude =
      rate < 0 ? 0 - static_cast<std::uint64_t>(rate) : static_cast<std::uint64_t>(rate);
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu,%02llu", rate < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}
