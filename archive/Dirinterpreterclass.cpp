/*
 * Parses the module's directory listing one line at a time. ParseEntry cuts an entry line into
 * name, kind character, ten-character date, two number columns and the closing "OK". It does this
 * through the line_ pointer that it shares with the trimming helpers. ParseSummary takes one
 * capacity figure chosen by its label. The free functions check module file names and listing
 * dates, and delete a line from a list.
 */
#include "archive/Dirinterpreterclass.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "device/Helpers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An optional sign and at least one decimal digit, nothing else.
bool IsDecimalInteger(std::string_view s) {
  // The sign is dropped before the digit check, so a lone "-" leaves nothing and is rejected.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// Keeps the low 32 bits as a two's-complement value, so 4294967295 becomes -1.
std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

void DirInterpreterClass::TrimLeadingSpaces() {
  if (line_ == nullptr) return;
  const auto first = line_->find_first_not_of(' ');
  // A line of blanks only is emptied entirely.
  line_->erase(0, first == std::string::npos ? line_->size() : first);
}

void DirInterpreterClass::RemoveSpaces() {
  if (line_ == nullptr) return;
  line_->erase(std::remove(line_->begin(), line_->end(), ' '), line_->end());
}

void DirInterpreterClass::JoinDigitGroups() {
  if (line_ == nullptr) return;
  std::string& s = *line_;
  // After an erase the digit moved to i+1 is compared on the next pass, so "1 2 3" becomes "12 3"
  // and then "123".
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (IsDigit(s[i]) && s[i + 1] == ' ' && IsDigit(s[i + 2])) s.erase(i + 1, 1);
  }
}

void DirInterpreterClass::ParseEntry(std::string& line) {
  // Cleared first, so every early return leaves the entry invalid.
  valid = false;
  // Set before the helpers run, since they edit the line through this pointer.
  line_ = &line;
  if (line.size() < kMinEntryLength) return;
  // Runs before the line is split on blanks, so "1 234" stays one number column.
  JoinDigitGroups();
  TrimLeadingSpaces();

  auto blank = line.find(' ');
  if (blank == std::string::npos) return;
  name = line.substr(0, blank);
  // In strict mode a name whose four characters after the first are not an integer ends the parse
  // before fileNumber changes.
  if (strictNumbers_ && (name.size() < 5 || !IsDecimalInteger(std::string_view(name).substr(1, 4))))
    return;
  fileNumber = -1;
  // For "Z0007.ABC1234567890" the four digits give 7; a name whose four characters are not all
  // digits gives -1.
  if (name.size() >= 5 && std::all_of(name.begin() + 1, name.begin() + 5, IsDigit))
    fileNumber = static_cast<std::int32_t>(ParseInt64Lenient(std::string_view(name).substr(1, 4)));
  line.erase(0, blank + 1);
  TrimLeadingSpaces();

  if (line.empty()) return;
  kind = line[0];
  line.erase(0, 1);
  TrimLeadingSpaces();

  // The ten characters are taken unchecked; a shorter rest gives a shorter date.
  date = line.substr(0, 10);
  line.erase(0, std::min<std::size_t>(10, line.size()));
  TrimLeadingSpaces();

  blank = line.find(' ');
  if (blank == std::string::npos) return;
  if (strictNumbers_ && !IsDecimalInteger(std::string_view(line).substr(0, blank))) return;
  firstNumber = firstNumberCopy = Low32(ParseInt64Lenient(std::string_view(line).substr(0, blank)));
  line.erase(0, blank + 1);
  TrimLeadingSpaces();

  blank = line.find(' ');
  if (blank == std::string::npos) return;
  if (strictNumbers_ && !IsDecimalInteger(std::string_view(line).substr(0, blank))) return;
  secondNumber = Low32(ParseInt64Lenient(std::string_view(line).substr(0, blank)));
  line.erase(0, blank + 1);
  TrimLeadingSpaces();

  // "OK" must follow the second number directly, after blanks; only then do okSeen and valid
  // change.
  if (line.starts_with("OK")) {
    okSeen = 1;
    valid = true;
  }
}

bool DirInterpreterClass::ParseSummary(std::string& line) {
  line_ = &line;
  struct Label {
    std::string_view text;
    std::size_t erase;
    std::uint32_t DirInterpreterClass::*field;
  };
  // The fifth label is forty blanks, so a line with none of the text labels but a run of forty
  // blanks sets occupied.
  static const std::string kForty(40, ' ');
  const std::array<Label, 5> labels = {{
      {"FLASH CAPACITY", 15, &DirInterpreterClass::flashCapacity},
      {"INVALID BLOCKS", 15, &DirInterpreterClass::invalidBlocks},
      {"USABLE CAPACITY", 16, &DirInterpreterClass::usableCapacity},
      {"FREE SPACE", 11, &DirInterpreterClass::freeSpace},
      {kForty, 40, &DirInterpreterClass::occupied},
  }};
  // Labels are tried in this order and the first one found wins. Each erase removes the label plus
  // one more character; for example, 15 for the 14-character "FLASH CAPACITY".
  for (const auto& label : labels) {
    const auto at = line.find(label.text);
    if (at == std::string::npos) continue;
    line.erase(at, label.erase);
    RemoveSpaces();
    // What remains of the whole line, with blanks removed, is read as the figure and cut to 32
    // bits.
    this->*label.field = static_cast<std::uint32_t>(ParseInt64Lenient(std::string_view(line)));
    break;
  }
  return true;
}

void RemoveLineAt(DynamicPtrArrayClass<std::string>& lines, int index) { lines.Delete(index); }

bool IsModuleFileName(const std::string& name) {
  // The length is exactly 19: "Z", four digits, ".", then 13 letters or digits.
  if (name.size() != 19 || name[0] != 'Z' || name[5] != '.') return false;
  return std::all_of(name.begin() + 1, name.begin() + 5, IsDigit) &&
         std::all_of(name.begin() + 6, name.end(), IsAlnum);
}

bool IsDirectoryDate(const std::string& date) {
  if (date.size() != 10) return false;
  for (std::size_t i = 0; i < date.size(); ++i) {
    // Positions 4 and 7 must be hyphens and all others digits, as in "2015-03-12".
    const bool hyphen = i == 4 || i == 7;
    if (hyphen ? date[i] != '-' : !IsDigit(date[i])) return false;
  }
  return true;
}
