// The normalisation passes that turn a fiscal printer's own period report
// into daily reports laid out as the electronic journal prints them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "journal/Passstream.h"
#include "platform/WorkDir.h"

namespace journal {

using pass::kEnd;
using pass::kSeparator;
using pass::kSpent;
using pass::PassStream;

namespace {

std::string Work(const char* name) { return platform::WorkFile(name).string(); }

constexpr std::string_view kPeriodTitle = "RAPORT OKRESOWY";
constexpr std::string_view kDailyTitle = "         RAPORT FISKALNY DOBOWY";
constexpr std::string_view kCrLf = "\r\n";

bool Is(int c, char k) { return c == static_cast<unsigned char>(k); }

// "Nr " and four digits at the end of a printed line: the number of the daily
// report whose entry the line opens.
class NumberLineWatch {
 public:
  void Feed(int c) {
    if (c < 0) return;
    tail_.push_back(static_cast<char>(c));
    if (tail_.size() > 8) tail_.erase(0, tail_.size() - 8);
    if (tail_.size() == 8 && tail_.compare(0, 3, "Nr ") == 0 && tail_[7] == '\r') {
      const std::string digits = tail_.substr(3, 4);
      if (std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
        number_ = std::atoi(digits.c_str());
    }
  }
  int Number() const { return number_; }

 private:
  std::string tail_;
  int number_ = 0;
};

}  // namespace

bool ConvertCodePage_SK::MakeRoFile1(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_1.txt"));
  if (!s.Ok()) return false;
  std::FILE* currencies = std::fopen(Work("C:\\RO_Waluty.txt").c_str(), "wb");
  if (currencies == nullptr) return false;
  std::string currencyLine(42, '\xFF');
  // The number of the daily report whose entry came last: a currency change
  // is filed under it, as the renderer looks the changes up by number.
  NumberLineWatch numbers;
  int lastEntry = 0;
  int c = kEnd;
  while (s.Next(c)) {
    numbers.Feed(c);
    if (Is(c, 'W')) {
      if (s.Expect("ALUTA EWIDENCYJNA", c) && s.ExpectRun(' ', 19, c) && s.Any(6, c)) {
        currencyLine = s.Pending().substr(0, 42);
        s.Drop();
        c = kSpent;
      }
    }
    if (Is(c, 'Z')) {
      if (s.Expect("MIANA WALUTY EWIDENCYJNEJ", c) && s.ExpectRun(' ', 3, c) && s.Any(14 + 83, c)) {
        char head[32];
        std::snprintf(head, sizeof head, "NR %04d\r\n", lastEntry);
        WriteWithoutFiller(currencies, head);
        WriteWithoutFiller(currencies, s.Pending());
        WriteWithoutFiller(currencies, "\r\n\r\n");
        s.Drop();
        c = kSpent;
      }
    }
    if (Is(c, 'I')) {
      if (s.Expect("LO", c) && s.Any(2, c) && s.Expect(" POZYCJI", c) &&
          s.ExpectRun(' ', 21, c) && s.Any(9 + 43, c)) {
        for (char k : s.Pending()) numbers.Feed(static_cast<unsigned char>(k));
        s.Flush();
        s.Write(std::string_view(currencyLine).substr(0, 41));
        s.Write("\n");
        s.Write(kSeparator);
        s.Write(kCrLf);
        lastEntry = numbers.Number();
        c = kSpent;
      }
    }
    s.Flush();
  }
  s.Flush();
  return std::fclose(currencies) == 0;
}

bool ConvertCodePage_SK::MakeRoFile2(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_2.txt"));
  if (!s.Ok()) return false;
  bool titleSeen = false;
  bool started = false;
  int separators = 0;
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, 'R') && s.Expect(kPeriodTitle.substr(1), c) && s.Any(1, c)) {
      if (!titleSeen) {
        titleSeen = true;
        s.Drop();
        c = kSpent;
      }
    }
    if (titleSeen && !started && Is(c, '-')) {
      if (s.ExpectRun('-', 39, c)) {
        ++separators;
        if (s.Any(3, c) && s.ExpectRun('-', 10, c)) s.Any(1, c);
        if (separators == 3 && c >= 0) {
          started = true;
          s.Write(std::string(1, static_cast<char>(c)));
        }
      }
      s.Drop();
      c = kSpent;
    }
    if (started)
      s.Flush();
    else
      s.Drop();
  }
  if (started) s.Flush();
  return true;
}

