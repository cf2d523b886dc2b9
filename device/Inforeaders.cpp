/*
 * Fills a window's device-information fields from a fiscal printer or a cash register, and decodes
 * a printer's hex-coded daily record. ReadPrinterInfo opens the printer's port and drives a
 * PrinterPanel through a fixed order of questions. The panel stops asking once a question goes
 * unanswered, and it counts each field it sets to a missing-value text; that count becomes the
 * negative result. ReadCashRegisterInfo makes all five reads first and closes the driver, then
 * formats each field from the reads that succeeded. DailyRecordDecoder::Decode skips a header,
 * then reads the fields in a fixed order with ReadHexLE, and each read advances the shared
 * position.
 */
#include "device/Inforeaders.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/Controlnames.h"
#include "device/Drukarka.h"
#include "device/Ecrclass.h"
#include "platform/Clock.h"
#include "platform/UiBridge.h"

namespace {

// Only '0'-'9' and 'A'-'F' have values; every other character gives 0.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A rate field above 0 holds four BCD digits: 0x2300 is 23.00.
double BcdRate(std::int64_t value) {
  // Zero and negative values are returned as their own number (-1 gives -1.0) rather than read as
  // BCD.
  if (value <= 0) return static_cast<double>(value);
  // Nibbles are taken from the top down: 0x0850 gives 0*10 + 8 + 5*0.1 + 0*0.01 = 8.5.
  const int d3 = static_cast<int>((value >> 12) & 0xF);
  const int d2 = static_cast<int>((value >> 8) & 0xF);
  const int d1 = static_cast<int>((value >> 4) & 0xF);
  const int d0 = static_cast<int>(value & 0xF);
  return d3 * 10 + d2 + d1 * 0.1 + d0 * 0.01;
}

// Missing-value texts (Windows-1250).
const char* const kUndefined = "Nieokre\x9Clony";
const char* const kNone = "Brak";
// The literal is split so that the hex escape ends before the next letter; "\xB9d" would read the
// 'd' as a further hex digit.
const char* const kCommError =
    "B\xB3\xB9"
    "d komunikacji.";
const char* const kRateError =
    "B\xB3\xB9"
    "d";
const char* const kFiscalMode = "Tryb fiskalny.";
const char* const kTrainingMode = "Tryb szkoleniowy.";
const char* const kFirstReportPending = "Pocz\xB9tek";

// "%0.2f" without the locale's decimal separator.
std::string TwoDecimals(double value) {
  char text[64];
  // Always exactly two decimals (23.0 gives "23.00"); a conversion error gives "0.00".
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0.00");
}

std::string Narrow(const wchar_t* text, int count) {
  // The extra zeroed byte keeps the text terminated even when count characters are copied; the
  // string ends at the first NUL in the buffer.
  std::vector<char> out(static_cast<std::size_t>(count) + 1, '\0');
  NarrowCopyN(out.data(), text, count);
  return std::string(out.data());
}

// The ';'-ended parts of a list answer; a list without seven parts gets empty
// ones for the rest.
std::vector<std::string> SevenParts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The loop always yields exactly seven parts, and text after the seventh ';' is ignored. For
  // "23;8;5;" the parts are "23", "8", "5" and four empty ones.
  while (parts.size() < 7) {
    const std::size_t end = text.find(';', start);
    if (end == std::string::npos) {
      // min keeps substr from throwing once start has reached the end, so every further part is
      // empty.
      parts.push_back(text.substr(std::min(start, text.size())));
      start = text.size();
    } else {
      parts.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return parts;
}

// Asks the printer field by field. Once one question went unanswered the
// printer is taken for gone: no more questions, and every later field shows
// its missing-value text (one time-out, not one per field).
class PrinterPanel {
 public:
  // answering_ starts as reachable. With a port that did not open, every Question returns empty
  // without asking, so every field present shows its missing-value text.
  PrinterPanel(platform::UiWindow& form, DrukarkaClass& printer, bool reachable)
      : form_(form), printer_(printer), answering_(reachable) {}

  // One field: the answer, or its missing-value text when it is empty.
  template <class Ask>
  void Field(const char* name, Ask ask, const char* missing) {
    // A field the window lacks is neither asked nor counted.
    if (!form_.HasControl(name)) return;
    const std::string answer = Question(ask);
    if (answer.empty()) {
      Missing(name, missing);
    } else {
      form_.SetText(name, answer);
    }
  }

  void Mode() {
    const char* name = ctl::kEFiskalny;
    if (!form_.HasControl(name)) return;
    const std::string answer = Question([&] { return printer_.ReadInfo(0, 1); });
    // Only the answer's first character decides: '0' gives kTrainingMode and '1' gives
    // kFiscalMode. Anything else, an empty answer included, gives kCommError and is counted.
    if (!answer.empty() && answer[0] == '0') {
      form_.SetText(name, kTrainingMode);
    } else if (!answer.empty() && answer[0] == '1') {
      form_.SetText(name, kFiscalMode);
    } else {
      Missing(name, kCommError);
    }
  }

  // Seven ';'-ended values into name + 'A' .. 'G'; asked even when the
  // window shows none of them.
  template <class Ask>
  void List(const char* const names[7], Ask ask, bool rates) {
    const std::string answer = Question(ask);
    // A list answer under five characters is a failure and silences later questions. Field is
    // stricter about this: there, only an empty answer does so.
    const bool good = answer.size() >= 5;
    if (!good) answering_ = false;
    const std::vector<std::string> parts = SevenParts(answer);
    for (int i = 0; i < 7; ++i) {
      if (!form_.HasControl(names[i])) continue;
      if (!good) {
        Missing(names[i], kRateError);
        continue;
      }
      std::string part = parts[static_cast<std::size_t>(i)];
      // Only the rates list turns a "-1" part into "nakt"; the totals list shows "-1" as it came.
      if (rates && part == "-1") part = "nakt";
      form_.SetText(names[i], part);
    }
  }

  void FirstDailyReport() {
    const char* name = ctl::kEDataPierwszegoRD;
    if (!form_.HasControl(name)) return;
    // After an earlier failure the printer is not asked; the field shows kNone and is not counted.
    if (!answering_) {
      form_.SetText(name, kNone);
      return;
    }
    form_.SetText(name, kFirstReportPending);
    std::string date;
    // Up to three tries, each followed by a 100 ms pause. The loop ends early once a date came.
    // The date is copied from ReportDateText only when the status is kReportOk.
    for (int attempt = 0; attempt < 3 && date.empty(); ++attempt) {
      const int status = printer_.ReadDailyReportDate(1);
      platform::Clock::Sleep(100);
      if (status == kReportOk) date = ReportDateText;
      // Not sent, or nothing usable came within the reader's long wait:
      // asking again would only wait again.
      if (status == kReportNotSent || status == kReportBadReply) break;
    }
    // The first daily report's date does not count against the printer: a
    // new printer has none yet.
    form_.SetText(name, date.empty() ? kNone : date);
  }

  // Three missing fields give -3 and none give 1; the result is never 0.
  int Result() const { return missing_ == 0 ? 1 : -missing_; }

 private:
  template <class Ask>
  std::string Question(Ask ask) {
    // Once a question failed, later ones return empty without touching the printer.
    if (!answering_) return {};
    platform::Clock::Sleep(100);
    const char* answer = ask();
    // A null answer is treated like an empty one, and so it silences the questions after it.
    std::string text = answer ? answer : "";
    if (text.empty()) answering_ = false;
    return text;
  }

  void Missing(const char* name, const char* text) {
    form_.SetText(name, text);
    // Every missing-value text set through here counts toward Result.
    ++missing_;
  }

  platform::UiWindow& form_;
  DrukarkaClass& printer_;
  bool answering_;
  int missing_ = 0;
};

}  // namespace

int ReadPrinterInfo(platform::UiWindow* form, const char* portName, int baud) {
  // Without a window nothing is opened: the result only tells whether a port name was given (1) or
  // not (-1).
  if (form == nullptr) return portName && *portName ? 1 : -1;
  DrukarkaClass printer;
  bool reachable = false;
  if (portName != nullptr && *portName != '\0') {
    printer.SetPort(portName, baud);
    // reachable stays false for an empty or null port name.
    reachable = printer.Open();
  }
  PrinterPanel panel(*form, printer, reachable);
  // The order matters: the first question that goes unanswered leaves every later field with its
  // missing-value text.
  panel.Field(
      ctl::kETypDrukarki, [&] { return printer.ReadModel(1); }, kUndefined);
  panel.Field(
      ctl::kEWersjaSoftu, [&] { return printer.ReadModel(2); }, kUndefined);
  panel.Mode();
  panel.Field(
      ctl::kEIloscZerowan, [&] { return printer.ReadInfo(0, 4); }, kNone);
  panel.Field(
      ctl::kEOstatniZapis, [&] { return printer.ReadInfo(0, 5); }, kNone);
  panel.List(
      ctl::kEVat, [&] { return printer.ReadInfo(23, 6); }, true);
  panel.List(
      ctl::kETot, [&] { return printer.ReadInfo(23, 8); }, false);
  panel.Field(
      ctl::kENumerPF, [&] { return printer.ReadInfo(0, 10); }, kNone);
  panel.Field(
      ctl::kECzasDrukarki, [&] { return printer.ReadClock(); }, kNone);
  panel.FirstDailyReport();
  // Close is called whether or not Open succeeded.
  printer.Close();
  return panel.Result();
}

int ReadCashRegisterInfo(ECRClass* cashRegister, platform::UiWindow* form) {
  if (cashRegister == nullptr || cashRegister->PortName().empty()) return -1;
  EcrIdentRecord ident;
  EcrStatusRecord status;
  double rates[7] = {};
  std::uint16_t clock[6] = {};
  EcrInfoRecord info;
  bool identOk = false, statusOk = false, ratesOk = false, clockOk = false, infoOk = false;
  // The five reads are made only after a successful open. Each read is made even when an earlier
  // one failed, so one failure still leaves the others' fields filled.
  if (cashRegister->Open()) {
    identOk = cashRegister->ReadIdent(ident);
    statusOk = cashRegister->ReadStatus(status);
    ratesOk = cashRegister->ReadRates(rates);
    clockOk = cashRegister->ReadClock(clock);
    infoOk = cashRegister->ReadInfo(info);
  }
  // The driver is closed before any field is written, so formatting never holds the port.
  cashRegister->Close();
  const int result = identOk && statusOk && ratesOk && clockOk && infoOk ? 1 : 0;
  // Without a window the reads still happen and only the result is returned.
  if (form == nullptr) return result;

  auto set = [&](const char* name, const std::string& text) {
    if (form->HasControl(name)) form->SetText(name, text);
  };
  // The type is shown only when the identity came and secondNumber is non-zero. It is built from
  // the name, that number and the serial.
  if (identOk && ident.secondNumber != 0) {
    set(ctl::kETypDrukarki, Narrow(ident.name, 30) + " " + std::to_string(ident.secondNumber) +
                                " Nr. seryjny " + Narrow(ident.serial, 20));
  } else {
    set(ctl::kETypDrukarki, kUndefined);
  }
  // The version is made from secondNumber, then firstNumber: 2 and 5 give "Wersja 2.5".
  if (identOk && ident.firstNumber != 0) {
    set(ctl::kEWersjaSoftu,
        "Wersja " + std::to_string(ident.secondNumber) + "." + std::to_string(ident.firstNumber));
  } else {
    set(ctl::kEWersjaSoftu, kUndefined);
  }
  set(ctl::kENumerPF, identOk ? Narrow(ident.fourthPart, 20) : std::string(kNone));
  if (!statusOk) {
    set(ctl::kEFiskalny, kCommError);
  } else if (status.fiscalFlag == 0) {
    set(ctl::kEFiskalny, kTrainingMode);
  } else if (status.fiscalFlag == 1) {
    set(ctl::kEFiskalny, kFiscalMode);
  }
  set(ctl::kEOstatniZapis, statusOk ? Narrow(status.date, 15) : std::string(kNone));
  for (int i = 0; i < 7; ++i) {
    std::string text = kRateError;
    if (ratesOk) {
      const double r = rates[i];
      // The rates are doubles, so special values are matched within 0.1: near -1 gives "nakt",
      // near -2 gives "zw", and anything else gets two decimals.
      if (r >= -1.1 && r <= -0.9) {
        text = "nakt";
      } else if (r >= -2.1 && r <= -1.9) {
        text = "zw";
      } else {
        text = TwoDecimals(r);
      }
    }
    set(ctl::kEVat[i], text);
    set(ctl::kETot[i], infoOk ? TwoDecimals(info.amounts[i]) : std::string(kNone));
  }
  if (clockOk) {
    char text[64];
    // Year padded to four digits, then month, day, hour and minute padded to two.
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d", clock[0], clock[1], clock[2],
                  clock[3], clock[4]);
    set(ctl::kECzasDrukarki, text);
  } else {
    set(ctl::kECzasDrukarki, kNone);
  }
  return result;
}

