/*
 * Works out which device answers on a serial port by writing probe requests and judging the
 * replies by their length, last byte and marker texts. Probe couples the port with a reply buffer
 * and a request buffer, and WriteRequests and RepeatUntilAnswer resend everything the request
 * buffer holds. IdentifyDevice opens the port, waits for the line to fall quiet, then runs either
 * the probe chosen by the port record's type code or the general sequence in ProbeGeneral. Every
 * path after a successful open closes the port before returning. FindDevicePort drives
 * IdentifyDevice over records and speeds and shows the result in the window.
 */
#include "device/Identify.h"

#include <string_view>

#include "device/Controlbytes.h"
#include "device/Controlnames.h"
#include "device/Ibuffer.h"
#include "platform/Clock.h"
#include "platform/UiBridge.h"

using platform::Clock;

namespace {

using ctrl::kSub;

using namespace std::string_view_literals;

// Probe requests.
constexpr std::string_view kWake = "\x10\x05"sv;
constexpr std::string_view kWakeLf = "\x0a\x05"sv;
constexpr std::string_view kCashRegisterIdentity = "\x1bP0^91\x1b\\"sv;
constexpr std::string_view kPrinterModel = "\x10\x1bP#v\x1b\\"sv;
constexpr std::string_view kStatus = "\x10\x1a\x1bS"sv;
constexpr std::string_view kModuleStatus = "\x1a\x1bS"sv;
constexpr std::string_view kPrinterAndModule =
    "\x18\x1bP0#e89\x1b\\ \x1bP0$e8E\x1b\\ \x1bP#v\x1b\\ \x1bS"sv;
constexpr std::string_view kPassThrough = "&d\x1bP&dBD\x1b\\"sv;
constexpr std::string_view kStatusAfterPassThrough = "\x1bS"sv;

// Because the search starts at index 1, a match at the very first byte of the reply is not
// counted.
bool HasAfterFirst(const iBuffer& reply, const char* text) { return reply.Find(text, 1) >= 0; }

bool HasPrinterName(const iBuffer& reply) {
  return HasAfterFirst(reply, "KOLVAR") || HasAfterFirst(reply, "KOLWAR");
}

bool HasModuleMark(const iBuffer& reply) { return reply.Find("NUMER_UNIKATOWY") >= 0; }

// Accepts a reply byte from 0x60 to 0x7F: 0x65 has high nibble 6 and passes, 0x45 does not.
bool IsPrinterStatusByte(char c) {
  const int nibble = (static_cast<unsigned char>(c) >> 4) & 0x0F;
  return nibble == 6 || nibble == 7;
}

// Holds a reference to a port it does not own. requests_ accumulates: in ProbeGeneral the identity
// or model request is appended after the wake bytes, so each WriteRequests sends all of them
// again.
class Probe {
 public:
  Probe(FastCom& port) : port_(port) {}

  // Sends the bytes once, without touching the request buffer.
  void Write(std::string_view bytes) {
    iBuffer out;
    out.Append(bytes);
    port_.Write(out);
  }
  void WriteRequests() { port_.Write(requests_); }
  // Clears the reply and takes what is queued (at most max bytes; 0: all).
  void Take(int max = 0) {
    reply_.Clear();
    port_.ReadAvailable(reply_, max);
  }
  // Unlike Take, keeps what reply_ already holds.
  void TakeMore(int max = 0) { port_.ReadAvailable(reply_, max); }
  // Returns its argument, so a caller can close and return in one statement.
  int Close(int result) {
    port_.Close();
    return result;
  }

  // Writes what the request buffer holds up to three times (2000 ms counted
  // down by 1000), until an answer of minLength to maxLength bytes comes.
  bool RepeatUntilAnswer(int minLength, int maxLength) {
    // The budget takes the values 2000, 1000 and 0, giving three tries, each read after 300 ms and
    // followed by a 1000 ms pause when it fails. An answer outside the bounds, too long included,
    // counts as none.
    for (int budget = 2000; budget >= 0; budget -= 1000) {
      WriteRequests();
      Clock::Sleep(300);
      Take();
      if (reply_.Length() >= minLength && reply_.Length() <= maxLength) return true;
      Clock::Sleep(1000);
    }
    return false;
  }

  iBuffer& Reply() { return reply_; }
  iBuffer& Requests() { return requests_; }

