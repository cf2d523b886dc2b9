// Fuzzes the archive reader: the input, cut at "\xFE\xFE" into up to three
// archive files, is listed and searched the ways the engine does. The
// sanitizers catch any read outside the loaded text; every walk must end, and
// the counts must agree (no line wider than all lines together).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Charbuf.h"
#include "jobs/Jobrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("odczyt-fuzz-archive-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> files;
  while (files.size() < 2) {
    const std::size_t cut = rest.find("\xFE\xFE");
    if (cut == std::string_view::npos) break;
    files.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 2);
  }
  files.push_back(rest);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ofstream(dir / ("Z000" + std::to_string(i) + ".ABC1234567890_2026-01-0" +
                         std::to_string(i + 1) + ".ej"),
                  std::ios::binary)
        << files[i];
  }

  DynamicPtrArrayClass<FileDirType> records(&FileDirNumberCompare);
  LoadArchiveRecords(dir.string(), records);
  PrinterRDORepType job;
  job.outputLimit = 1000000;
  CharBufClass& table = GlobalCharBuf();
  table.Reset();
  BufferStreamClass reader(dir.string() + "/", &job, &records);
  reader.lineTable = &table;
  const int last = records.Count() - 1;
  reader.RenderRange(0, last);
  if (job.widestLine < 0 || job.widestLine > job.charCount || table.Count() > CharBufClass::kMaxLines)
    std::abort();
  reader.FindDocument(0, last, BufferStreamClass::kGoodsMark, "", false, "PARAGON", 'A');
  reader.FindDocument(0, last, BufferStreamClass::kGoodsMark, "\x01" "A", false, "FAKTURA", 23);
  reader.FindDocument(0, last, BufferStreamClass::kGoodsMark, "CHLEB", false, "FAKTURA", 254);
  reader.FindDocument(0, last, BufferStreamClass::kTitleMark, "RAPORT", true, nullptr,
                      BufferStreamClass::kNoVat);
  reader.FindByNumber(0, last, BufferStreamClass::kReceiptNumberMark, 1, "PARAGON");
  reader.FindByNumber(0, last, BufferStreamClass::kDocumentNumberMark, 0, nullptr);
  return 0;
}
