#include <string>
#include <vector>

#include "jobs/Fiscalbiblio.h"

namespace {

const char* const kReportTitle = "RAPORT OKRESOWY";
const char* const kSettlementTitle = "           RAPORT ROZLICZENIOWY";
const char* const kFiscal = "FISKALNY";
const char* const kFiscalLine = "                FISKALNY";
const char* const kTotal =
    "\xA3\xA5"
    "CZNY";
const char* const kTotalLine =
    "                 \xA3\xA5"
    "CZNY";
const char* const kMarkPrefix = "         ESCX  ";

// Replaces, n times, the first line from the last one replaced on in which
// `key` begins within the first `within` characters.
void RelabelForward(std::vector<std::string>& rows, const std::string& key, std::size_t within,
                    const std::string& replacement, int n) {
  if (key.empty()) return;  // an empty key would match every line
  std::size_t from = 0;
  for (int k = 0; k < n; ++k) {
    std::size_t i = from;
    for (; i < rows.size(); ++i) {
      const std::size_t at = rows[i].find(key);
      if (at != std::string::npos && at < within) break;
    }
    if (i >= rows.size()) return;
    rows[i] = replacement;
    from = i + 1;
  }
}

}  // namespace

void RelabelSettlementRows(std::vector<std::string>& rows, const std::string& number) {
  int n = 0;
  for (auto& r : rows) {
    if (r.find(kReportTitle) != std::string::npos) {
      r = kSettlementTitle;
      ++n;
    }
  }
  RelabelForward(rows, kFiscal, 13, kFiscalLine, n);
  RelabelForward(rows, kTotal, 15, kTotalLine, n);
  RelabelForward(rows, number, 13, kMarkPrefix + number, n);
}