bool ConvertCodePage_SK::MakeRoFile3(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_3.txt"));
  if (!s.Ok()) return false;
  const std::size_t size = static_cast<std::size_t>(std::max(0L, pass::FileSize(path)));
  const std::string summary = std::string(kSeparator) +
                              "\r\r\n      "
                              "\xA3\xA5"
                              "CZNY";
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, '-') && s.Expect(std::string_view(summary).substr(1), c)) {
      s.Drop();
      // Everything up to the next "FISKAL" goes; near the end of the input
      // the summary is the last one and the rest goes with it.
      bool found = false;
      while (!found) {
        if (s.ReadCount() + 100 >= size) return true;
        if (!s.Next(c)) return true;
        if (Is(c, 'F')) found = s.Expect("ISKAL", c);
        s.Drop();
      }
      // Then the 10-character line after the FISKAL line stays.
      for (;;) {
        bool line = s.Next(c) && Is(c, '\r') && s.Next(c) && Is(c, '\r') && s.Next(c) &&
                    Is(c, '\n') && s.Any(10, c) && s.Expect("\r\r\n", c);
        if (line) {
          s.Write(std::string_view(s.Pending()).substr(s.Pending().size() - 13));
          s.Drop();
          break;
        }
        s.Drop();
        if (c == kEnd) return true;
      }
      c = kSpent;
    }
    s.Flush();
  }
  s.Flush();
  return true;
}

bool ConvertCodePage_SK::MakeRoFile4(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_4.txt"));
  if (!s.Ok()) return false;
  bool seen = false;
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, 'R') && s.Expect(kPeriodTitle.substr(1), c) && s.Any(1, c) && !seen) {
      seen = true;
      s.Drop();
    }
    if (seen)
      s.Drop();
    else
      s.Flush();
  }
  if (!seen) s.Flush();
  return true;
}

bool ConvertCodePage_SK::MakeRoFile5(const std::string& path, std::string_view fiscalNumber) const {
  PassStream s(path, Work("C:\\RO_File_5.txt"));
  if (!s.Ok()) return false;
  const std::string cashier = "   #001      KIEROWNIK         00:00\r\r\n";
  // The number in two groups; a short number is padded with blanks.
  std::string number(13, ' ');
  fiscalNumber = fiscalNumber.substr(0, std::min<std::size_t>(13, fiscalNumber.size()));
  number.replace(0, fiscalNumber.size(), fiscalNumber);
  const std::string numberLine =
      std::string(13, ' ') + number.substr(0, 3) + ' ' + number.substr(3, 10) + "\r\n\r\n";
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, 'S') && s.Expect("UMA NALE", c) && s.Any(2 + 75, c)) {
      s.Flush();
      s.Write(cashier);
      s.Any(43, c);
      s.Flush();
      s.Write(numberLine);
      c = kSpent;
    }
    s.Flush();
  }
  s.Flush();
  return true;
}

bool ConvertCodePage_SK::MakeRoFile6(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_6.txt"));
  if (!s.Ok()) return false;
  const auto entry = [&s] {
    s.Write(kDailyTitle);
    s.Write(kCrLf);
    s.Flush();
    s.Write(kCrLf);
    s.Write(kSeparator);
    s.Write(kCrLf);
    s.Write(kSeparator);
    s.Write(kCrLf);
  };
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, 'P') && s.Expect("ocz\xB9tek sprzed", c) && s.Any(1 + 62, c)) {
      entry();
      c = kSpent;
    }
    if (Is(c, 'B') && s.Expect("RAK SPRZEDA\xAFY", c) && s.Any(3, c)) {
      entry();
      c = kSpent;
    }
    s.Flush();
  }
  s.Flush();
  return true;
}

bool ConvertCodePage_SK::MakeRoFile8(const std::string& path) const {
  return pass::CollapsePairs(path, Work("C:\\RO_File_8.txt"), '\r', false);
}

