#include "jobs/Printoutlines.h"

#include "device/Controlbytes.h"
#include "device/Polish.h"

namespace {
constexpr unsigned char kDoubleOn = 0x0E;
constexpr unsigned char kDoubleOff = 0x14;
using ctrl::kEsc;
constexpr unsigned char kSeparator = 0xC4;
constexpr unsigned char kSeparatorLine = 0x07;
constexpr unsigned char kBlankRun = 0x08;
constexpr std::size_t kDatabaseColumn = 41;
const std::string kDoubleIndent(10, ' ');
}  // namespace

PrintoutLinesClass::PrintoutLinesClass(Emit emit, Source source)
    : emit_(std::move(emit)), source_(source) {
  line_.reserve(kLineMax);
}

bool PrintoutLinesClass::LastIsDigit() const {
  return !line_.empty() && line_.back() >= '0' && line_.back() <= '9';
}

void PrintoutLinesClass::Append(char c) {
  if (source_ == Source::kReceivedText) {
    // A long received line is kept, in pieces.
    if (line_.size() > kReceivedMax) EmitLine();
    line_.push_back(c);
    return;
  }
  line_.push_back(c);
  if (line_.size() >= kLineMax) EmitLine();
}

void PrintoutLinesClass::EmitLine() {
  emit_(line_);
  line_.clear();
  if (doubleWidth_) line_ = kDoubleIndent;
}

// A printer's line end (LF, and CR in the database) emits the pending line
// unless nothing was printed since the last one; a received CR then shows
// an empty line instead.
void PrintoutLinesClass::LineEnd() {
  if (!lineEmitted_) {
    EmitLine();
  } else if (source_ == Source::kReceivedText) {
    emit_(std::string_view());
  }
  lineEmitted_ = true;
}

void PrintoutLinesClass::Feed(std::string_view bytes, bool deviceCoding) {
  for (char ch : bytes) {
    // Bytes are taken unsigned: 0x80..0xFF are letters and signs, never
    // control bytes.
    const auto b = static_cast<unsigned char>(ch);
    if (pendingBlanks_) {
      pendingBlanks_ = false;
      Blanks(b);
    } else if (deviceCoding) {
      DeviceByte(b);
    } else {
      TextByte(b);
    }
    if (source_ == Source::kReceivedText && line_.size() > kReceivedMax) EmitLine();
  }
}

// The count byte after 0x08: count - 32 blanks; none for 1..32, one for 0
// and from 0x80 on.
void PrintoutLinesClass::Blanks(unsigned char count) {
  int n = (count == 0 || count >= 0x80) ? 1 : count - 32;
  for (; n > 0; --n) Append(' ');
  lineEmitted_ = false;
}

void PrintoutLinesClass::DeviceByte(unsigned char b) {
  if (b == kSeparatorLine) {
    // The separator is a line of its own even right after a line end.
    line_.assign(40, '-');
    lineEmitted_ = false;
    LineEnd();
  } else if (b == kBlankRun) {
    pendingBlanks_ = true;
  } else if (b == '\r') {
    LineEnd();
  } else if (b >= 0x0E && b <= 0x1F) {
    const int row = polish::RowOf(b, polish::kDevice);
    if (row >= 0) Append(static_cast<char>(polish::kLetterTable[row][polish::kCp1250]));
    lineEmitted_ = false;
  } else if (b >= 0x20) {
    // 0x80..0xFE do not occur in the device's print text; shown as they come.
    Append(static_cast<char>(b));
    lineEmitted_ = false;
  }
}

void PrintoutLinesClass::TextByte(unsigned char b) {
  const bool received = source_ == Source::kReceivedText;
  const bool database = source_ == Source::kPrinterDatabase;
  switch (b) {
    case kDoubleOn:
      doubleWidth_ = true;
      for (char c : kDoubleIndent) Append(c);
      escape_ = lineEmitted_ = false;
      break;
    case kDoubleOff:
      doubleWidth_ = false;
      escape_ = lineEmitted_ = false;
      break;
    case kEsc:
      escape_ = true;
      break;
    case 'X':
      lineEmitted_ = false;
      if (escape_) {
        Append('P');
        Append('L');
      } else {
        Append('X');
      }
      break;
    case kSeparator:
      Append('-');
      escape_ = lineEmitted_ = false;
      break;
    case '\t':
      if (database) {
        if (line_.size() < kDatabaseColumn) {
          while (line_.size() < kDatabaseColumn) Append(' ');
        } else {
          if (LastIsDigit()) Append('%');
          Append(' ');
        }
      } else if (received) {
        escape_ = false;
      }
      break;
    case '\r':
      if (received) {
        LineEnd();
      } else if (database) {
        if (LastIsDigit()) Append('%');
        escape_ = false;
        LineEnd();
      } else {
        escape_ = false;  // dropped: LF ends the line
      }
      break;
    case '\n':
      if (received) break;  // CR ends a received line
      escape_ = false;
      LineEnd();
      break;
    default:
      if (b < 0x20) {
        escape_ = false;
      } else {
        Append(static_cast<char>(b));
        escape_ = lineEmitted_ = false;
      }
      break;
  }
}

void PrintoutLinesClass::EndOfRead() {
  if (source_ != Source::kReceivedText && line_.size() > kPendingMax) EmitLine();
}

void PrintoutLinesClass::Finish() {
  if (line_.find_first_not_of(' ') != std::string::npos) EmitLine();
  line_.clear();
}