 private:
  FastCom& port_;
  iBuffer reply_;
  iBuffer requests_;
};

// The module status probe of a port recorded as a journal module.
int ProbeModule(Probe& probe, int typeCode) {
  // Type code 3 gets 2000 ms for the answer to start; the other module codes get 15000.
  probe.Write(kModuleStatus);
  probe.Reply().Clear();
  // Once the answer has begun, at most 2000 ms more for the rest of it.
  platform::Deadline deadline(typeCode == 3 ? 2000 : 15000);
  bool whole = false;
  while (!whole) {
    probe.TakeMore();
    const iBuffer& r = probe.Reply();
    if (r.Length() >= 2) {
      deadline.ShortenTo(2000);
      // The answer is complete once it ends in kSub or exceeds 120 bytes; running out of time
      // leaves it incomplete, which reports as record no answer.
      whole = r.LastChar() == kSub || r.Length() > 120;
      if (whole) break;
    }
    if (deadline.Passed()) break;
    Clock::Sleep(r.Length() < 2 ? 500 : 300);
  }
  const bool answered = whole && HasModuleMark(probe.Reply());
  return probe.Close(answered ? kDeviceJournalModule : kIdentifyRecordNoAnswer);
}

// The general sequence. otherCode: the port is recorded with a type code that
// names no probe (wake with LF ENQ, and end with the printer model request).
int ProbeGeneral(Probe& probe, int speed, bool otherCode, bool throughPrinter) {
  iBuffer& reply = probe.Reply();
  // 1. Wake.
  probe.Requests().Clear();
  probe.Requests().Append(otherCode ? kWakeLf : kWake);
  // Three wake rounds for a port of another recorded type, two otherwise.
  const int rounds = otherCode ? 3 : 2;
  for (int i = 0; i < rounds; ++i) {
    probe.WriteRequests();
    Clock::Sleep(300);
    probe.Take();
    // Any byte ends the wake; each silent round is followed by another 1000 ms.
    if (reply.Length() > 0) break;
    Clock::Sleep(1000);
  }
  // 2. A cash register at 9600 baud ignores the wake but answers its
  // identity request.
  if (reply.Length() == 0 && speed == 9600) {
    probe.Requests().Append(kCashRegisterIdentity);
    probe.WriteRequests();
    Clock::Sleep(300);
    // Take clears the reply first and reads at most 20 bytes.
    probe.Take(20);
    if (HasAfterFirst(reply, "DRAVON")) return probe.Close(kDeviceCashRegister);
  }
  // 3. A port of another recorded type: the printer model request decides.
  if (otherCode) {
    probe.Requests().Append(kPrinterModel);
    const bool answered = probe.RepeatUntilAnswer(16, 49);
    iBuffer upper(reply);
    upper.ToUpper();
    return probe.Close(answered && HasPrinterName(upper) ? kDeviceFiscalPrinter
                                                         : kIdentifyRecordNoAnswer);
  }
  // 4. Status request.
  probe.Requests().Clear();
  probe.Write(kStatus);
  Clock::Sleep(500);
  // TakeMore keeps any wake answer, so the status test below looks at the last byte received
  // overall, reading up to 10 new ones.
  probe.TakeMore(10);
  // 5. A printer answers with its status byte.
  if (reply.Length() > 0 && IsPrinterStatusByte(reply.LastChar())) {
    reply.Clear();
    int budget = 1500;
    if (!throughPrinter) {
      probe.Write(kPrinterAndModule);
    } else {
      probe.Write(kPassThrough);
      // Through the printer the module is reached by the pass-through request, which gets 5000 ms
      // before the status request, and the whole answer gets 15000 ms instead of 1500.
      Clock::Sleep(5000);
      probe.Write(kStatusAfterPassThrough);
      budget = 15000;
    }
    // Once ten bytes are in, 500 ms more for the rest.
    platform::Deadline deadline(budget);
    // The loop has no early exit, even on a complete answer; it keeps reading until the deadline
    // passes.
    while (!deadline.Passed()) {
      probe.TakeMore();
      if (reply.Length() < 10) {
        Clock::Sleep(100);
      } else {
        deadline.ShortenTo(500);
        Clock::Sleep(50);
      }
    }
    probe.Close(0);
    // A module mark without either printer name means the module. Otherwise 11 or more bytes mean
    // a printer, so a reply of exactly 10 bytes still counts as no answer.
    if (reply.Find("KOLVAR") < 0 && reply.Find("KOLWAR") < 0 && HasModuleMark(reply)) {
      return kDeviceJournalModule;
    }
    return reply.Length() < 11 ? kIdentifyNoAnswer : kDeviceFiscalPrinter;
  }
  // 6. A longer answer: a module's status text on its way.
  if (reply.Length() > 8) {
    // Without a printer status byte, more than 8 bytes are taken as the start of a module's text,
    // and up to 500 ms more are given for its closing kSub.
    const platform::Deadline deadline(500);
    while (!deadline.Passed() && reply.LastChar() != kSub) {
      Clock::Sleep(50);
      probe.TakeMore();
    }
    return probe.Close(HasModuleMark(reply) ? kDeviceJournalModule : kIdentifyNoAnswer);
  }
  return probe.Close(kIdentifyNoAnswer);
}

}  // namespace

