#include "tests/sim/PrinterModel.h"

#include <cstdio>
#include <utility>

#include "device/Controlbytes.h"
#include "device/Drukarka.h"
#include "device/Frame.h"
#include "device/Ibuffer.h"

namespace sim {

namespace {

using ctrl::kDle;
using ctrl::kEsc;
using ctrl::kSub;

// Only upper-case digits count, so a checksum written in lower case is not recognised and stays
// part of the body.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Little-endian hex of the low `bytes` bytes of value, two digits a byte.
std::string HexLE(long long value, int bytes) {
  // Example: HexLE(0x1234, 2) gives "3412", the low byte first.
  std::string text;
  char pair[3];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
    text += pair;
  }
  return text;
}

// Rate in hundredths as four BCD digits (2300 is 0x2300); markers stay.
long long RateCode(int hundredths) {
  // Negative values pass through unconverted.
  if (hundredths < 0) return hundredths;
  // Rates of 10000 or more wrap, so 12345 is coded as 0x2345.
  int v = hundredths % 10000;
  return ((v / 1000) << 12) | (((v / 100) % 10) << 8) | (((v / 10) % 10) << 4) | (v % 10);
}

std::string Frame(std::string_view body) {
  std::string text(frame::kStart);
  text.append(body);
  text.append(frame::kEnd);
  return text;
}

// The printer's own story: its one daily report of 2014-02-28, then the
// last record of its fiscal memory (its third RAM reset) on 2014-03-05, and
// its clock at 09:07 that day.
const char* kDefaultInformation =
    "0;1;0;0;0;3;14;3;5;23.00;8.00;5.00;0.00;101.00;101.00;100.00;1;"
    "1234.56;78.90;0.05;12.50;1325.01;99.99;ABC1234567890;";

}  // namespace

// One daily report (number 1, 2014-02-28) and the printouts of "#o", "&a", "&b" and "&c" are
// preset; the setters below replace or extend them.
PrinterModel::PrinterModel(std::shared_ptr<DeviceModel> relay)
    : relay_(std::move(relay)), information_(kDefaultInformation) {
  PrinterDailyReport first;
  first.number = 1;
  first.year = 2014;
  first.month = 2;
  first.day = 28;
  reports_.push_back(first);
  printouts_["#o"] = "         RAPORT OKRESOWY\nRAPORT DOBOWY\n";
  printouts_["&a"] = "PAMI\xCA\xC6 FISKALNA\n";
  printouts_["&b"] =
      "PAMI\xCA\xC6 PODR\xCA"
      "CZNA\n";
  printouts_["&c"] = "BAZA TOWAR\xD3W\n";
}

void PrinterModel::SetSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void PrinterModel::SetStatusDelay(int ms) {
  std::lock_guard lock(mutex_);
  statusDelay_ = ms;
}

void PrinterModel::SetModel(std::string name, std::string version, int subVersion) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
  version_ = std::move(version);
  subVersion_ = subVersion;
}

void PrinterModel::SetClock(int year, int month, int day, int hour, int minute) {
  std::lock_guard lock(mutex_);
  clock_[0] = year;
  clock_[1] = month;
  clock_[2] = day;
  clock_[3] = hour;
  clock_[4] = minute;
}

void PrinterModel::SetInformation(std::string values) {
  std::lock_guard lock(mutex_);
  information_ = std::move(values);
}

void PrinterModel::SetLastRecord(int year, int month, int day) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> values;
  std::size_t start = 0;
  for (std::size_t end; (end = information_.find(';', start)) != std::string::npos; start = end + 1)
    values.push_back(information_.substr(start, end - start));
  // Fields 6, 7 and 8 hold the last record's year, month and day; with fewer than nine ';'-ended
  // fields the information is left unchanged. Example: SetLastRecord(2015, 7, 1) turns the default
  // "…;14;3;5;…" into "…;15;7;1;…".
  if (values.size() < 9) return;
  values[6] = std::to_string(year % 100);
  values[7] = std::to_string(month);
  values[8] = std::to_string(day);
  std::string joined;
  for (const std::string& v : values) joined += v + ";";
  // Whatever follows the last ';' is kept unchanged.
  information_ = joined + information_.substr(start);
}

void PrinterModel::AddDailyReport(const PrinterDailyReport& report) {
  std::lock_guard lock(mutex_);
  // A report with a number already held replaces the old one, so each number is answered with at
  // most one record.
  for (PrinterDailyReport& r : reports_) {
    if (r.number == report.number) {
      r = report;
      return;
    }
  }
  reports_.push_back(report);
}

void PrinterModel::SetReply(std::string command, std::string bytes) {
  std::lock_guard lock(mutex_);
  replies_[std::move(command)] = std::move(bytes);
}

