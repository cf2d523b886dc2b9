#include "jobs/Printoutlines.h"

namespace {
constexpr unsigned char kDoubleOn = 0x0E;
constexpr unsigned char kDoubleOff = 0x14;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kSeparator = 0xC4;
constexpr std::size_t kDatabaseColumn = 41;
const std::string kDoubleIndent(10, ' ');
}  // namespace

PrintoutLinesClass::PrintoutLinesClass(Emit emit, bool databaseMode)
    : emit_(std::move(emit)), database_(databaseMode) {
  line_.reserve(kLineMax);
}

bool PrintoutLinesClass::LastIsDigit() const {
  return !line_.empty() && line_.back() >= '0' && line_.back() <= '9';
}

void PrintoutLinesClass::Append(char c) {
  line_.push_back(c);
  if (line_.size() >= kLineMax) EmitLine();
}

void PrintoutLinesClass::EmitLine() {
  emit_(line_);
  line_.clear();
  if (doubleWidth_) line_ = kDoubleIndent;
}

void PrintoutLinesClass::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    // Bytes are taken unsigned: 0x80..0xFF are letters and signs, never
    // control bytes.
    const auto b = static_cast<unsigned char>(ch);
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
        if (database_) {
          if (line_.size() < kDatabaseColumn) {
            while (line_.size() < kDatabaseColumn) Append(' ');
          } else {
            if (LastIsDigit()) Append('%');
            Append(' ');
          }
        }
        break;
      case '\r':
        if (!database_) {
          escape_ = false;  // dropped: LF ends the line
          break;
        }
        if (LastIsDigit()) Append('%');
        [[fallthrough]];
      case '\n':
        escape_ = false;
        if (!lineEmitted_) EmitLine();
        lineEmitted_ = true;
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
}

void PrintoutLinesClass::EndOfRead() {
  if (line_.size() > kPendingMax) EmitLine();
}

void PrintoutLinesClass::Finish() {
  if (line_.find_first_not_of(' ') != std::string::npos) EmitLine();
  line_.clear();
}
