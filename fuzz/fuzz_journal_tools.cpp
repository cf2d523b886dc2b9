// Fuzzes the journal text tools on any bytes: the daily-report range scan and
// the counts (checked against plain counts of the same bytes), the report
// search by number, the header tools, the form-feed cuts (head and tail put
// back together give the input without its filler) and the signature
// conversion. The sanitizers catch reads outside the texts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/FuzzWorkDir.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"

namespace {

int CountOf(std::string_view text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WorkDir().Use("tools-input.txt");
  fuzz::WriteInput(path, data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  journal::ConvertCodePage_SK tools;

  const int titles = CountOf(text, journal::kDailyReportTitle);
  if (tools.ScanDailyReportRange(path) != titles) std::abort();
  if (tools.CountDailyReports(path) != titles) std::abort();
  if (titles == 0 && (journal::FirstReportNumber != 0 || journal::LastReportNumber != 0))
    std::abort();
  if (tools.CountRamResets(path) != CountOf(text, journal::kRamReset)) std::abort();
  const int pages = tools.CountPagesAndDailyReports(path);
  if (pages != CountOf(text, "\x0C")) std::abort();

  // The number of a report to look for: the first bytes of the input.
  int n = 0;
  for (std::size_t i = 0; i < size && i < 2; ++i) n = n * 256 + data[i];
  if (!tools.FindDailyReport(path, n)) {
    for (char c : journal::DailyReportDateText)
      if (c != 0) std::abort();
  }
  if (std::strlen(tools.ExtractLastHeader(path)) >= sizeof journal::PeriodHeaderText) std::abort();
  for (int mode = 0; mode < 2; ++mode) {
    if (std::strlen(tools.ExtractSellerHeader(path, mode)) >= sizeof journal::PeriodHeaderText)
      std::abort();
  }

  // The cut at any form feed puts the whole input back together.
  std::string plain(text);
  plain.erase(std::remove(plain.begin(), plain.end(), '\xFF'), plain.end());
  const int cut = pages > 0 ? 1 + (size > 2 ? data[2] : 0) % pages : 1;
  const std::string head = fuzz::WorkDir().Use("head.txt");
  const std::string tail = fuzz::WorkDir().Use("tail.txt");
  tools.CopyHeadToPage(path, head, cut);
  tools.CopyTailFromPage(path, tail, cut);
  if (Slurp(head) + Slurp(tail) != plain) std::abort();

  const std::string stream = fuzz::WorkDir().Use("stream.txt");
  std::remove(stream.c_str());
  tools.ConvertForSignature(path, stream, size > 3 ? data[3] & 1 : 0);
  if (std::strlen(journal::DailyReportNumberText) > 4) std::abort();
  if (std::strlen(journal::PrintedSignatureText) > 40) std::abort();

  std::int64_t amount = 0;
  if (journal::ReadAmount(text, &amount) > size) std::abort();
  return 0;
}
