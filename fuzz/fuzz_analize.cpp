// Fuzzes the period report from printed daily reports: any bytes as the lines
// of a decoded journal, loaded and printed over a range taken from the input.
// The sanitizers catch reads outside the record table and the line buffers;
// a load that does not end is caught by the fuzzer's timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "device/Charbuf.h"
#include "journal/Analize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto analize = std::make_unique<AnalizeClass>();
  static auto store = std::make_unique<CharBufClass>();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the source (store or list) and the range.
  const unsigned pick = size > 0 ? static_cast<unsigned char>(text[0]) : 0;
  if (size > 0) text.remove_prefix(1);
  journal::VectorReportList list;
  store->Reset();
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    if (pick & 1)
      list.lines.emplace_back(line);
    else
      store->AddLine(line);
    from = end + 1;
  }
  journal::ReportJob job;
  job.buildPeriodReport = (pick & 2) != 0;
  if (pick & 4) job.periodFrom = "2026 11 3";
  if (pick & 8) job.periodTo = "2026 11 5";
  if (pick & 16) job.closingSignature = "0123456789ABCDEF0123456789ABCDEF01234567";
  journal::VectorReportList out;
  analize->SetSource((pick & 1) ? &list : &out, (pick & 1) ? nullptr : store.get(), &job, nullptr);
  const int result = analize->BuildPeriodReport();
  if (result == 0 || result > 1) std::abort();
  if (analize->RecordCount() < 0 || analize->RecordCount() > AnalizeClass::kMaxRecords)
    std::abort();
  if (analize->MessageCount() > AnalizeClass::kMaxMessages) std::abort();
  // The closing reader over the same bytes as raw text.
  store->RawText().Clear();
  store->RawText().Append(text);
  store->SetRawTextFlag(1);
  analize->SetSource(nullptr, store.get(), &job, nullptr);
  analize->ReadCopyClosing();
  if (job.closingSignature.size() > 40) std::abort();
  return 0;
}
