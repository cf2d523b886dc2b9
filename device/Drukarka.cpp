/*
 * Drives a fiscal printer over a serial port. Each command body is converted to Mazovia, wrapped
 * in an ESC 'P' … ESC '\' frame (with a checksum from frame::Build or without), and written
 * through port_. Requests with replies read until the frame end and parse the fields out of an
 * iBuffer. The reading calls clear result_ first and return texts that point into it, so a text
 * lasts only until the next request. The daily-report queries share RequestDailyReport,
 * DailyReplyStart and DailyReplyLength and publish their values in program-wide globals. DLE
 * status polling decides entering and leaving journal pass-through.
 */
#include "device/Drukarka.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/Controlbytes.h"
#include "device/Frame.h"
#include "platform/Clock.h"

// Program-wide outputs and inputs of the daily-report requests; ReadDailyReportDate,
// ReadDailyReportRates and RequestReportByStoredDates use them.
int ReportDateYear = 0;
int ReportDateMonth = 0;
int ReportDateDay = 0;
char ReportDateText[11] = {};
int ReportRequestDates[6] = {};
char DailyReportRates[7][6] = {};

namespace {

using ctrl::kDle;
using ctrl::kEsc;
using ctrl::kSub;

// ESC followed by a backslash: the end marker handed to every ReadUntil, and where ReadModel cuts
// the model text.
constexpr const char* kFrameEnd = "\x1b\\";
// A reply frame is a few hundred bytes; a line that brings far more is
// not answering.
constexpr ReadLimits kFrameLimits{16 * 1024, -1};

// Reply waits of the printer's requests, in milliseconds of silence.
constexpr int kClockWait = 200;
constexpr int kModelWait = 2000;
constexpr int kInfoWait = 1000;
constexpr int kDailyReportWait = 50000;

// Bytes a daily-report reply must hold from its frame start: the date ends
// at position 15, the seven rates at position 43.
constexpr int kDateReplyLength = 16;
// Offsets from the frame start: the date's hex digits sit at 8 to 15, the seven rates at 16 to 43
// as four hex digits each (16 + 7 * 4 = 44).
constexpr int kRatesReplyLength = 44;

constexpr std::size_t kModelTextMax = 39;

// Two-digit years 00-49 are 2000-2049, 50-99 are 1950-1999; larger years
// are taken as they stand.
int FullYear(int year) {
  // Examples: 14 gives 2014, 87 gives 1987, 2014 and -3 come back unchanged.
  if (year < 0 || year > 99) return year;
  return year < 50 ? 2000 + year : 1900 + year;
}

// "%.2f" without the locale's decimal separator.
std::string Fixed2(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  // to_chars does not use the locale, so 23 gives "23.00" with a point; a value too long for the
  // 64 bytes gives "0.00".
  if (ec != std::errc()) return "0.00";
  return std::string(text, end);
}

// Only uppercase hex digits count; a lowercase one gives -1, which the daily-report readers turn
// into kReportBadReply.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// speed_ already holds its initial 9600 here, so the port has a rate before any Open.
DrukarkaClass::DrukarkaClass() { port_.SetBaudRate(speed_); }

DrukarkaClass::~DrukarkaClass() { port_.Close(); }

void DrukarkaClass::Reset() {
  port_.Close();
  portName_[0] = '\0';
  speed_ = 9600;
  port_.SetBaudRate(speed_);
  modelCode_ = 0;
}

void DrukarkaClass::SetPort(const char* portName, int speed) {
  // A null name is stored as empty, which Open then refuses; names longer than 127 characters are
  // cut and the text stays terminated.
  std::snprintf(portName_, sizeof portName_, "%s", portName ? portName : "");
  speed_ = speed;
  port_.SetBaudRate(speed_);
}

bool DrukarkaClass::Open() {
  if (portName_[0] == '\0') return false;
  // Set again so the port opens at the stored speed even if the port's rate was changed elsewhere.
  port_.SetBaudRate(speed_);
  return port_.Open(portName_, 1);
}

bool DrukarkaClass::Close() { return port_.Close(); }

bool DrukarkaClass::SendFrame(iBuffer& body, bool withChecksum) {
  // The one place where text for the printer becomes Mazovia.
  body.Cp1250ToMazovia();
  std::string frameText;
  std::string_view bodyBytes(body.Data(), static_cast<std::size_t>(body.Length()));
  if (withChecksum) {
    frameText = frame::Build(bodyBytes);
  } else {
    frameText.append(frame::kStart);
    frameText.append(bodyBytes);
    frameText.append(frame::kEnd);
  }
  // The caller's buffer is replaced by the whole frame: after the call it holds the bytes written,
  // not the original text.
  body.Clear();
  body.AppendBytes(frameText.data(), static_cast<int>(frameText.size()));
  return port_.Write(body);
}

bool DrukarkaClass::SendFramed(iBuffer& body) { return SendFrame(body, true); }

bool DrukarkaClass::SendPlain(iBuffer& body) { return SendFrame(body, false); }

bool DrukarkaClass::SendText(const char* body) {
  iBuffer text(body);
  return SendFramed(text);
}

bool DrukarkaClass::WriteByte(char byte) {
  iBuffer one;
  one.AppendChar(byte);
  return port_.Write(one);
}

void DrukarkaClass::DiscardInput() {
  if (!port_.IsOpen()) return;
  iBuffer stale;
  // Bounded: a device that never stops sending cannot hold the caller here.
  for (int i = 0; i < 64 && port_.InQueue() > 0; ++i) {
    stale.Clear();
    port_.ReadAvailable(stale, 0);
  }
}

unsigned char DrukarkaClass::ReadStatusByte() {
  // Printout bytes still queued would otherwise be taken for the status.
  DiscardInput();
  if (!WriteByte(kDle)) return kNoStatus;
  iBuffer reply;
  // 80 polls of 10 ms, about 800 ms; the last byte received is taken, so when several arrive the
  // newest one is the status.
  for (int poll = 0; poll < 80; ++poll) {
    platform::Clock::Sleep(10);
    port_.ReadAvailable(reply, 0);
    if (reply.Length() > 0) break;
  }
  if (reply.Length() == 0) return kNoStatus;
  return static_cast<unsigned char>(reply.LastChar());
}

namespace {
// High nibble 7 with bit 3 set: 0x78 and 0x7F pass, 0x70 and 0x68 do not; the no-answer value 0xFF
// fails on its high nibble.
bool IsPassThroughStatus(unsigned char s) { return (s & 0xF0) == 0x70 && (s & 0x08) != 0; }
}  // namespace

bool DrukarkaClass::EnterJournalPassThrough() {
  iBuffer body("&d");
  if (!SendFramed(body)) return false;
  // Up to 60 rounds of one second; a round with no reply counts as status 0, which never passes.
  for (int round = 0; round < 60; ++round) {
    if (!WriteByte(kDle)) return false;
    platform::Clock::Sleep(1000);
    iBuffer reply;
    port_.ReadAvailable(reply, 0);
    unsigned char status = reply.Length() > 0 ? static_cast<unsigned char>(reply.LastChar()) : 0;
    if (IsPassThroughStatus(status)) return true;
  }
  return false;
}

bool DrukarkaClass::LeaveJournalPassThrough() {
  if (!IsPassThroughStatus(ReadStatusByte())) return false;
  if (!WriteByte(kSub)) return false;
  platform::Clock::Sleep(200);
  unsigned char after = ReadStatusByte();
  // Only a printer status with pass-through off counts; no answer is no
  // proof that the printer left it.
  bool printerStatus = (after & 0xF0) == 0x60 || (after & 0xF0) == 0x70;
  return printerStatus && (after & 0x08) == 0;
}

bool DrukarkaClass::SendDocumentCheck(const char* request, const char* title) {
  iBuffer body("$q");
  body.Append(title);
  body.AppendChar('\r');
  body.Append(request);
  // A trailing SUB is dropped and 0xFF is added unless the text already ends with one.
  if (body.LastChar() == kSub) body.Erase(body.Length() - 1, 1);
  if (static_cast<unsigned char>(body.LastChar()) != 0xFF) body.AppendChar(static_cast<char>(0xFF));
  // The text is in the printer's coding already: frame it as it stands.
  std::string frameText = frame::Build(std::string_view(body.Data(), body.Length()));
  iBuffer out;
  out.AppendBytes(frameText.data(), static_cast<int>(frameText.size()));
  return port_.Write(out);
}

// --- Clock, model, information ---

const char* DrukarkaClass::ReadClock() {
  result_.Clear();
  iBuffer request("0#c");
  if (!SendPlain(request)) return result_.Data();
  iBuffer reply;
  port_.ReadUntil(reply, kClockWait, kFrameEnd, kFrameLimits);
  if (reply.Find("#C", 0) < 0) return result_.Data();  // no reply
  // The fields after "#C" come in the order year, month, day, hour, minute.
  int year = FullYear(static_cast<int>(reply.IntAfter("#C")));
  int month = static_cast<int>(reply.NextInt());
  int day = static_cast<int>(reply.NextInt());
  int hour = static_cast<int>(reply.NextInt());
  int minute = static_cast<int>(reply.NextInt());
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  result_.Append(text);
  return result_.Data();
}

void DrukarkaClass::ClassifyModel(const iBuffer& reply, int markerPos) {
  auto has = [&reply](const char* s) { return reply.Find(s, 0) >= 0; };
  // markerPos is at least 1 (ReadModel refuses 0), so the byte before "#R" exists; a digit there
  // is the sub-version for the QM-7 models.
  char before = reply.Data()[markerPos - 1];
  int digit = (before >= '0' && before <= '9') ? before - '0' : 0;
  modelSubVersion_ = 0;
  // "QM-7FV" is tested before "QM-7" because the shorter text is part of the longer one.
  if (has("QM-7FV")) {
    modelCode_ = 6;
    modelSubVersion_ = digit;
  } else if (has("QM-7")) {
    modelCode_ = 4;
    modelSubVersion_ = digit;
  } else if (has("MARLOK")) {
    if (!has("EJ"))
      modelCode_ = 2;
    else if (!has("02."))
      modelCode_ = 3;
    else
      modelCode_ = 8;
  } else if (has("BORVEL")) {
    modelCode_ = 1;
  } else if (has("RK560")) {
    modelCode_ = 7;
  } else if (has("uDEX ")) {
    modelCode_ = 9;
  } else {
    modelCode_ = 0;
  }
}

const char* DrukarkaClass::ReadModel(int kind) {
  result_.Clear();
  iBuffer request("#v");
  if (!SendPlain(request)) return result_.Data();
  iBuffer reply;
  port_.ReadUntil(reply, kModelWait, kFrameEnd, kFrameLimits);
  int marker = reply.Find("#R", 0);
  // A marker at position 0 is refused too, so ClassifyModel can read the byte before it.
  if (marker <= 0) return result_.Data();
  ClassifyModel(reply, marker);

  std::string text(reply.Data() + marker + 2,
                   static_cast<std::size_t>(reply.Length() - marker - 2));
  // A frame end standing first leaves no model text, whatever follows it.
  std::size_t end = text.find(kFrameEnd);
  if (end == std::string::npos || end == 0) return result_.Data();
  text.erase(end, 2);
  std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0) return result_.Data();
  // With the text "NAME  /1.02": kind 1 keeps "NAME" (trailing spaces removed), kind 2 keeps
  // "1.02", any other kind keeps the whole of it.
  if (kind == 1) {
    text.resize(slash);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.find("KOLWAR HALDEN") != std::string::npos) text = "KOLVAR HALDEN PW58FV";
  } else if (kind == 2) {
    text.erase(0, slash + 1);
  }
  if (text.size() > kModelTextMax) text.resize(kModelTextMax);
  result_.AppendBytes(text.data(), static_cast<int>(text.size()));
  return result_.Data();
}

