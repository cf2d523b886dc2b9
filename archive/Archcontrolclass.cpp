/*
 * Judges one journal block and keeps numbering state from one block to the next. Check rejects an
 * empty block and passes short plain text. Otherwise it handles the 0xFF end markers strictly or,
 * while ArchiveCheckTolerance is set, cuts the stream after the first one, decodes it into
 * decoded_, and scans that text for document-number order, line length, bytes above 126 and
 * consecutive daily-report numbers, returning the first failing code. lastDocument_ and the chosen
 * heading_ outlive each check, and Carried and Resume save and restore them. NextDailyReport moves
 * searchPos_ through decoded_, and FirstDailyReport rewinds it to zero.
 */
#include "archive/Archcontrolclass.h"

#include <algorithm>
#include <array>

#include "archive/Archivefile.h"
#include "device/Controlbytes.h"
#include "device/Dlz_decomp.h"
#include "device/Polish.h"

// Starts relaxed; Check reads it on every call, so a change takes effect from the next check.
std::atomic<bool> ArchiveCheckTolerance{true};

namespace {

using ctrl::kCr;
using ctrl::kLf;
using ctrl::kSub;
constexpr unsigned char kEnd = dlz::kEndByte;
// Print text: 0x07 ends a line with a separator, 0x03 starts a document
// number.
constexpr char kBel = 0x07;
constexpr char kMark = 0x03;

// kMaxLine bounds the distance from one line end to the next; the window constants are byte
// distances searched in decoded_; kMaxOrderErrors ends CheckOrder early.
constexpr int kMaxLine = 50;
constexpr int kRestartWindow = 200;
constexpr int kJumpWindow = 2000;
constexpr int kDateWindow = 512;
constexpr int kNumberWindow = 100;
constexpr int kMaxOrderErrors = 11;

constexpr const char* kFiscalHeading = "RAPORT FISKALNY DOBOWY";
constexpr const char* kPlainHeading = "RAPORT DOBOWY";
constexpr const char* kNonFiscalHeading = "NIEFISKALNY RAPORT DOBOWY";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsMazoviaLetter(char c) {
  return polish::RowOf(static_cast<unsigned char>(c), polish::kMazovia) >= 0;
}

// A byte that plain text does not hold.
bool IsForeignByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Space through 'z' is always plain; outside that range only Mazovia letters, CR, LF, 0x1A and
  // the end byte are.
  if (b >= 32 && b <= 122) return false;
  return !(IsAsciiLetter(c) || IsMazoviaLetter(c) || c == kCr || c == kLf || c == kSub ||
           b == kEnd);
}

bool StartsWith(std::string_view text, int at, std::string_view prefix) {
  return at >= 0 && static_cast<std::size_t>(at) <= text.size() &&
         text.substr(static_cast<std::size_t>(at)).starts_with(prefix);
}

// What a line found before a numbering jump tells about the jump.
int JumpScore(std::string_view text, int at) {
  struct Scored {
    std::string_view prefix;
    int score;
  };
  // JumpExplained starts its total at -2, so one line worth 2, or two lines worth 1, explain a
  // jump.
  static constexpr std::array<Scored, 8> kScores = {{
      {"INFORMACJE:", 1},
      {"Numer unikatowy:", 1},
      {"PROGRAMOWANIE ZEGARA", 2},
      {"paragon anulowany", 2},
      {"wydruk anulowany", 2},
      {"Transakcja uniewa", 2},
      {"Kod autoryzacji:", 2},
      {"Funkcja", 2},
  }};
  for (const auto& s : kScores) {
    if (StartsWith(text, at, s.prefix)) return s.score;
  }
  return 0;
}

}  // namespace

ArchControlClass::ArchControlClass() { Reset(); }

void ArchControlClass::Reset() {
  block_.Clear();
  decoded_.clear();
  firstEndMarker_ = -1;
  heading_ = kFiscalHeading;
  exclusion_.clear();
  resultCode_ = 0;
  lastDocument_ = 0;
  currentDocument_ = 0;
  restartValue_ = 0;
  dailyReport_ = 0;
  searchPos_ = headingPos_ = lineEndPos_ = 0;
}