// The four hex digits "3412" make the bytes 0x34 and 0x12, read little-endian as 0x1234. With
// "FFFF" the top bit is set, so 0xFFFF is extended to -1.
std::int64_t DailyRecordDecoder::ReadHexLE(int digits) {
  std::uint64_t value = 0;
  const int bytes = digits / 2;
  for (int i = 0; i < bytes; ++i) {
    int pair = 0;
    for (int k = 0; k < 2; ++k) {
      const std::size_t at = position_ + static_cast<std::size_t>(i * 2 + k);
      pair = pair * 16 + (at < length_ ? HexDigitValue(text_[at]) : 0);
    }
    value |= static_cast<std::uint64_t>(pair) << (8 * i);
  }
  // The position moves by digits even past the end, so further reads give 0.
  position_ += static_cast<std::size_t>(digits);
  const int bits = bytes * 8;
  // A 64-bit field needs no extension, and a field of 0 bits stays 0.
  if (bits > 0 && bits < 64 && (value >> (bits - 1)) & 1u) value |= ~std::uint64_t{0} << bits;
  return static_cast<std::int64_t>(value);
}

void DailyRecordDecoder::Decode(const char* text, DailyRecord* record) {
  record_ = record;
  if (!record) return;
  *record = DailyRecord{};
  if (!text) return;
  const std::size_t length = std::strlen(text);
  std::size_t start = 0;
  // ESC at the start skips two characters, ESC second skips three, and a leading 'P' skips one;
  // any other start leaves the record zeroed.
  if (length >= 2 && text[0] == '\x1B') {
    start = 2;
  } else if (length >= 2 && text[1] == '\x1B') {
    start = 3;
  } else if (length >= 1 && text[0] == 'P') {
    start = 1;
  } else {
    return;
  }
  Start(text, start);
  record->number = static_cast<std::int32_t>(ReadHexLE(4));
  // The length includes the skipped header characters.
  if (length < 15) return;
  // These two digits are read and dropped.
  ReadHexLE(2);
  record->year = static_cast<std::int32_t>(ReadHexLE(4));
  record->month = static_cast<std::int32_t>(ReadHexLE(2));
  record->day = static_cast<std::int32_t>(ReadHexLE(2));
  // Each rate is four digits read as BCD: "0023" reads as 0x2300, which gives 23.00.
  for (double& rate : record->rates) rate = BcdRate(ReadHexLE(4));
  // Totals are eight digits in hundredths: "10270000" reads as 0x2710, which is 10000, giving
  // 100.00.
  for (double& total : record->totals) total = static_cast<double>(ReadHexLE(8)) * 0.01;
  record->counter1 = static_cast<std::int32_t>(ReadHexLE(6));
  record->counter2 = static_cast<std::int32_t>(ReadHexLE(4));
  record->counter3 = static_cast<std::int32_t>(ReadHexLE(2));
  record->amount = static_cast<double>(ReadHexLE(8)) * 0.01;
  // At most 13 characters go into the 20-character tail, which was zeroed, so the tail stays
  // NUL-terminated.
  for (std::size_t i = 0; i < 13 && position_ + i < length_; ++i)
    record->tail[i] = text_[position_ + i];
}