const char* DrukarkaClass::ReadInfo(int number, int field) {
  result_.Clear();
  char body[32];
  std::snprintf(body, sizeof body, "%d#s", number);
  iBuffer request(body);
  if (!SendPlain(request)) return result_.Data();
  iBuffer r;
  port_.ReadUntil(r, kInfoWait, kFrameEnd, kFrameLimits);
  // The trailing ESC '\' is stripped so the last fields do not run into the frame end.
  if (r.LastChar() == '\\') r.Erase(r.Length() - 1, 1);
  if (r.LastChar() == kEsc) r.Erase(r.Length() - 1, 1);
  if (r.Find("#X", 0) < 0) return result_.Data();  // no reply

  r.IntAfter("#X");                         // 1
  long long value2 = r.NextInt();           // 2
  for (int i = 0; i < 3; ++i) r.NextInt();  // 3-5
  long long value6 = 0;                     // 6: first digit may be extended
  // Field 6 is judged by the character now at the front of r: a digit is read plainly, '<' or '>'
  // gives -1, and any other character counts as a tens digit, so ":5" gives 10 * 10 + 5 = 105.
  char first = r.CharAt(0);
  if (first >= '0' && first <= '9') {
    value6 = r.NextInt();
  } else if (first == '<' || first == '>') {
    r.Erase(0, 1);
    r.NextInt();
    value6 = -1;
  } else {
    r.Erase(0, 1);
    value6 = static_cast<long long>(first - '0') * 10 + r.NextInt();
  }
  int year = FullYear(static_cast<int>(r.NextInt()));  // 7-9
  int month = static_cast<int>(r.NextInt());
  int day = static_cast<int>(r.NextInt());

  double rates[7];  // 10-16
  bool special = false;
  for (double& rate : rates) {
    // A rate without a decimal point is inactive (-1); 100.00 becomes -2 (exempt) and 101.00
    // becomes -1, both marking the record as special.
    if (r.NextFieldHasPoint()) {
      rate = r.NextDouble();
    } else {
      r.NextInt();
      rate = -1;
      continue;
    }
    if (rate > 99.99 && rate < 100.01) {
      rate = -2;
      special = true;
    } else if (rate > 100.99 && rate < 101.01) {
      rate = -1;
      special = true;
    }
  }
  // When no rate was 100.00 or 101.00, rate G is set to exempt whatever was read for it.
  if (!special) rates[6] = -2;
  r.NextInt();  // 17

  // 18-25: amounts with a decimal point.
  double amounts[7] = {};
  for (int k = 0; k < 6; ++k) {
    // Only the amounts of active rates A to F are in the reply; the others stay 0. The amount at
    // index 6 is always read.
    if (rates[k] >= 0) amounts[k] = r.NextDouble();
  }
  amounts[6] = r.NextDouble();  // 24
  r.NextDouble();               // 25
  // After field 25 the first 13 characters left in r are the unique number.
  std::string uniqueText(r.Data(), static_cast<std::size_t>(r.Length() < 13 ? r.Length() : 13));

  std::string text;
  switch (field) {
    case 1:
      text = std::to_string(value2);
      break;
    case 4:
      text = std::to_string(value6);
      break;
    case 5: {
      char date[48];
      std::snprintf(date, sizeof date, "%02d-%02d-%02d", year, month, day);
      text = date;
      break;
    }
    case 6:
      // Rates 23, 8 and 5, three inactive and one exempt give "23.00;8.00;5.00;-1;-1;-1;zw;".
      for (double rate : rates) {
        if (rate >= 0)
          text += Fixed2(rate) + ";";
        else if (rate == -1)
          text += "-1;";
        else if (rate == -2)
          text += "zw;";
      }
      break;
    case 8:
      for (double amount : amounts) text += Fixed2(amount) + ";";
      break;
    case 10:
      text = uniqueText;
      break;
    default:
      break;
  }
  result_.Append(text.c_str());
  return result_.Data();
}

