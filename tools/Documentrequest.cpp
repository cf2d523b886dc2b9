/*
 * Builds the check request from the fields retyped in the window, and supplies the helpers it
 * uses. Every line is converted to device bytes: goods names in Mazovia, all other text in
 * Windows-1250. Each line ends with CR LF, and the whole request ends with one 0x1A. Document,
 * report and receipt-count numbers are zero-padded unless typed with a leading zero. Amounts go
 * through AmountToGrosze and FormatGroszeAmount, and a refused amount or an empty table leaves the
 * request empty.
 */
#include "tools/Documentrequest.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "device/Helpers.h"
#include "device/Polish.h"

namespace doccheck {

namespace {

// Characters of the request: printable ASCII as it stands, the Polish
// letters in the column's coding, CR, LF and TAB left out, anything else '?'.
std::string Encode(std::u16string_view text, int column) {
  std::string out;
  out.reserve(text.size());
  // DEL and control characters other than CR, LF and TAB are looked up like any other character
  // and become '?' when they have no table row.
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\t') continue;
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const int row = polish::RowOfUnit(c);
    // The table row is the character; the column selects the coding.
    out.push_back(row >= 0 ? static_cast<char>(polish::kLetterTable[row][column]) : '?');
  }
  return out;
}

void Line(iBuffer& request, std::string_view bytes) {
  request.Append(bytes);
  request.Append("\r\n");
}

std::u16string Widen(const char* ascii) {
  std::u16string out;
  // Each byte becomes one UTF-16 unit, which holds only for ASCII input such as snprintf digits.
  for (const char* p = ascii; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

std::u16string Padded(std::u16string_view text, int digits) {
  char out[32];
  // "%0*" pads to at least `digits` characters, so "42" with 6 gives "000042". A value longer than
  // the width keeps all its digits.
  std::snprintf(out, sizeof out, "%0*" PRId64, digits, ParseInt64Lenient(text));
  return Widen(out);
}

// Appends the amount line; false when the amount is refused.
bool AmountLine(iBuffer& request, std::u16string_view text) {
  std::int64_t grosze = 0;
  // A refused amount appends nothing; the caller clears the request.
  if (!AmountToGrosze(text, grosze)) return false;
  char out[32];
  FormatGroszeAmount(out, sizeof out, grosze);
  Line(request, out);
  return true;
}

}  // namespace

std::u16string NormaliseDocumentNumber(std::u16string_view text) {
  // A leading '0' means the user copied the printed zeros, so the text is kept exactly. "0042" is
  // not padded to six.
  if (!text.empty() && text[0] == u'0') return std::u16string(text);
  return Padded(text, 6);
}

std::u16string NormaliseReportNumber(std::u16string_view text) {
  if (!text.empty() && text[0] == u'0') return std::u16string(text);
  return Padded(text, 4);
}

std::u16string NormaliseReceiptCount(std::u16string_view text, int model) {
  if (text.empty() || text[0] == u'0') return std::u16string(text);
  // The cash register prints four digits, the printers six. Example: "123" on Dravon becomes
  // "0123"; "1234567" stays as typed.
  const std::size_t width = model == kModelDravon ? 4 : 6;
  if (text.size() < width) return Padded(text, static_cast<int>(width));
  return std::u16string(text);
}

std::u16string RemoveBlanks(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u' ') out.push_back(c);
  return out;
}

std::string ToMazoviaText(std::u16string_view text) { return Encode(text, polish::kMazovia); }

std::string ToRequestText(std::u16string_view text) { return Encode(text, polish::kCp1250); }

bool AmountToGrosze(std::u16string_view text, std::int64_t& grosze) {
  const double value = ParseFloatLenient(text);
  // The value is scaled to grosze and rounded to a whole number, so "12,30" gives 1230.
  const double rounded = iBuffer::RoundTo(value * static_cast<double>(100.0f), 0);
  // RoundTo hands back what it cannot round; that is what cannot be sent.
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) return false;
  grosze = static_cast<std::int64_t>(rounded);
  return true;
}

void FormatGroszeAmount(char* out, std::size_t size, std::int64_t grosze) {
  const std::int64_t whole = grosze / 100;
  const std::int64_t rest = grosze % 100;
  // The sign is written by hand only when the whole part is 0; otherwise `whole` already carries
  // it. Example: -50 gives "-0,50"; -1234 gives "-12,34".
  const char* sign = grosze < 0 && whole == 0 ? "-" : "";
  std::snprintf(out, size, "%s%" PRId64 ",%02d", sign, whole,
                static_cast<int>(rest < 0 ? -rest : rest));
}

RequestOutcome BuildRequest(const DocumentFields& f, iBuffer& request) {
  // Emptied first, so every early return leaves a request with nothing to send.
  request.Clear();
  RequestOutcome outcome;
  const bool receipt = f.type == kReceipt || f.type == kInvoice;
  const bool report = f.type == kDailyReport || f.type == kDailyReportWithInvoices;
  if (!receipt && !report) {
    outcome.status = RequestStatus::kNoDocument;
    return outcome;
  }
  // Clears the lines already written before reporting which amount was refused.
  auto refuse = [&](AmountField field, int row) {
    request.Clear();
    outcome.status = RequestStatus::kAmountTooLarge;
    outcome.field = field;
    outcome.gridRow = row;
    return outcome;
  };

  // The unique number is sent without the blanks a user may type between its groups.
  Line(request, ToRequestText(RemoveBlanks(f.uniqueNumber)));
  Line(request, ToRequestText(f.date));
  int gridLines = 0;
  if (receipt) {
    for (const auto& [name, letter] : f.rows) {
      // A row with no goods name is skipped whole, rate letter included.
      if (name.empty()) continue;
      Line(request, ToMazoviaText(name));
      Line(request, ToRequestText(letter));
      ++gridLines;
    }
    if (!AmountLine(request, f.sumaPtu)) return refuse(AmountField::kSumaPtu, 0);
    if (!AmountLine(request, f.total)) return refuse(AmountField::kTotal, 0);
  } else {
    Line(request, ToRequestText(NormaliseDocumentNumber(f.documentNumber)));
    Line(request, ToRequestText(NormaliseReportNumber(f.reportNumber)));
    // Counts every grid row, skipped ones too, so gridRow names the 1-based row the user sees.
    int row = 0;
    for (const auto& cells : f.rows) {
      ++row;
      if (cells.second.empty()) continue;
      if (!AmountLine(request, cells.second)) return refuse(AmountField::kGridRow, row);
      ++gridLines;
    }
    if (!AmountLine(request, f.total)) return refuse(AmountField::kTotal, 0);
    Line(request, ToRequestText(NormaliseReceiptCount(f.receiptCount, f.model)));
  }
  Line(request, ToRequestText(f.time));
  request.AppendChar('\x1A');

  // The lines were already written, but a request with no grid line is not sent. On receipts an
  // amount refusal is reported before this check.
  if (gridLines == 0) {
    request.Clear();
    outcome.status = RequestStatus::kEmptyTable;
  }
  return outcome;
}

}  // namespace doccheck
