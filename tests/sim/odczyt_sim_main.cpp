// odczyt-sim: runs one simulated device on a pseudo-terminal until it is
// interrupted, so the program can be tried without hardware. The device is
// linked as ports/com<N> in the work directory ($ODCZYT_HOME), and the
// program opens it as COM<N>.
//
//   odczyt-sim <model> [COM number, default 9] [line rate in baud, default 0 = unpaced]
//   odczyt-sim --help (or -h): this and the list of models, on stdout
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/WorkDir.h"
#include "tests/fixtures/JournalFixture.h"
#include "tests/fixtures/Printerprintouts.h"
#include "tests/sim/Bitfliprelay.h"
#include "tests/sim/CashRegisterModel.h"
#include "tests/sim/JournalModel.h"
#include "tests/sim/PrinterModel.h"
#include "tests/sim/PtyHarness.h"
#include "tests/sim/SenderModel.h"

namespace {

// Sends back everything it receives.
class EchoModel : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view bytes, sim::Line& line) override { line.Write(bytes); }
};

// The lines of a generated day's printout, for the senders.
std::vector<std::string> DayLines() {
  fixtures::JournalOptions o;
  o.days = 1;
  return fixtures::SplitLines(fixtures::GenerateJournal(o).days[0].display);
}

struct ModelEntry {
  const char* name;
  const char* description;
  std::function<std::shared_ptr<sim::DeviceModel>()> make;
};

// Two weeks of journal with signed daily reports, as a module keeps them:
// the file that opened the copy, one file a day, the file that closed it.
sim::JournalConfig TwoWeeksOfJournal() {
  return fixtures::ToJournalConfig(fixtures::ModuleJournal(14));
}

// One line per model.
const ModelEntry kModels[] = {
    {"echo", "sends back every byte it receives", [] { return std::make_shared<EchoModel>(); }},
    {"printer", "fiscal printer (status, clock, model, information, reports of two weeks)",
     [] {
       fixtures::JournalOptions o;
       o.days = 14;
       auto printer = std::make_shared<sim::PrinterModel>();
       fixtures::ConfigurePrinter(*printer, fixtures::GenerateJournal(o));
       return printer;
     }},
    {"journal", "electronic journal module with four days of journal",
     [] { return std::make_shared<sim::JournalModel>(sim::SampleJournal()); }},
    {"journal-days", "electronic journal module with two weeks of signed daily reports",
     [] { return std::make_shared<sim::JournalModel>(TwoWeeksOfJournal()); }},
    {"journal-noisy", "the two weeks' journal module on a line that mixes noise into every block",
     [] {
       sim::JournalConfig c = TwoWeeksOfJournal();
       c.noiseEvery = 20;
       c.noiseBytes = 8;
       return std::make_shared<sim::JournalModel>(c);
     }},
    {"journal-flips",
     "the two weeks' journal module on a line that flips a bit in every 20,000 bytes or so",
     [] {
       fixtures::JournalOptions o;
       o.days = 14;
       o.closing = true;
       o.endAfterSignature = true;
       return std::make_shared<sim::BitFlipRelay>(
           std::make_shared<sim::JournalModel>(
               fixtures::ToJournalConfig(fixtures::GenerateJournal(o))),
           1, 20000);
     }},
    {"printer-ej",
     "fiscal printer with the four days' journal module behind it, read through the printer",
     [] {
       return std::make_shared<sim::PrinterModel>(
           std::make_shared<sim::JournalModel>(sim::SampleJournal()));
     }},
    {"ecr", "cash register", [] { return std::make_shared<sim::CashRegisterModel>(); }},
    {"sender-ej", "sends a day's printout in the device coding (ends with 0xFF) every 10 s",
     [] {
       return std::make_shared<sim::SenderModel>(fixtures::DeviceCodedText(DayLines()), 10000, 0,
                                                 10000);
     }},
    {"sender-mazovia", "sends a day's printout in Mazovia (ends with 0x1A) every 10 s",
     [] {
       return std::make_shared<sim::SenderModel>(fixtures::MazoviaText(DayLines()), 10000, 0,
                                                 10000);
     }},
};

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// The usage and the models: on stdout with status 0 when asked for, on
// stderr with status 2 after a command line it cannot use.
int Usage(const char* self, bool asked = false) {
  FILE* out = asked ? stdout : stderr;
  std::fprintf(out,
               "usage: %s <model> [COM number, default 9] [line rate in baud, default 0 = "
               "unpaced]\nmodels:\n",
               self);
  for (const auto& m : kModels) std::fprintf(out, "  %-14s %s\n", m.name, m.description);
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    return Usage(argv[0], true);
  const ModelEntry* chosen = nullptr;
  for (const auto& m : kModels) {
    if (std::strcmp(m.name, argv[1]) == 0) chosen = &m;
  }
  if (chosen == nullptr) return Usage(argv[0]);
  const int com = argc > 2 ? std::atoi(argv[2]) : 9;
  const int baud = argc > 3 ? std::atoi(argv[3]) : 0;
  if (com < 1) return Usage(argv[0]);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  try {
    sim::PtyDevice device(chosen->make(), com);
    device.SetLineRate(baud);
    std::printf("%s: %s on %s (%s -> %s)\n", argv[0], chosen->name, device.PortName().c_str(),
                (platform::WorkDirectory() / "ports" / ("com" + std::to_string(com))).c_str(),
                device.DevicePath().c_str());
    std::fflush(stdout);
    while (!g_stop) platform::Clock::Sleep(100);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