// --- Daily reports ---

bool DrukarkaClass::RequestDailyReport(int reportNumber) {
  char body[64];
  // The report number goes as its hundreds, tens and units: 123 gives "2;1;2;3#r".
  std::snprintf(body, sizeof body, "2;%d;%d;%d#r", reportNumber / 100, (reportNumber % 100) / 10,
                reportNumber % 10);
  DiscardInput();
  iBuffer request(body);
  if (!SendFramed(request)) return false;
  platform::Clock::Sleep(200);
  // The reply goes straight into result_ and true is returned whatever arrived; DailyReplyStart
  // and DailyReplyLength judge it afterwards.
  port_.ReadUntil(result_, kDailyReportWait, kFrameEnd, kFrameLimits);
  return true;
}

int DrukarkaClass::DailyReplyStart() const {
  const iBuffer& r = result_;
  // Returns only 0 or -1: the frame must start at the first byte of the reply.
  if (r.Length() < 2 || r.CharAt(0) != kEsc || r.CharAt(1) != 'P') return -1;
  if (r.Find("#R", 1) < 1) return -1;
  return 0;
}

int DrukarkaClass::DailyReplyLength(int start) const {
  // The scan begins past the opening ESC 'P' so that ESC does not end the frame.
  for (int i = start + 2; i < result_.Length(); ++i) {
    if (result_.Data()[i] == kEsc) return i - start;
  }
  return result_.Length() - start;
}