bool ConvertCodePage_SK::MakeRoFile9(const std::string& path) const {
  return pass::CollapsePairs(path, Work("C:\\RO_File_9.txt"), '\n', false);
}

bool ConvertCodePage_SK::MakeRoFile10(const std::string& path) const {
  PassStream s(path, Work("C:\\RO_File_10.txt"));
  if (!s.Ok()) return false;
  // The separator line and the rest, without the empty line after it.
  const auto writeWithoutEmptyLine = [&s] {
    std::string& p = s.Pending();
    p.erase(p.size() - 6, 2);
    s.Flush();
  };
  int c = kEnd;
  while (s.Next(c)) {
    if (Is(c, '-') && s.ExpectRun('-', 39, c) && s.Expect("\r\n\r\n", c)) {
      if (s.Expect("PTU ", c)) {
        writeWithoutEmptyLine();
        c = kSpent;
      } else if (c >= 'A' && c <= 'G' && s.ExpectRun(' ', 3, c)) {
        writeWithoutEmptyLine();
        c = kSpent;
      }
    }
    s.Flush();
  }
  s.Flush();
  s.Write("\r\n\r\n");
  return true;
}

bool ConvertCodePage_SK::MakeCopyDecodeFile(const std::string& path, int first, int last) const {
  PassStream s(path, Work("C:\\CopyDecodeFile.txt"));
  if (!s.Ok()) return false;
  // A block ends with the signature keyword's line, the signature line and
  // the empty line after it. Its number stands before the line end of the
  // line before the first separator after its "RAPORT".
  constexpr std::size_t kCapacity = 4000;
  enum class Block { kUndecided, kKeep, kDrop } block = Block::kUndecided;
  std::size_t raport = std::string::npos;
  std::size_t searched = 0;  // the number search has looked at the bytes before this
  int c = kEnd;
  std::size_t lineEnds = 0;  // CR LF pairs since the keyword; 0: none met
  bool inTail = false;
  int previous = kEnd;
  while (s.Next(c)) {
    std::string& p = s.Pending();
    if (block == Block::kUndecided) {
      if (raport == std::string::npos) {
        if (p.size() >= 6 && p.compare(p.size() - 6, 6, "RAPORT") == 0) {
          raport = p.size();
          searched = raport;
        }
      } else if (p.size() >= raport + 20 && p.compare(p.size() - 20, 20, std::string(20, '-')) == 0 &&
                 p.size() - 20 >= searched) {
        const std::size_t dash = p.size() - 20;
        // The line end before the run, then the number (one trailing byte
        // after the digits is allowed, as some layouts print one).
        std::size_t end = dash;
        if (end > 0 && p[end - 1] == '\n') --end;
        if (end > 0 && p[end - 1] == '\r') --end;
        if (end > 0 && (p[end - 1] < '0' || p[end - 1] > '9')) --end;
        const int number = end >= 4 ? ReportNumberValue(p, end - 4) : -1;
        block = number >= first && number <= last && end >= 4 ? Block::kKeep : Block::kDrop;
      }
    }
    // The signature keyword and the three line ends that close the block.
    if (!inTail && p.size() >= 20 &&
        p.compare(p.size() - kSignaturePhrase.size(), kSignaturePhrase.size(), kSignaturePhrase) == 0) {
      inTail = true;
      lineEnds = 0;
    } else if (inTail && previous == '\r' && c == '\n') {
      if (++lineEnds == 3) {
        if (block == Block::kKeep) s.Flush();
        s.Drop();
        block = Block::kUndecided;
        raport = std::string::npos;
        inTail = false;
        previous = kEnd;
        continue;
      }
    }
    previous = c;
    if (block == Block::kDrop) {
      // Keep only what the keyword still needs.
      if (p.size() > kSignaturePhrase.size()) p.erase(0, p.size() - kSignaturePhrase.size());
    } else if (p.size() > kCapacity) {
      if (block == Block::kKeep) {
        s.Write(std::string_view(p).substr(0, p.size() - kSignaturePhrase.size()));
        p.erase(0, p.size() - kSignaturePhrase.size());
      } else {
        // A block without a number within the area is dropped.
        block = Block::kDrop;
        p.erase(0, p.size() - kSignaturePhrase.size());
      }
    }
  }
  return true;
}

}  // namespace journal
