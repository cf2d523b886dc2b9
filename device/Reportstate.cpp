/*
 * Holds the one definition of the settlement-print flag, starting at 0.
 */
#include "device/Reportstate.h"

std::atomic<std::uint8_t> SettlementPrintSeen{0};