void PrinterModel::SetPrintout(std::string command, std::string text) {
  std::lock_guard lock(mutex_);
  printoutMakers_.erase(command);  // the text given last is printed
  printouts_[std::move(command)] = std::move(text);
}

void PrinterModel::SetPrintoutMaker(std::string command,
                                    std::function<std::string(const std::string&)> make) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The text set for this command is kept; it is printed whenever the maker returns an empty
  // string.
  printoutMakers_[std::move(command)] = std::move(make);
}

bool PrinterModel::InPassThrough() const {
  std::lock_guard lock(mutex_);
  return passThrough_;
}

std::vector<std::string> PrinterModel::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::string PrinterModel::LastDocumentCheck() const {
  std::lock_guard lock(mutex_);
  return lastDocumentCheck_;
}

int PrinterModel::BadChecksums() const {
  std::lock_guard lock(mutex_);
  return badChecksums_;
}

std::string PrinterModel::DailyReportReply(const PrinterDailyReport& report) {
  // Record number, two unused digits, year (little-endian), the month digit
  // and an unused digit, the day, seven rates, then totals, counters, an
  // amount and the unique number, closed by "#R" and the checksum.
  std::string body = HexLE(report.number, 2) + "00" + HexLE(report.year, 2);
  char monthDay[8];
  // Month 2, day 28 gives "201C": the month as one hex digit, a zero, then the day as two hex
  // digits.
  std::snprintf(monthDay, sizeof monthDay, "%X0%02X", report.month & 0xF, report.day & 0xFF);
  body += monthDay;
  for (int rate : report.rates) body += HexLE(RateCode(rate), 2);
  // The seven totals are fixed at 10000, 20000, … 70000, whatever the report holds.
  for (int i = 0; i < 7; ++i) body += HexLE(10000 * (i + 1), 4);
  body += HexLE(report.number, 3) + HexLE(0, 2) + HexLE(0, 1) + HexLE(123456, 4);
  body += "ABC1234567890#R";
  return Frame(body + frame::ChecksumText(body));
}

void PrinterModel::AnswerStatus(Line& line) {
  // The pause comes before the byte, so a delay larger than the program's wait makes the status
  // answer arrive late.
  if (statusDelay_ > 0) line.Pause(statusDelay_);
  char status = static_cast<char>(passThrough_ ? kStatusPassThrough : kStatusNormal);
  line.Write(std::string_view(&status, 1));
}

void PrinterModel::LeavePassThrough() {
  passThrough_ = false;
  pendingSub_ = false;
}

void PrinterModel::OnIdle(Line& line) {
  std::unique_lock lock(mutex_);
  if (silent_) return;
  // A SUB that ended the last chunk and was followed by silence was a request on its own, so
  // pass-through ends.
  if (pendingSub_) LeavePassThrough();
  if (passThrough_ && relay_) {
    // The lock is released so the relay runs without the printer's mutex held.
    lock.unlock();
    relay_->OnIdle(line);
  }
}

void PrinterModel::OnReceive(std::string_view bytes, Line& line) {
  std::unique_lock lock(mutex_);
  if (silent_ || bytes.empty()) return;

  if (passThrough_) {
    // A SUB that ended the last chunk was alone when the next chunk starts
    // with a byte the printer keeps for itself; otherwise it was part of a
    // longer request and is dropped.
    if (pendingSub_) {
      if (bytes[0] == kDle || bytes[0] == kSub)
        LeavePassThrough();
      else
        pendingSub_ = false;
    }
  }

  // Forwarded bytes are gathered for the whole chunk and handed on after it, so any status bytes
  // for its DLEs are written first.
  std::string relayed;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (passThrough_) {
      if (c == kDle) {
        AnswerStatus(line);
      } else if (c == kSub) {
        // A SUB is never forwarded; only one that ends the chunk is kept pending, to be judged by
        // the next chunk or by idleness.
        if (i + 1 == bytes.size()) pendingSub_ = true;
      } else {
        relayed.push_back(c);
      }
      continue;
    }
    if (inFrame_) {
      if (frameEsc_) {
        frameEsc_ = false;
        if (c == '\\') {
          inFrame_ = false;
          std::string body = std::move(frame_);
          frame_.clear();
          HandleFrame(body, line);
          continue;
        }
        frame_.push_back(kEsc);
      }
      if (c == kEsc)
        frameEsc_ = true;
      else
        frame_.push_back(c);
      continue;
    }
    // Outside a frame only ESC P and DLE mean anything; every other byte is ignored.
    if (lastWasEsc_ && c == 'P') {
      inFrame_ = true;
      frame_.clear();
      lastWasEsc_ = false;
      continue;
    }
    lastWasEsc_ = (c == kEsc);
    if (c == kDle) AnswerStatus(line);
  }

  if (!relayed.empty() && relay_) {
    lock.unlock();
    relay_->OnReceive(relayed, line);
  }
}

