// The keywords of a printed daily report that AnalizeClass reads and prints
// (Windows-1250), shared by its units.
#pragma once

#include "journal/Journaltext.h"

namespace analizekeys {

// ŁĄCZNA, ŁĄCZNA KWOTA, ŁĄCZNA KWOTA PTU, ŁĄCZNA NALEŻNOŚĆ.
inline constexpr const char kTotalPrefix[] =
    "\xA3\xA5"
    "CZNA";
inline constexpr const char kTotalTaxShort[] =
    "\xA3\xA5"
    "CZNA KWOTA";
inline constexpr const char kTotalTax[] =
    "\xA3\xA5"
    "CZNA KWOTA PTU";
inline constexpr const char kTotalDue[] =
    "\xA3\xA5"
    "CZNA NALE\xAFNO\x8C\xC6";
// NALEŻNOŚCI ends the running totals; SUMA NALEŻNOŚCI is their sum.
inline constexpr const char kRunningEnd[] =
    "NALE\xAFNO\x8C"
    "CI";
inline const char* const kRunningDue = journal::kSumDue.data();
// ILOŚĆ PARAGONÓW, ILOŚĆ FAKTUR, ILOŚĆ POZYCJI.
inline constexpr const char kReceipts[] = "ILO\x8C\xC6 PARAGON\xD3W";
inline const char* const kInvoices = journal::kInvoiceCount.data();
inline constexpr const char kPositions[] = "ILO\x8C\xC6 POZYCJI";

}  // namespace analizekeys