int IdentifyDevice(FastCom& port, const char* portName, int speed, const KolvarPortsType* record,
                   bool throughPrinter) {
  // Speeds below 9600, zero and negatives included, become 9600.
  if (speed < 9600) speed = 9600;
  port.SetBaudRate(static_cast<std::uint32_t>(speed));
  // A record's COM number decides the port name, and portName is then ignored.
  const std::string name = record != nullptr ? MakePortName("com", record->comNumber)
                                             : std::string(portName != nullptr ? portName : "");
  // Nothing was opened, so there is nothing to close.
  if (!port.OpenDevice(name)) return kIdentifyNoAnswer;
  Clock::Sleep(10);
  Probe probe(port);

  // Settling: a device that never goes quiet is not probed.
  bool quiet = false;
  const platform::Deadline settling(2000);
  for (;;) {
    // Reads up to 100 bytes every 200 ms for 2000 ms. A single empty read counts as quiet, so only
    // a line that sends something at every read is reported as streaming.
    probe.Take(100);
    if (probe.Reply().Length() == 0) {
      quiet = true;
      break;
    }
    if (settling.Passed()) break;
    Clock::Sleep(200);
  }
  if (!quiet) return probe.Close(kIdentifyStreaming);

  // Through the printer, the record does not choose a probe and the general sequence runs instead.
  if (record != nullptr && !throughPrinter) {
    switch (record->typeCode) {
      case 1:
      case 2:
      case 4: {
        // Printer model request, accepted at 16 to 49 bytes with a printer name after the first
        // byte.
        probe.Requests().Append(kPrinterModel);
        const bool answered = probe.RepeatUntilAnswer(16, 49);
        probe.Close(0);
        return answered && HasPrinterName(probe.Reply()) ? kDeviceFiscalPrinter
                                                         : kIdentifyRecordNoAnswer;
      }
      case 3:
      case 5:
      case 7:
        return ProbeModule(probe, record->typeCode);
      case 6: {
        // Cash register identity, accepted at 31 to 99 bytes with its name after the first byte.
        probe.Requests().Append(kCashRegisterIdentity);
        const bool answered = probe.RepeatUntilAnswer(31, 99);
        probe.Close(0);
        return answered && HasAfterFirst(probe.Reply(), "DRAVON") ? kDeviceCashRegister
                                                                  : kIdentifyRecordNoAnswer;
      }
      default:
        // A type code with no probe of its own gets the general sequence in its recorded-type
        // form.
        return ProbeGeneral(probe, speed, true, false);
    }
  }
  return ProbeGeneral(probe, speed, false, throughPrinter);
}

namespace {

// With a record, the combo shows its port name and description; without one, both controls show
// the name that was probed.
void ShowFound(platform::UiWindow* window, const KolvarPortsType* record, const std::string& name) {
  if (window == nullptr) return;
  if (record != nullptr) {
    window->SetText(ctl::kComboCom, record->portName + " " + record->description);
    window->SetText(ctl::kAktualnyCom, record->portName);
  } else {
    window->SetText(ctl::kComboCom, name);
    window->SetText(ctl::kAktualnyCom, name);
  }
}

}  // namespace

int FindDevicePort(platform::UiWindow* window, std::string& portName, std::uint32_t& speed,
                   UsbClass& ports, std::string* openFailure) {
  if (openFailure != nullptr) openFailure->clear();
  // An empty name means a scan of the port list; "com1" is only a fallback, since each scanned
  // record supplies its own port.
  const bool searchAll = portName.empty();
  if (searchAll) portName = "com1";
  const bool throughPrinter = window != nullptr && window->Checked(ctl::kKEviaDr);
  FastCom port;
  const KolvarPortsType* found = nullptr;
  int result = kIdentifyNoAnswer;
  int foundSpeed = 9600;

  if (!searchAll) {
    found = ports.FindByComNumber(portName.c_str());
    if (found != nullptr)
      result = IdentifyDevice(port, portName.c_str(), 9600, found, throughPrinter);
    // IdentifyDevice never returns 0, so a result below 1 means failure; the named port is then
    // tried without its record at each speed in turn.
    if (result < 1) {
      for (int s : {9600, 19200, 38400}) {
        foundSpeed = s;
        result = IdentifyDevice(port, portName.c_str(), s, nullptr, throughPrinter);
        // Stops at the first device found, or as soon as the port reports an error. foundSpeed
        // keeps the speed tried last.
        if (result >= 0 || !port.LastError().empty()) break;
      }
      if (result < 1) {
        if (openFailure != nullptr) *openFailure = port.LastError();
        return result;
      }
    }
  } else {
    // Stops at the first record that answers; the scan never goes through the printer and always
    // uses 9600.
    for (int i = 0; i < ports.Count() && result < 1; ++i) {
      const KolvarPortsType* r = ports.At(i);
      if (r->vendorId != kMakerVendorId) continue;
      result = IdentifyDevice(port, portName.c_str(), 9600, r, false);
      if (result > 0) found = r;
    }
    if (result < 1) return kIdentifyNoAnswer;
  }

  ShowFound(window, found, portName);
  // A record's port name replaces what the caller passed.
  if (found != nullptr) portName = found->portName;
  speed = static_cast<std::uint32_t>(foundSpeed);
  return result;
}

int FindDevicePort(platform::UiWindow* window, std::string& portName, std::uint32_t& speed,
                   std::string* openFailure) {
  // The same search over the list from GlobalPortList.
  return FindDevicePort(window, portName, speed, GlobalPortList(), openFailure);
}