ArchControlClass::Carry ArchControlClass::Carried() const {
  return Carry{lastDocument_, heading_ != kFiscalHeading};
}

void ArchControlClass::Resume(const Carry& carry) {
  lastDocument_ = carry.lastDocument;
  heading_ = carry.plainHeading ? kPlainHeading : kFiscalHeading;
  exclusion_ = carry.plainHeading ? kNonFiscalHeading : "";
}

bool ArchControlClass::IsPlainText(std::string_view block) {
  return !block.empty() && std::none_of(block.begin(), block.end(), IsForeignByte);
}

bool ArchControlClass::LoadFile(const std::string& path) {
  if (ReadArchiveFile(path, block_)) return true;
  block_.Clear();
  return false;
}

bool ArchControlClass::CheckFile(const std::string& path) {
  LoadFile(path);
  return CheckBlock(block_) == kSound;
}

int ArchControlClass::CheckBlock(const iBuffer& block) { return CheckBlock(block.View()); }

int ArchControlClass::CheckBlock(std::string_view block) {
  resultCode_ = Check(block);
  return resultCode_;
}

int ArchControlClass::Check(std::string_view block) {
  if (block.empty()) return kEmpty;
  // Such a block skips decoding and every numbering check, so lastDocument_ is left as it was.
  if (block.size() < static_cast<std::size_t>(kPlainTextLimit) && IsPlainText(block)) return kSound;

  int markers = 0;
  firstEndMarker_ = -1;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (static_cast<unsigned char>(block[i]) != kEnd) continue;
    // The post-increment is zero only for the first 0xFF, so firstEndMarker_ keeps the earliest
    // position while markers counts them all.
    if (markers++ == 0) firstEndMarker_ = static_cast<int>(i);
  }
  std::string_view stream = block;
  if (ArchiveCheckTolerance) {
    if (firstEndMarker_ >= 0) stream = block.substr(0, static_cast<std::size_t>(firstEndMarker_) + 1);
  } else {
    // Checked in this order: "ab\xFF\xFF" gives kSeveralEndMarkers even though its last byte is
    // 0xFF.
    if (markers == 0) return kNoEndMarker;
    if (markers > 1) return kSeveralEndMarkers;
    if (static_cast<std::size_t>(firstEndMarker_) != block.size() - 1) return kEndMarkerNotLast;
  }

  decoded_.clear();
  if (dlz::Decode(stream, decoded_) < 0) return kDoesNotDecode;

  if (!CheckOrder()) return kNumberingBroken;

  // Only CR and 0x07 end a line, not LF. previousEnd starts at 0, so a CR at 51 after one at 0
  // gives 51 > 50 and kLineTooLong.
  int previousEnd = 0;
  for (std::size_t i = 0; i < decoded_.size(); ++i) {
    if (decoded_[i] != kCr && decoded_[i] != kBel) continue;
    if (static_cast<int>(i) - previousEnd > kMaxLine) return kLineTooLong;
    previousEnd = static_cast<int>(i);
  }
  if (std::any_of(decoded_.begin(), decoded_.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 127; })) {
    return kByteAbove126;
  }

  // Reports 5, 6, 8 fail at 8. A -1 or -2 (no date, no number) ends the loop like the end of the
  // text and is not judged.
  int number = FirstDailyReport();
  while (number > 0) {
    const std::int32_t previous = dailyReport_;
    number = NextDailyReport();
    if (number > 0 && number != previous + 1) return kDailyReportGap;
  }
  return kSound;
}

// ---- Document numbering ------------------------------------------------------------

