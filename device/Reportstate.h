// Report state shared by the reading jobs, the report engine and the windows.
#pragma once

#include <atomic>
#include <cstdint>

// 1 once a settlement report has been produced or printed since the program
// started; nothing clears it. From then on the print of the result list draws
// the fiscal mark into a settlement report's mark line.
extern std::atomic<std::uint8_t> SettlementPrintSeen;
