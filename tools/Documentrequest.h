// The document check request: the fields a user retyped from a printed
// receipt, invoice or daily report become CR LF lines ended by one 0x1A, in
// the bytes the fiscal printer and the cash register compare with their own
// records (goods names in Mazovia, everything else in Windows-1250).
//
// No character of any field becomes a control byte or 0xFF: a character
// with no code in the target coding becomes '?', and CR, LF and TAB (pasted
// with the text) are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Ibuffer.h"

namespace doccheck {

// Document types, as the window's type buttons offer them.
enum DocumentType : int {
  kNoDocument = 0,
  kReceipt = 1,
  kInvoice = 2,
  kDailyReport = 3,
  kDailyReportWithInvoices = 4,
};

// Model codes of the window: which types are offered and which examples fit.
enum ModelCode : int {
  kModelNone = 0,
  kModelAny = 1,
  kModelMarlok = 2,
  kModelQM7 = 3,
  kModelQM7FV = 4,
  kModelDravon = 5,
  kModelRK560 = 6,
  kModelUdex = 8,
};

// What the window shows for one document, as typed.
struct DocumentFields {
  int type = kNoDocument;
  int model = kModelNone;
  std::u16string uniqueNumber;
  std::u16string date;
  std::u16string time;
  std::u16string documentNumber;
  std::u16string reportNumber;
  std::u16string receiptCount;
  std::u16string sumaPtu;
  std::u16string total;
  // Grid rows 1..n: first and second column.
  std::vector<std::pair<std::u16string, std::u16string>> rows;
};

// Where a refused amount was typed.
enum class AmountField { kNone, kSumaPtu, kTotal, kGridRow };

enum class RequestStatus {
  kReady,           // the request holds the whole text
  kNoDocument,      // no document type chosen
  kEmptyTable,      // no grid row gave a line
  kAmountTooLarge,  // an amount does not fit 64-bit grosze
};

struct RequestOutcome {
  RequestStatus status = RequestStatus::kReady;
  AmountField field = AmountField::kNone;
  int gridRow = 0;  // 1-based, for kGridRow
};

// Empties the request and fills it from the fields. Anything but kReady
// leaves nothing that may be sent.
RequestOutcome BuildRequest(const DocumentFields& fields, iBuffer& request);

// ---- The pieces of the request ------------------------------------------------

// A text whose first character is '0' stays as typed; any other, the empty
// one included, becomes its value with leading zeros to six (document) or
// four (report) digits.
std::u16string NormaliseDocumentNumber(std::u16string_view text);
std::u16string NormaliseReportNumber(std::u16string_view text);
// Empty, or starting with '0': as typed. Otherwise a text shorter than four
// (the cash register) or six (the printers) characters gets leading zeros
// to that length; longer texts stay as typed.
std::u16string NormaliseReceiptCount(std::u16string_view text, int model);
// The text without its blanks.
std::u16string RemoveBlanks(std::u16string_view text);

// A goods name in Mazovia bytes.
std::string ToMazoviaText(std::u16string_view text);
// Any other text of the request (and the control number) in Windows-1250.
std::string ToRequestText(std::u16string_view text);

// The amount typed ('.' or ',' as the decimal mark, empty is 0) in grosze,
// rounded as the devices round (a dropped fraction of 0.4999999 rounds up).
// False when it does not fit a 64-bit count of grosze.
bool AmountToGrosze(std::u16string_view text, std::int64_t& grosze);
// "%Ld,%02d" of the whole part and the grosze, keeping the sign of an
// amount between -1 and 0 ("-0,50"). size: at least 32.
void FormatGroszeAmount(char* out, std::size_t size, std::int64_t grosze);

}  // namespace doccheck