int DrukarkaClass::ReadDailyReportDate(int reportNumber) {
  ReportDateText[0] = '\0';
  result_.Clear();
  if (!RequestDailyReport(reportNumber)) return kReportNotSent;
  int start = DailyReplyStart();
  if (start < 0) return kReportBadReply;
  if (DailyReplyLength(start) < kDateReplyLength) return kReportShortReply;
  const char* d = result_.Data() + start;
  for (int pos : {8, 9, 11, 12, 14, 15}) {
    if (HexValue(d[pos]) < 0) return kReportBadReply;
  }
  // The year is three hex digits in the order d[11], d[8], d[9]: '7', 'D', 'E' give 7 * 256 + 13 *
  // 16 + 14 = 2014. The month is one hex digit and the day two, so "1F" is 31.
  int year = HexValue(d[11]) * 256 + HexValue(d[8]) * 16 + HexValue(d[9]);
  int month = HexValue(d[12]);
  int day = HexValue(d[14]) * 16 + HexValue(d[15]);

  if (year < 1950 || year >= 2050) return kReportBadYear;
  ReportDateYear = year % 100;
  // Year 2000 gives 0 here; ReportDateYear is set to 0 and the text stays empty. Later failures
  // leave only the good parts, such as "2014-" for a bad month.
  if (ReportDateYear == 0) return kReportYear2000;
  std::snprintf(ReportDateText, sizeof ReportDateText, "%04d-", year);
  if (month < 1 || month > 12) return kReportBadMonth;
  ReportDateMonth = month;
  std::snprintf(ReportDateText + 5, sizeof ReportDateText - 5, "%02d-", month);
  if (day < 1 || day > 31) return kReportBadDay;
  ReportDateDay = day;
  std::snprintf(ReportDateText + 8, sizeof ReportDateText - 8, "%02d", day);
  return kReportOk;
}

