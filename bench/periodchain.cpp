// Preparing a printer's period report of a year: the capture of 365 generated
// daily reports (about 430 kB) through the header probe, the normalisation
// passes, the rate pass (one rate request to the simulated printer) and the
// selection of the requested reports, each byte read one at a time.
//   BM_PrepareYear: the whole preparation; the reports found are checked.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "journal/Convertcodepagesk.h"
#include "platform/WorkDir.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"

namespace {

std::string Work(const char* name) { return platform::WorkFile(name).string(); }

void BM_PrepareYear(benchmark::State& state) {
  sim::TempWorkDir dir;
  fixtures::JournalOptions o;
  o.days = 365;
  o.year = 2025;
  o.month = 1;
  o.day = 1;
  o.invoiceEvery = 3;
  const fixtures::GeneratedJournal j = fixtures::GenerateJournal(o);
  auto printer = std::make_shared<sim::PrinterModel>();
  fixtures::ConfigurePrinter(*printer, j);
  sim::PtyDevice device(printer, 12);
  const std::string capture = fixtures::PeriodReportCapture(j, 0, 364);
  fixtures::WriteFile(Work("C:\\RO_PRINER.txt"), capture);
  const journal::ConvertCodePage_SK t;
  int found = 0;
  for (auto _ : state) {
    const bool ok =
        t.IsFiscalHeader(Work("C:\\RO_PRINER.txt")) && t.MakeRoFile1(Work("C:\\RO_PRINER.txt")) &&
        t.MakeRoFile2(Work("C:\\RO_File_1.txt")) && t.MakeRoFile3(Work("C:\\RO_File_2.txt")) &&
        t.MakeRoFile4(Work("C:\\RO_File_3.txt")) &&
        t.MakeRoFile5(Work("C:\\RO_File_4.txt"), "ABC1234567890") &&
        t.MakeRoFile6(Work("C:\\RO_File_5.txt")) &&
        t.MakeRoFile7(Work("C:\\RO_File_6.txt"), device.PortName(), 9600) &&
        t.MakeRoFile8(Work("C:\\RO_File_7.txt")) && t.MakeRoFile9(Work("C:\\RO_File_8.txt")) &&
        t.MakeRoFile10(Work("C:\\RO_File_9.txt")) &&
        t.MakeCopyDecodeFile(Work("C:\\RO_File_10.txt"), 2, 364);
    found = ok ? t.ScanDailyReportRange(Work("C:\\CopyDecodeFile.txt")) : -1;
    if (found != 363) state.SkipWithError("the reports 2..364 were not all found");
  }
  state.counters["bytes"] = static_cast<double>(capture.size());
  state.counters["reports"] = found;
}
BENCHMARK(BM_PrepareYear)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
