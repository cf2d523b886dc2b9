// A simulated fiscal printer. It answers a lone DLE with its status byte
// (0x60; 0x78 while relaying the journal module), reads framed and plain
// commands (ESC 'P' body ESC '\'), answers the clock, model, information and
// daily-report requests, prints report and memory texts (Mazovia, CR LF
// lines), and after "&d" relays every byte except DLE and SUB to the journal
// module behind it until a lone SUB.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/PtyHarness.h"

namespace sim {

// One daily report in the printer's fiscal memory.
struct PrinterDailyReport {
  int number = 1;
  int year = 2014;  // four digits
  int month = 1;
  int day = 1;
  // Rates A to G in hundredths of a per cent; -1 inactive, -2 exempt.
  int rates[7] = {2300, 800, 500, 0, -1, -1, -2};
};

class PrinterModel : public DeviceModel {
 public:
  static constexpr unsigned char kStatusNormal = 0x60;
  static constexpr unsigned char kStatusPassThrough = 0x78;

  // relay: the journal module behind the printer (may be null: the printer
  // then swallows what it would relay).
  explicit PrinterModel(std::shared_ptr<DeviceModel> relay = nullptr);

  void OnReceive(std::string_view bytes, Line& line) override;
  void OnIdle(Line& line) override;

  // --- Set-up (before or between exchanges) ---
  // A silent printer answers nothing at all.
  void SetSilent(bool silent);
  // The status byte follows a DLE after this many milliseconds (a printer
  // busy printing answers late).
  void SetStatusDelay(int ms);
  // "#v": name and version joined by '/', the sub-version digit before "#R".
  void SetModel(std::string name, std::string version, int subVersion);
  // "#c": two-digit year, month, day, hour, minute.
  void SetClock(int year, int month, int day, int hour, int minute);
  // "#s": the values that follow "#X".
  void SetInformation(std::string values);
  // The date of the last fiscal-memory record in the information (its
  // seventh to ninth values: two-digit year, month, day).
  void SetLastRecord(int year, int month, int day);
  // Replaces a stored report of the same number.
  void AddDailyReport(const PrinterDailyReport& report);
  // Replaces the printer's answer to a command ("#r", "#v", ...) by these
  // exact bytes.
  void SetReply(std::string command, std::string bytes);
  // The text printed for "#o", "&a", "&b" or "&c": Windows-1250 lines
  // separated by '\n', sent in Mazovia with CR LF.
  void SetPrintout(std::string command, std::string text);
  // The text printed for a command is made from the command's arguments
  // (the body before the command's two letters), like "#o" over dates; when
  // it makes nothing, the text given by SetPrintout is printed.
  void SetPrintoutMaker(std::string command, std::function<std::string(const std::string&)> make);

  // --- What happened ---
  bool InPassThrough() const;
  // Command bodies received, checksums removed, in order.
  std::vector<std::string> Commands() const;
  // The body of the last document check, checksum removed.
  std::string LastDocumentCheck() const;
  // Framed commands whose checksum did not match.
  int BadChecksums() const;

  // The daily-report reply for one report, as the printer sends it.
  static std::string DailyReportReply(const PrinterDailyReport& report);

 private:
  void HandleFrame(const std::string& body, Line& line);
  void LeavePassThrough();
  void AnswerStatus(Line& line);

  mutable std::mutex mutex_;
  std::shared_ptr<DeviceModel> relay_;
  bool silent_ = false;
  int statusDelay_ = 0;
  bool passThrough_ = false;
  bool pendingSub_ = false;
  bool inFrame_ = false;
  bool frameEsc_ = false;
  bool lastWasEsc_ = false;
  std::string frame_;
  std::string name_ = "KOLVAR QM-7";
  std::string version_ = "ver. 3.02";
  int subVersion_ = 1;
  int clock_[5] = {14, 3, 5, 9, 7};
  std::string information_;
  std::vector<PrinterDailyReport> reports_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::string> printouts_;
  std::map<std::string, std::function<std::string(const std::string&)>> printoutMakers_;
  std::vector<std::string> commands_;
  std::string lastDocumentCheck_;
  int badChecksums_ = 0;
};

// Puts the printer on the port into journal pass-through, as the program's
// own search does before a job through the printer: true once it is there.
bool EnterJournalPassThrough(const std::string& portName);

}  // namespace sim
