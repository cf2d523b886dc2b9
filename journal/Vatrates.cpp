// The VAT-rate pass of the period report prepared from a fiscal printer's own
// report: the taxpayer header and a date line before every daily report, and
// the rates in force after each report's first separator. The printer is
// asked once per run, for the rates at the first daily report listed; a
// change of rates printed between two reports replaces them from there on.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/Drukarka.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "journal/Passstream.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"

namespace journal {

using pass::kEnd;
using pass::kSeparator;
using pass::PassStream;

namespace {

constexpr std::size_t kHeaderCapacity = 1000;
constexpr std::size_t kRatesCapacity = 700;
constexpr std::size_t kPendingCapacity = 1000;
constexpr std::size_t kLine = 43;  // a full printed line and CR CR LF
constexpr std::string_view kDateLine = "1950-01-01  \x8Cr                    000001";
constexpr std::string_view kTitleStart = "         RAPORT";  // 15 bytes

bool Is(int c, char k) { return c == static_cast<unsigned char>(k); }

// The taxpayer header down to the end of its first NIP line with text after
// "NIP ", then the date line and an empty line.
bool ReadHeaderBlock(std::string& h) {
  std::FILE* f = std::fopen(platform::WorkFile("C:\\LastHeaderFile.txt").string().c_str(), "rb");
  if (f == nullptr) return false;
  std::string line;
  std::size_t nipEnd = std::string::npos;  // in line, just past "NIP "
  for (int b = std::fgetc(f); b != EOF && h.size() < kHeaderCapacity; b = std::fgetc(f)) {
    h.push_back(static_cast<char>(b));
    line.push_back(static_cast<char>(b));
    if (nipEnd == std::string::npos && line.size() >= 4 && line.compare(line.size() - 4, 4, "NIP ") == 0)
      nipEnd = line.size();
    if (b == '\n') {
      // The LF itself follows "NIP "; text between them makes the NIP line.
      if (nipEnd != std::string::npos && line.size() > nipEnd + 1) break;
      line.clear();
      nipEnd = std::string::npos;
    }
  }
  std::fclose(f);
  h += kDateLine;
  h += "\r\n\r\n";
  return true;
}

void Refuse(const char* text, const char* caption) {
  platform::CloseWaitWindow();
  platform::Prompt().Message(text, caption, platform::MessageKind::Error);
}

}  // namespace

std::string ConvertCodePage_SK::RateLinesOf(const char (&rates)[7][6]) {
  std::string v;
  for (int x = 0; x < 7; ++x) {
    const char letter = static_cast<char>('A' + x);
    const char* r = rates[x];
    if (r[4] == 'F') continue;
    std::string line;
    if (r[4] == 'E') {
      line = std::string(1, letter) + std::string(25, ' ') + "SP. ZW. PTU";
    } else {
      line = std::string("PTU ") + letter + std::string(31, ' ') + '%';
      if (r[3] == '0' && r[4] == '0') {
        if (r[0] != '0') line[33] = r[0];
        line[34] = r[1];
      } else {
        for (int k = 0; k < 5; ++k) line[29 + k] = r[k] != '\0' ? r[k] : ' ';
      }
    }
    v += line + "\r\n";
  }
  return v;
}

bool ConvertCodePage_SK::MakeRoFile7(const std::string& path, const std::string& portName,
                                     int speed) const {
  PassStream s(path, platform::WorkFile("C:\\RO_File_7.txt").string());
  if (!s.Ok()) return false;
  std::string h;
  if (!ReadHeaderBlock(h)) return false;
  s.Write(h);

  std::string v;  // the rate lines in force
  std::string l;  // the line that opens the daily report under work
  int c = kEnd;

  // --- The first entry ---
  if (!s.Next(c)) return true;
  if (Is(c, 'O') && s.Expect("TWARCIE KOPII ", c) && s.Any(1 + 27, c)) {
    s.Flush();
    s.Any(kLine, c);
    l = s.Pending();
    s.Drop();
  } else {
    // Any other first line, one that only begins with 'O' among them.
    s.Any(kLine + 1 - std::min(kLine + 1, s.Pending().size()), c);
    l = s.Pending().substr(0, kLine);
    // The byte read past the line is the next line's first: it stays.
    s.Pending().erase(0, l.size());
    s.Flush();
  }
  const int number = l.size() >= 40 ? ReportNumberValue(std::string_view(l).substr(36, 4), 0) : 0;
  {
    DrukarkaClass printer;
    printer.SetPort(portName.c_str(), speed);
    printer.Open();
    const int status = printer.ReadDailyReportRates(number);
    printer.Close();
    switch (status) {
      case kReportOk:
        break;
      case kReportNotSent:
        Refuse(
            "B\xB3"
            "ad podczas komunikacji z urz\xB9"
            "dzeniem.\nRaport okresowy nie mo\xBF"
            "e zosta\xE6 wygenerowany.",
            "B\xA3"
            "AD KOMUNIKACJI");
        return false;
      case kReportBadReply:
        Refuse(
            "B\xB3"
            "ad danych podczas komunikacji z urz\xB9"
            "dzeniem.\nRaport okresowy nie mo\xBF"
            "e zosta\xE6 wygenerowany.",
            "B\xA3"
            "AD DANYCH");
        return false;
      default:
        Refuse(
            "B\xB3\xEA"
            "dny zakres raport\xF3w.\nRaport okresowy nie mo\xBF"
            "e zosta\xE6 wygenerowany.",
            "B\xA3"
            "AD DANYCH");
        return false;
    }
  }
  v = RateLinesOf(DailyReportRates);
  // The report's first line moves to just before its first CR LF separator.
  for (;;) {
    if (!s.Next(c)) return true;
    if (Is(c, '-') && s.ExpectRun('-', 39, c) && s.Expect("\r\n", c)) {
      s.Write(l);
      s.Flush();
      s.Write(v);
      break;
    }
    s.Flush();
  }

  // --- Every later byte: the signature rule ---
  while (s.Next(c)) {
    if (Is(c, 'S') && s.Expect("HA1 DANYCH DOBOWYCH", c) && s.Any(46, c)) {
      s.Flush();
      if (s.Remaining() >= 300) {
        // The next daily report: its title, and how many separators came
        // before it.
        int separators = 0;
        bool title = false;
        while (!title) {
          if (!s.Next(c)) return true;
          if (Is(c, '-') && s.ExpectRun('-', 39, c) && s.Expect("\r\r\n", c)) ++separators;
          if (Is(c, 'R') && s.Expect("APORT", c)) title = true;
          std::string& p = s.Pending();
          if (p.size() > kPendingCapacity) p.erase(0, p.size() - kPendingCapacity);
        }
        if (s.Remaining() == 0) return true;
        s.Write("\r\n\r\n");
        s.Write(h);
        std::string& p = s.Pending();
        const std::size_t titleAt = p.size() >= kTitleStart.size() ? p.size() - kTitleStart.size() : 0;
        const std::size_t lineAt = titleAt >= kLine ? titleAt - kLine : 0;
        l = p.substr(lineAt, titleAt - lineAt);
        s.Write(std::string_view(p).substr(titleAt));
        if (separators == 2 && p.size() >= 56 + 101) {
          // A change of rates printed between the two reports: the lines
          // between its 10-character line and its closing separator.
          v = p.substr(56, std::min(p.size() - 101 - 56, kRatesCapacity));
        }
        // Whatever else stood between the reports belongs to neither.
        s.Drop();
        // The report's lines up to its first CR LF separator; the line that
        // stood before its title goes in just before that separator.
        for (;;) {
          if (!s.Next(c)) return true;
          if (Is(c, '-') && s.ExpectRun('-', 39, c) && s.Expect("\r\n", c)) {
            std::string& q = s.Pending();
            const std::size_t tail = std::min(q.size(), kLine);
            s.Write(std::string_view(q).substr(0, q.size() - tail));
            s.Write("\r\n");
            s.Write(l);
            s.Write(std::string_view(q).substr(q.size() - tail));
            s.Write(v);
            s.Drop();
            break;
          }
          std::string& q = s.Pending();
          if (q.size() > kPendingCapacity) {
            s.Write(std::string_view(q).substr(0, q.size() - kLine));
            q.erase(0, q.size() - kLine);
          }
        }
        if (s.Remaining() == 0) return true;
        continue;
      }
    }
    s.Flush();
  }
  s.Flush();
  return true;
}

}  // namespace journal
