// The four operation tables of the main window's operation menu and the small
// text rules of its entry fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entry fields an operation asks for, in the order of
// OperationRecord::required.
enum RequiredField {
  kFirstDate = 0,  // BeginDat
  kSecondDate,     // EndDat
  kNumber,         // Paragon
  kFirstNumber,    // Zapis1 / Zapis1RD
  kSecondNumber,   // Zapis2 / Zapis2RD
  kName,           // PozName
  kVatLetter,      // VATname
  kVatValue,       // VATvalue
  kRequiredFieldCount
};

// One row of an operation table. Row 0 is the table's default row (not
// listed); a row without text ends the table.
struct OperationRecord {
  const char* text;  // Windows-1250
  std::int32_t code;
  std::uint8_t extendedOnly;  // listed only while the invoice rows are offered
  std::int32_t comboIndex;    // place in the menu after the last fill; -1 default row, 0 left out
  std::uint8_t required[kRequiredFieldCount];
};

extern OperationRecord PrinterOperations[];
extern OperationRecord CopyOperations[];
extern OperationRecord ArchiveOperations[];
extern OperationRecord CashRegisterOperations[];

// Gives every row of the table its menu place and returns the rows to list,
// in order: row 1 onward, extended rows only when showExtended; rows left out
// get 0, the default row -1.
std::vector<const OperationRecord*> AssignMenuPlaces(OperationRecord* table, bool showExtended);

// The row at a menu place (from the default row on, the first whose place
// matches; -1 finds the default row); null when no row has that place.
const OperationRecord* RowAtMenuPlace(const OperationRecord* table, int place);

// A typed date as "%04d-%02d-%02d": year, month and day are the first three
// whole numbers of the text; a year 0 to 99 gets 2000 added below 80 and 1900
// from 80 on.
std::string NormaliseDate(const std::string& text);

// The rule of the VAT value field (two digits, or "zw" in either case): the
// message to show for a text (empty when it is acceptable as far as typed)
// and the text to put back.
struct VatValueCheck {
  std::string message;  // Windows-1250; empty: nothing to say
  std::string text;     // the text the field keeps
};
VatValueCheck CheckVatValue(const std::string& text);

// The VAT letter of a typed or chosen VATname: 'A' to 'G' for the items,
// also for a typed letter a-g/A-G; 0 for anything else.
char VatLetterOf(int itemIndex, const std::string& typed);

// The unattended time limit in ms for the minutes text of the command line:
// minutes x 60000, at least 1000; huge values saturate instead of wrapping.
std::int64_t TimeLimitFromMinutes(const std::string& minutes);

// Digits only ('0' to '9') of a text.
std::string DigitsOnly(const std::string& text);

// A text without its leading and trailing blanks (character 32 only).
std::string TrimBlanks(const std::string& text);
