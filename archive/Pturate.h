// The text of a VAT (PTU) rate held in hundredths of a percent, as the
// device windows show it.
#pragma once

#include <cstdint>
#include <string>

// -2 "zw" (exempt), -1 "nakt" (not active), otherwise percent with two
// decimals after a comma: 2300 "23,00", 5 "0,05".
std::string FormatPtuRate(std::int64_t rate);