int DrukarkaClass::ReadDailyReportRates(int reportNumber) {
  std::memset(DailyReportRates, 0, sizeof DailyReportRates);
  result_.Clear();
  if (!RequestDailyReport(reportNumber)) return kReportNotSent;
  int start = DailyReplyStart();
  if (start < 0) return kReportBadReply;
  if (DailyReplyLength(start) < kRatesReplyLength) return kReportShortReply;
  const char* d = result_.Data() + start;
  for (int pos = 16; pos < kRatesReplyLength; ++pos) {
    if (HexValue(d[pos]) < 0) return kReportBadReply;
  }
  for (int k = 0; k < 7; ++k) {
    // Each rate's four characters are swapped in pairs around a comma: "0023" becomes "23,00".
    const char* p = d + 16 + 4 * k;
    char* t = DailyReportRates[k];
    t[0] = p[2];
    t[1] = p[3];
    t[2] = ',';
    t[3] = p[0];
    t[4] = p[1];
    t[5] = '\0';
  }
  return kReportOk;
}

// --- Report and memory requests ---

namespace {

// Year, month and day of a date text as "YY;MM;DD".
std::string TwoDigitDate(const char* date) {
  iBuffer d(date);
  int year = static_cast<int>(d.NextInt());
  int month = static_cast<int>(d.NextInt());
  int day = static_cast<int>(d.NextInt());
  // 2014 gives 14 and 1987 gives 87; two-digit years pass through, so "2014-03-05" and "14;3;5"
  // both give "14;03;05".
  if (year > 99) year -= year < 2000 ? 1900 : 2000;
  char text[48];
  std::snprintf(text, sizeof text, "%02d;%02d;%02d", year, month, day);
  return text;
}

}  // namespace

bool DrukarkaClass::RequestReportByDates(const char* date1, const char* date2, int number) {
  std::string body =
      TwoDigitDate(date1) + ";" + TwoDigitDate(date2) + ";" + std::to_string(number) + "#o";
  return SendText(body.c_str());
}

bool DrukarkaClass::RequestReportByStoredDates(int number) {
  char body[128];
  const int* d = ReportRequestDates;
  // The six stored values are sent as they stand, each padded to two digits.
  std::snprintf(body, sizeof body, "%02d;%02d;%02d;%02d;%02d;%02d;%d#o", d[0], d[1], d[2], d[3],
                d[4], d[5], number);
  return SendText(body);
}

// The memory requests send the number, or 3 for fiscal memory, followed by the command letters,
// framed with a checksum.
bool DrukarkaClass::RequestFiscalMemory() { return SendText("3&a"); }

bool DrukarkaClass::RequestDatabase(int number) {
  return SendText((std::to_string(number) + "&c").c_str());
}

bool DrukarkaClass::RequestCacheMemory(int number) {
  return SendText((std::to_string(number) + "&b").c_str());
}