bool ArchControlClass::ReadDocumentNumber(int at, std::int32_t& number) const {
  const std::string_view text = decoded_;
  // The mark, six digits and a CR must all lie inside the text: 0x03 "000123" CR reads 123.
  if (at < 0 || static_cast<std::size_t>(at) + 7 >= text.size()) return false;
  if (text[static_cast<std::size_t>(at)] != kMark) return false;
  std::int32_t value = 0;
  for (int k = 1; k <= 6; ++k) {
    const char c = text[static_cast<std::size_t>(at + k)];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (text[static_cast<std::size_t>(at) + 7] != kCr) return false;
  number = value;
  return true;
}

std::int32_t ArchControlClass::NextDocumentNumber(std::int32_t last) {
  // NextDocumentNumber(999999) is 1.
  return last + 1 > 999999 ? 1 : last + 1;
}

// A jump of three or more numbers is explained by the lines before the mark
// (an information printout, a clock setting, a cancelled document...).
bool ArchControlClass::JumpExplained(int mark) const {
  const std::string_view text = decoded_;
  const int lowest = std::max(0, mark - kJumpWindow);
  int score = -2;
  // Walks back over at most kJumpWindow bytes; at each CR it skips one LF and any blanks after it
  // and scores the line starting there.
  int pos = mark - 1;
  while (pos >= lowest) {
    if (text[static_cast<std::size_t>(pos)] != kCr) {
      --pos;
      continue;
    }
    int start = pos + 1;
    if (static_cast<std::size_t>(start) < text.size() && text[static_cast<std::size_t>(start)] == kLf)
      ++start;
    while (static_cast<std::size_t>(start) < text.size() &&
           text[static_cast<std::size_t>(start)] == ' ')
      ++start;
    score += JumpScore(text, start);
    if (score >= 0) return true;
    // The next CR looked for lies at least four bytes before this one.
    pos -= 4;
  }
  return false;
}

int ArchControlClass::FindIn(std::string_view what, int from) const {
  if (from < 0) from = 0;
  // A start past the end gives -1 without searching, as a miss does.
  if (static_cast<std::size_t>(from) > decoded_.size()) return -1;
  const auto at = std::string_view(decoded_).find(what, static_cast<std::size_t>(from));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool ArchControlClass::CheckOrder() {
  const int length = static_cast<int>(decoded_.size());
  int errors = 0;
  // Every offset is tried as a mark. A number is accepted when none came before, or it is the next
  // number, a repeat, any lower number or at most two ahead; after 41, 43 passes but 44 needs
  // JumpExplained.
  for (int i = 0; i < length - 1; ++i) {
    std::int32_t current = 0;
    if (!ReadDocumentNumber(i, current)) continue;
    currentDocument_ = current;
    bool accepted = true;
    if (lastDocument_ == 0 || current == NextDocumentNumber(lastDocument_)) {
      accepted = true;
    } else if (current == 1) {
      // With restartValue_ 1 this branch is skipped and the restart stays accepted.
      if (restartValue_ != 1) {
        // A restart needs its reason (a RAM reset or a clock setting) within
        // the next 200 bytes.
        const int windowEnd = std::min(length, i + kRestartWindow);
        int found = -1;
        for (const char* reason : {"ZEROWANIE RAM", "PROGRAMOWANIE ZEGARA"}) {
          const std::string_view r(reason);
          const int at = FindIn(r, i);
          if (at >= 0 && at < windowEnd && (found < 0 || at < found)) found = at;
        }
        // A found reason, or a last number already 1, accepts the restart; scanning resumes at the
        // reason, or 200 bytes on, and ++i steps past it.
        if (found >= 0) lastDocument_ = 1;
        accepted = lastDocument_ == 1;
        lastDocument_ = current;
        if (!accepted && ++errors >= kMaxOrderErrors) break;
        i = (found >= 0 ? found : i + kRestartWindow);
        continue;
      }
    } else if (current == lastDocument_) {
      accepted = true;
    } else if (current - lastDocument_ < 3) {
      accepted = true;
    } else {
      accepted = JumpExplained(i);
    }
    lastDocument_ = current;
    // A single unaccepted number already makes the result false; the count only decides when to
    // stop.
    if (!accepted && ++errors >= kMaxOrderErrors) break;
  }
  return errors == 0;
}

// ---- Daily reports ---------------------------------------------------------------

void ArchControlClass::SwitchHeading() {
  // The plain heading text also occurs inside the non-fiscal one, so the plain heading is searched
  // with that one excluded.
  if (heading_ != kFiscalHeading) {
    heading_ = kFiscalHeading;
    exclusion_.clear();
  } else {
    heading_ = kPlainHeading;
    exclusion_ = kNonFiscalHeading;
  }
}

int ArchControlClass::FirstDailyReport() {
  searchPos_ = headingPos_ = lineEndPos_ = 0;
  dailyReport_ = 0;
  int result = NextDailyReport();
  // Only when the current heading finds nothing is the other tried, and it stays selected for
  // later checks; a -1 or -2 does not switch.
  if (result == 0) {
    SwitchHeading();
    result = NextDailyReport();
  }
  return result;
}

bool ArchControlClass::IsDateAt(int at) const {
  const std::string_view t = decoded_;
  auto digits = [&](int from, int count) {
    if (from < 0 || static_cast<std::size_t>(from + count) > t.size()) return false;
    for (int k = 0; k < count; ++k)
      if (!IsDigit(t[static_cast<std::size_t>(from + k)])) return false;
    return true;
  };
  auto hyphen = [&](int pos) {
    return pos >= 0 && static_cast<std::size_t>(pos) < t.size() &&
           t[static_cast<std::size_t>(pos)] == '-';
  };
  // Only digit and hyphen patterns (four-two-two or two-two-two) are matched; values are not
  // range-checked, so 9999-99-99 passes.
  if (digits(at, 4) && hyphen(at + 4) && digits(at + 5, 2) && hyphen(at + 7) && digits(at + 8, 2))
    return true;
  return digits(at, 2) && hyphen(at + 2) && digits(at + 3, 2) && hyphen(at + 5) &&
         digits(at + 6, 2);
}

int ArchControlClass::NextDailyReport() {
  int heading = -1;
  for (;;) {
    heading = FindIn(heading_, searchPos_);
    if (heading < 0) return 0;
    if (!exclusion_.empty()) {
      const int excluded = FindIn(exclusion_, searchPos_);
      // Only the first excluded heading from searchPos_ is compared. With "NIEFISKALNY RAPORT
      // DOBOWY" at 10, "RAPORT DOBOWY" lies at 22 and ends at 35, inside the excluded text, so it
      // is skipped.
      if (excluded >= 0 && excluded < heading &&
          excluded + static_cast<int>(exclusion_.size()) >=
              heading + static_cast<int>(heading_.size())) {
        searchPos_ = heading + static_cast<int>(heading_.size());
        continue;
      }
    }
    break;
  }
  headingPos_ = heading;
  searchPos_ = heading + static_cast<int>(heading_.size());
  const int length = static_cast<int>(decoded_.size());
  int date = -1;
  // The date must start within kDateWindow bytes of the heading; none gives -1.
  for (int at = searchPos_; at < length && at - heading < kDateWindow; ++at) {
    if (IsDateAt(at)) {
      date = at;
      break;
    }
  }
  if (date < 0) return -1;
  const int cr = FindIn(std::string_view("\r", 1), date);
  if (cr < 0 || cr - date > kNumberWindow) return -2;
  // The number is the digit run just before the first CR after the date; text ending "nr 0042"
  // then CR gives 42, and with nothing between, the date's own last digits are read.
  int first = cr;
  while (first > 0 && IsDigit(decoded_[static_cast<std::size_t>(first) - 1])) --first;
  std::int32_t number = 0;
  // Stopping at 100000000 keeps the value inside int32; later digits are ignored.
  for (int k = first; k < cr && number < 100000000; ++k)
    number = number * 10 + (decoded_[static_cast<std::size_t>(k)] - '0');
  lineEndPos_ = cr;
  searchPos_ = cr + 1;
  dailyReport_ = number;
  return number;
}