void PrinterModel::HandleFrame(const std::string& received, Line& line) {
  std::string body = received;
  bool checked = false;
  // The last two characters are taken as a checksum only when they match the checksum of the rest;
  // otherwise they stay in the body.
  if (body.size() >= 2 && IsHexDigit(body[body.size() - 1]) && IsHexDigit(body[body.size() - 2])) {
    std::string_view inner(body.data(), body.size() - 2);
    if (frame::ChecksumText(inner) == body.substr(body.size() - 2)) {
      body.resize(body.size() - 2);
      checked = true;
    }
  }
  // A "$q" frame is only recorded, never answered; only one with a valid checksum becomes the last
  // document check.
  if (body.rfind("$q", 0) == 0) {
    if (checked)
      lastDocumentCheck_ = body;
    else
      ++badChecksums_;
    commands_.push_back(body);
    return;
  }
  commands_.push_back(body);
  if (body.size() < 2) return;
  std::string command = body.substr(body.size() - 2);
  std::string args = body.substr(0, body.size() - 2);
  // Report, periodic-report and '&' commands need a valid checksum, so a frame failing it is
  // counted and gets no reply. This check comes before the overrides, so an override never answers
  // such a frame.
  bool framedCommand = command == "#r" || command == "#o" || command[0] == '&';
  if (framedCommand && !checked) {
    ++badChecksums_;
    return;
  }
  // The clock, model and information requests come without a checksum; the
  // printer does not understand them with one.
  if (checked && (command == "#c" || command == "#v" || command == "#s")) return;

  // An override also takes the place of "&d", so setting one for it keeps the printer out of
  // pass-through.
  auto overridden = replies_.find(command);
  if (overridden != replies_.end()) {
    line.Write(overridden->second);
    return;
  }

  if (command == "#c") {
    char text[64];
    std::snprintf(text, sizeof text, "1#C%d;%d;%d;%d;%d;0;", clock_[0], clock_[1], clock_[2],
                  clock_[3], clock_[4]);
    line.Write(Frame(text));
  } else if (command == "#v") {
    line.Write(Frame(std::to_string(subVersion_ % 10) + "#R" + name_ + "/" + version_));
  } else if (command == "#s") {
    line.Write(Frame("1#X" + information_));
  } else if (command == "#r") {
    iBuffer parts(args.c_str());
    parts.NextInt();  // the request kind, 2
    int hundreds = static_cast<int>(parts.NextInt());
    int tens = static_cast<int>(parts.NextInt());
    int units = static_cast<int>(parts.NextInt());
    // The second, third and fourth arguments are the report number's hundreds, tens and units:
    // "2;0;1;2" asks for report 12.
    int number = hundreds * 100 + tens * 10 + units;
    for (const PrinterDailyReport& report : reports_) {
      if (report.number == number) {
        line.Write(DailyReportReply(report));
        return;
      }
    }
    // No such report: a reply without the record.
    line.Write(Frame("0000#R"));
  } else if (command == "&d") {
    // Entering pass-through sends no reply; the program learns of it from the status byte of its
    // next DLE.
    passThrough_ = true;
    pendingSub_ = false;
  } else {
    std::string printed;
    auto maker = printoutMakers_.find(command);
    if (maker != printoutMakers_.end()) printed = maker->second(args);
    // A missing text and an empty maker result both leave the command unanswered.
    if (printed.empty()) {
      auto printout = printouts_.find(command);
      if (printout == printouts_.end()) return;
      printed = printout->second;
    }
    // Printouts are written raw, without a frame, each LF widened to CR LF and the text converted
    // to Mazovia before writing.
    std::string text;
    for (char c : printed) {
      if (c == '\n')
        text += "\r\n";
      else
        text.push_back(c);
    }
    iBuffer mazovia(text.c_str());
    mazovia.Cp1250ToMazovia();
    line.Write(std::string_view(mazovia.Data(), static_cast<std::size_t>(mazovia.Length())));
  }
}

// Drives the device driver class over the named port at 9600 baud to switch the printer into
// journal pass-through; it gives false when the port cannot be opened, and otherwise the driver's
// own result.
bool EnterJournalPassThrough(const std::string& portName) {
  DrukarkaClass printer;
  printer.SetPort(portName.c_str(), 9600);
  if (!printer.Open()) return false;
  const bool entered = printer.EnterJournalPassThrough();
  printer.Close();
  return entered;
}

}  // namespace sim
