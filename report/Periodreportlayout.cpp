// The fixed lines of the period report and the rule by which a number is
// written into a line.
#include <charconv>
#include <cstring>

#include "report/Periodreportrun.h"

namespace period_report {
namespace {

const char kLetters[] = "ABCDEFG";

// The text padded with blanks to 40 columns, NUL in the terminator byte.
Line Padded(std::string_view text) {
  Line line;
  line.fill(' ');
  line[40] = '\0';
  std::memcpy(line.data(), text.data(), std::min<std::size_t>(40, text.size()));
  return line;
}

// The text as it is, NUL behind it.
Line Unpadded(std::string_view text) {
  Line line{};
  std::memcpy(line.data(), text.data(), std::min<std::size_t>(40, text.size()));
  return line;
}

}  // namespace

void PeriodReportRun::InitTemplates() {
  RestoreSummaryTemplates();
  summaryTitle_ = Unpadded(
      "                 \xA3\xA5"
      "CZNY");
  periodTitle_ = Unpadded("            RAPORT OKRESOWY");
  changeTitleLine_ = Padded("ZMIANA WALUTY EWIDENCYJNEJ");
  changeTimeLine_ = Padded("");
  changeDateLine_ = Unpadded("          FF");
  itemCountLine_ = Padded("ILO\x8C\xC6 POZYCJI                     000000");
  readOnlyLine_ = Padded("TYLKO DO ODCZYTU:");
  signatureLine_ = Padded("");
  copyClosingLine_ = Padded(
      "ZAMKNI\xCA"
      "CIE KOPII ELEKTRONICZ. NR:");
  rangeLine_ = Padded("Od                  do");
}

// The summary lines as the layout gives them: whatever an earlier section
// summary wrote into them (amounts, counters, letters, marks, and the label
// columns that a long number reached) is gone.
void PeriodReportRun::RestoreSummaryTemplates() {
  for (int x = 0; x < kRates; ++x) {
    const std::string letter(1, kLetters[x]);
    salesTemplate_[kReceipt][x] = Padded("SPRZED. OPODATK. PTU " + letter);
    salesTemplate_[kInvoice][x] = Padded("SPRZED. OPODATK. PTU " + letter + "FV");
    vatTemplate_[kReceipt][x] = Padded("KWOTA PTU " + letter);
    vatTemplate_[kInvoice][x] = Padded("KWOTA PTU " + letter + "FV");
  }
  exemptTemplate_[kReceipt] = Padded("SP. ZW. PTU");
  exemptTemplate_[kInvoice] = Padded("SP.ZW.PTU");
  totalVatTemplate_ = Padded(
      "\xA3\xA5"
      "CZNA KWOTA PTU");
  totalDueTemplate_ = Padded(
      "\xA3\xA5"
      "CZNA NALE\xAF"
      "NO\x8C\xC6");
  ramTemplate_ = Padded("ZEROWANIA RAM                     000000");
  databaseTemplate_ = Padded("WYKONANO ZMIANY W BAZIE TOWAROWEJ 000000");
  receiptsTemplate_ = Padded("ILO\x8C\xC6 PARAGON\xD3W                   000000");
  invoicesTemplate_ = Padded("ILO\x8C\xC6 FAKTUR                      000000");
  cancelledTemplate_ = Padded("ILO\x8C\xC6 ANULOWANYCH PARAGON\xD3W       000000");
  cancelledAmountTemplate_ = Padded("KW. ANUL. PARAGON\xD3W");
}

// The value written with six decimals, '.' turned into ',', cut after two
// decimals (amount) or before the separator (counter), its last character in
// column 39. The columns to the left keep what the template holds there. A
// number of any size is written whole as long as the line can hold it; one
// wider than the line fills the field with '#'.
void PeriodReportRun::PlaceNumber(Line& line, double value, bool amount) {
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  std::size_t n = error == std::errc() ? static_cast<std::size_t>(end - text) : 0;
  std::size_t separator = n;
  for (std::size_t k = 0; k < n; ++k) {
    if (text[k] == '.' || text[k] == ',') separator = k;
  }
  if (separator < n) {
    text[separator] = ',';
    n = amount ? separator + 3 : separator;
  }
  if (n == 0 || n > 40) {
    const std::size_t field = amount ? 14 : 6;
    std::memset(&line[40 - field], '#', field);
    return;
  }
  std::memcpy(&line[40 - n], text, n);
}

}  // namespace period_report
