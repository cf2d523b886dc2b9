/*
 * Simulates an electronic-copy journal module on a serial line. Feed parses the incoming bytes one
 * at a time: ESC commands, numbered jobs, ENQ and CAN. Replies come from a JournalConfig as status
 * and directory text, compressed blocks, printed text in one of three code pages, and document
 * searches. Answer and Queue turn each reply into timed pieces, and Pump writes the pieces that
 * are due. mutex_ guards the parser, the queue and the config. OnReceive and OnIdle change state
 * under the lock, then pump outside it. Held replies, noise, a dropped end byte and one stalled
 * block are configurable disturbances.
 */
#include "tests/sim/JournalModel.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "device/Controlbytes.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "platform/Clock.h"
#include "tests/sim/DlzEncoder.h"

namespace sim {
namespace {

using ctrl::kCan;
using ctrl::kCr;
using ctrl::kEnq;
using ctrl::kEsc;
using ctrl::kSub;

// Ends binary and closing-data replies; text replies end with SUB instead.
constexpr char kEnd = static_cast<char>(0xFF);

// Bytes sent per turn of the harness, so that a CAN is seen between turns.
constexpr std::size_t kTurnBytes = 4096;
// Unpaced replies are still cut into 512-byte pieces, all due at the same time, so one Pump turn
// can stop between them.
constexpr std::size_t kPieceLimit = 512;

// "1048576" -> "1 048 576".
std::string Grouped(std::int64_t value) {
  // Groups digits in threes from the right. For example, -12345 gives "12345" here, a space before
  // index 2, and then "-12 345".
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[static_cast<std::size_t>(i)];
  }
  return value < 0 ? "-" + out : out;
}

// Commands with these letters carry free text up to CR.
bool IsTextLetter(char c) { return c == 'N' || c == 'V' || c == 'T'; }

// Scans the fields from the end: {"5", ""} gives 5, and no non-empty field gives 0.
int LastNumberField(const JobCommand& command) {
  for (auto it = command.fields.rbegin(); it != command.fields.rend(); ++it) {
    if (!it->empty()) return std::atoi(it->c_str());
  }
  return 0;
}

// A missing or non-numeric field reads as 0.
int Field(const JobCommand& command, std::size_t i) {
  return i < command.fields.size() ? std::atoi(command.fields[i].c_str()) : 0;
}

// The documents of a printed text: each starts at ESC 0x0C.
std::vector<std::string_view> Documents(std::string_view printed) {
  // Text before the first ESC 0x0C belongs to no document, and the last document runs to the end
  // of the text.
  std::vector<std::string_view> out;
  const std::string_view start("\x1B\x0C", 2);
  std::size_t at = printed.find(start);
  while (at != std::string_view::npos) {
    std::size_t next = printed.find(start, at + 2);
    out.push_back(printed.substr(at, next == std::string_view::npos ? next : next - at));
    at = next;
  }
  return out;
}

// The rest of the line from `from` (up to CR or LF).
std::string_view LineFrom(std::string_view text, std::size_t from) {
  if (from >= text.size()) return {};
  const std::size_t end = text.find_first_of("\r\n", from);
  return text.substr(from, end == std::string_view::npos ? end : end - from);
}

// The printout number: the number that ends the line after mode mark 1.
int DocumentNumber(std::string_view doc) {
  // Skips one CR or LF right after the mark, then reads the trailing digits of that line: "...
  // 123" gives 123. A line with no trailing digit gives -1.
  const std::size_t mark = doc.find(std::string_view("\x1B\x01", 2));
  if (mark == std::string_view::npos) return -1;
  std::size_t from = mark + 2;
  if (from < doc.size() && (doc[from] == '\r' || doc[from] == '\n')) ++from;
  std::string_view line = LineFrom(doc, from);
  std::size_t digits = line.size();
  while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
  if (digits == line.size()) return -1;
  return std::atoi(std::string(line.substr(digits)).c_str());
}

// The title line: what follows mode mark 0, blanks skipped.
std::string_view Title(std::string_view doc) {
  // The two-argument string_view is needed here because the mark contains a NUL byte.
  const std::size_t mark = doc.find(std::string_view("\x1B\x00", 2));
  if (mark == std::string_view::npos) return {};
  std::size_t from = doc.find_first_not_of(' ', mark + 2);
  return from == std::string_view::npos ? std::string_view() : LineFrom(doc, from);
}

// A sale is a receipt or any document whose title contains FAKTURA.
bool IsReceipt(std::string_view doc) {
  return doc.find("PARAGON FISKALNY") != std::string_view::npos;
}
bool IsSale(std::string_view doc) {
  return IsReceipt(doc) || Title(doc).find("FAKTURA") != std::string_view::npos;
}

// A goods line (it starts with its layout byte) sold in the VAT rate.
bool SoldInRate(std::string_view doc, std::string_view letter) {
  // Every 0x04 or 0x09 byte starts a candidate line. The line matches when it ends in a blank and
  // the rate letter, as in "... 12,30 A".
  if (letter.size() != 1) return false;
  for (std::size_t at = 0; at < doc.size(); ++at) {
    if (doc[at] != '\x04' && doc[at] != '\x09') continue;
    const std::string_view line = LineFrom(doc, at);
    if (line.size() >= 2 && line[line.size() - 2] == ' ' && line.back() == letter[0]) return true;
  }
  return false;
}

}  // namespace

// Table 0 maps each byte that iBuffer::IsPolishLetter accepts to the byte with the same Unicode
// letter in CP1250, and table 1 maps it to CP852. All other bytes map to themselves. The tables
// are built once, on the first call. codePage 0 passes bytes through, 1 or 2 select table 1, and
// any other value selects table 0.
std::string JournalModel::PrintedAnswer(std::string_view printed, int codePage) {
  // Letters of the Mazovia code page and their bytes in the others.
  static const auto tables = [] {
    std::array<std::array<char, 256>, 2> t{};
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      t[0][static_cast<std::size_t>(b)] = c;
      t[1][static_cast<std::size_t>(b)] = c;
      if (b < 0x80 || !iBuffer::IsPolishLetter(c, 2)) continue;
      const char16_t u = MazoviaToUnicode(c);
      t[0][static_cast<std::size_t>(b)] = UnicodeToCp1250(u);
      // If no CP852 byte has the same letter, the original byte stays.
      for (int x = 0x80; x < 256; ++x) {
        if (Cp852ToUnicode(static_cast<char>(x)) == u)
          t[1][static_cast<std::size_t>(b)] = static_cast<char>(x);
      }
    }
    return t;
  }();
  std::string out;
  out.reserve(printed.size() + printed.size() / 16);
  char previous = 0;
  for (char c : printed) {
    // A line ended by LF alone gets its CR; an LF right after a line end
    // (a line feed of the layout) stays as it is.
    if (c == '\n' && previous != '\r' && previous != '\n') out += '\r';
    previous = c;
    if (codePage == 0) {
      out += c;
    } else {
      out += tables[codePage == 1 || codePage == 2 ? 1 : 0][static_cast<unsigned char>(c)];
    }
  }
  return out;
}

// Builds four files numbered 0..3. first runs 1..4 and second runs 1200, 4300, 7400, 10500. The
// texts are 3000..4500 bytes from seeds 1..4, so every run gets the same journal.
JournalConfig SampleJournal() {
  JournalConfig c;
  const char* dates[] = {"2026-11-27", "2026-11-28", "2026-11-29", "2026-11-30"};
  for (int i = 0; i < 4; ++i) {
    JournalFile f;
    f.number = i;
    f.date = dates[i];
    f.first = i + 1;
    f.second = 1200 + 3100 * i;
    f.text = SampleJournalText(3000 + 500 * static_cast<std::size_t>(i),
                               static_cast<std::uint32_t>(i + 1));
    c.files.push_back(f);
  }
  return c;
}

JournalModel::JournalModel(JournalConfig config) : config_(std::move(config)) {}

// A configured string wins. Without one, only generations 2 and 3 answer. Any other generation
// gives an empty reply, and Queue then sends nothing.
std::string JournalModel::IdentificationReply() const {
  if (!config_.identification.empty()) return config_.identification;
  if (config_.generation != 2 && config_.generation != 3) return {};
  return "EJ" + std::to_string(config_.generation) + " V1.05\r";
}

std::string JournalModel::StatusReply() const {
  if (config_.statusReply) return *config_.statusReply;
  // Lines 3, 5, 7 and 9 carry the unique number, the serial number, the
  // version and the date of the last record; the label of the unique number
  // stands on line 2, well within the first 120 bytes.
  std::vector<std::string> lines = {
      "STATUS KOPII ELEKTRONICZNEJ",
      "NUMER_UNIKATOWY",
      config_.uniqueNumber,
      "NUMER SERYJNY",
      config_.serialNumber,
      "WERSJA",
      config_.version,
      "OSTATNI ZAPIS",
      "DATA " + config_.lastRecord,
      "LICZBA PLIKOW " + std::to_string(config_.files.size()),
      "POJEMNOSC " + Grouped(config_.flashCapacity),
      "WOLNE MIEJSCE " + Grouped(config_.freeSpace),
  };
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  while (out.size() < 260) out += "----------------------------------------\r\n";
  out += kSub;
  return out;
}

// The file name and the unique number are joined with no gap, e.g. "Z0003." plus the number. first
// and second are grouped and right-aligned in 10 columns. The 160-byte buffer truncates a longer
// line.
std::string JournalModel::EntryLine(const JournalFile& file, const std::string& uniqueNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "Z%04d.", file.number);
  char line[160];
  std::snprintf(line, sizeof line, "%s%s  %c  %-10s  %10s  %10s  OK", name, uniqueNumber.c_str(),
                file.kind, file.date.c_str(), Grouped(file.first).c_str(),
                Grouped(file.second).c_str());
  return line;
}

std::string JournalModel::DirectoryReply() const {
  if (config_.directoryReply) return *config_.directoryReply;
  std::string out = "KATALOG KOPII ELEKTRONICZNEJ\r\n";
  out += "NUMER_UNIKATOWY " + config_.uniqueNumber + "\r\n";
  out += "PLIK                 T  DATA         NUMER RD     ROZMIAR\r\n";
  if (config_.files.empty()) out += "NO FILES\r\n";
  for (const auto& f : config_.files) out += EntryLine(f, config_.uniqueNumber) + "\r\n";
  // The unsigned difference is clamped: with free space at or above usable capacity the figure is
  // 0. Usable 1000000 and free 400000 print "600 000" after 40 blanks.
  std::uint32_t occupied =
      config_.usableCapacity > config_.freeSpace ? config_.usableCapacity - config_.freeSpace : 0;
  out += "FLASH CAPACITY:  " + Grouped(config_.flashCapacity) + "\r\n";
  out += "INVALID BLOCKS:  " + Grouped(config_.invalidBlocks) + "\r\n";
  out += "USABLE CAPACITY: " + Grouped(config_.usableCapacity) + "\r\n";
  out += "FREE SPACE:      " + Grouped(config_.freeSpace) + "\r\n";
  out += std::string(40, ' ') + Grouped(occupied) + "\r\n";
  out += kSub;
  return out;
}

const JournalFile* JournalModel::FindFile(int number) const {
  for (const auto& f : config_.files) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// An unknown file gives a lone 0xFF. A prepared block is sent as stored. Otherwise the text is
// compressed, and text the encoder rejects leaves an empty block. Either way the reply ends in
// exactly one added 0xFF unless the block already had one.
std::string JournalModel::BlockReply(int number) const {
  const JournalFile* f = FindFile(number);
  if (f == nullptr) return std::string(1, kEnd);
  std::string block = f->block;
  if (block.empty()) {
    try {
      block = DlzEncode(f->text);
    } catch (const std::exception&) {
      block.clear();  // text the module could not have stored: an empty block
    }
  }
  if (block.empty() || block.back() != kEnd) block += kEnd;
  return block;
}

// An unknown file gives a bare SUB.
std::string JournalModel::FileTextReply(int number) const {
  const JournalFile* f = FindFile(number);
  std::string out;
  if (f != nullptr) out = f->printed.empty() ? f->text : f->printed;
  out += kSub;
  return out;
}

// Only files of kind 'C' qualify. The reply is rebuilt from the two non-blank lines that follow
// the line holding the key. The first of them must have at least 17 characters.
std::string JournalModel::ClosingDataReply(int number, int codePage) const {
  const JournalFile* f = FindFile(number);
  if (f == nullptr || f->kind != 'C') return std::string(1, kEnd);
  const std::string& printed = f->printed.empty() ? f->text : f->printed;
  // The title line, then the date and time ("YYYY-MM-DD, hh:mm"), then the
  // signature.
  const std::string key = "DATA I CZAS ZAMKNI";
  std::size_t at = printed.find(key);
  if (at == std::string::npos) return std::string(1, kEnd);
  std::vector<std::string> lines;
  // The loop starts at the end of the key's line. find_first_not_of skips blank line ends, and
  // lines of blanks alone are passed over, until two lines are collected.
  for (std::size_t from = printed.find_first_of("\r\n", at);
       lines.size() < 2 && from < printed.size();) {
    from = printed.find_first_not_of("\r\n", from);
    if (from == std::string::npos) break;
    std::string_view line = LineFrom(printed, from);
    from += line.size();
    const std::size_t text = line.find_first_not_of(' ');
    if (text != std::string_view::npos) lines.emplace_back(line.substr(text));
  }
  if (lines.size() < 2 || lines[0].size() < 17) return std::string(1, kEnd);
  const std::string& when = lines[0];  // "2026-11-04, 21:30"
  // From "YYYY-MM-DD, hh:mm" it keeps characters 2..9 and 12..16, giving "YY-MM-DD hh:mm ". The
  // line is then converted to the code page and closed with 0xFF.
  std::string out =
      "DATA I CZAS ZAMKNI\x90"
      "CIA:" +
      when.substr(2, 8) + " " + when.substr(12, 5) + " " + "\r\n" + lines[1] + "\r\n";
  return PrintedAnswer(out, codePage) + kEnd;
}

// Field 0 equal to 2 limits the search to files numbered field 2 through field 3. Field 1 is the
// document number for L and P. Matching documents are joined whole, in file order.
std::string JournalModel::SearchReply(const JobCommand& command) const {
  const bool inRange = Field(command, 0) == 2;
  const int first = Field(command, 2);
  const int last = Field(command, 3);
  std::string out;
  for (const auto& f : config_.files) {
    if (inRange && (f.number < first || f.number > last)) continue;
    for (std::string_view doc : Documents(f.printed.empty() ? f.text : f.printed)) {
      bool match = false;
      switch (command.letter) {
        case 'L':
          match = DocumentNumber(doc) == Field(command, 1);
          break;
        case 'P':
          match = IsSale(doc) && DocumentNumber(doc) == Field(command, 1);
          break;
        case 'N':
          match = IsReceipt(doc) && doc.find(command.text) != std::string_view::npos;
          break;
        case 'V':
          match = IsSale(doc) && SoldInRate(doc, command.text);
          break;
        case 'T':
          match = Title(doc).find(command.text) != std::string_view::npos;
          break;
        default:
          break;
      }
      if (match) out += doc;
    }
  }
  return out;
}

// A jobAnswer hook that returns a value replaces the built-in reply. An empty result falls through
// to the cases below.
std::string JournalModel::JobReply(const JobCommand& command) const {
  if (config_.jobAnswer) {
    if (auto answer = config_.jobAnswer(command)) return *answer;
  }
  auto printedOf = [](const JournalFile& f) -> const std::string& {
    return f.printed.empty() ? f.text : f.printed;
  };
  switch (command.letter) {
    case 'A': {
      // Printed text, or with prefix 2 the stored journal text.
      std::string out;
      for (const auto& f : config_.files) out += command.prefixA == 2 ? f.text : printedOf(f);
      // With prefix 2 the stored text goes out raw, with no code-page conversion. Neither branch
      // adds a closing byte.
      return command.prefixA == 2 ? out : PrintedAnswer(out, command.prefixB);
    }
    case 'D':
      return DirectoryReply();
    case 'S':
      return StatusReply();
    case 'F': {
      // The file number is the last non-empty field, so "0;0;7F" asks for file 7.
      int n = LastNumberField(command);
      // A reading job asks for a file as printed text (CR after the letter);
      // prefix 2 asks for the stored text, prefix 3 with a title for the
      // closing data; a bare request is the compressed block.
      if (command.crAfterLetter) {
        const JournalFile* f = FindFile(n);
        return (f != nullptr ? PrintedAnswer(printedOf(*f), command.prefixB) : std::string()) +
               kSub;
      }
      if (command.prefixA == 3 && !command.text.empty())
        return ClosingDataReply(n, command.prefixB);
      if (command.prefixA == 2 || command.prefixA == 3) {
        const JournalFile* f = FindFile(n);
        // A configured closing record replaces the text only for kind 'C' files asked with prefix
        // 3.
        if (f != nullptr && command.prefixA == 3 && f->kind == 'C' &&
            !config_.closingRecord.empty())
          return config_.closingRecord + kEnd;
        return (f != nullptr ? f->text : std::string()) + kEnd;
      }
      return BlockReply(n);
    }
    case 'O': {
      // Every file whose daily reports lie in the range.
      const int first = Field(command, 2);
      const int last = Field(command, 3);
      std::string out;
      for (const auto& f : config_.files) {
        if (f.first >= first && f.first <= last) out += printedOf(f);
      }
      return PrintedAnswer(out, command.prefixB) + kSub;
    }
    case 'L':
    case 'P':
    case 'N':
    case 'V':
    case 'T':
      return PrintedAnswer(SearchReply(command), command.prefixB) + kSub;
    default:
      // An unknown letter still gets a SUB, so the program sees a finished answer.
      return std::string(1, kSub);
  }
}

// Starts the generator from noiseSeed on the first use (0 becomes 1). The sequence then continues
// across replies. noiseBytes bytes go after each full `every`-byte chunk but not after the last
// chunk: 10 bytes with every 4 and bytes 2 give 14. The % 255 keeps noise from ever forming 0xFF.
std::string JournalModel::AddNoise(const std::string& reply) {
  if (noise_ == 0) noise_ = config_.noiseSeed == 0 ? 1 : config_.noiseSeed;
  const auto every = static_cast<std::size_t>(config_.noiseEvery);
  std::string out;
  out.reserve(reply.size() + reply.size() / every * static_cast<std::size_t>(config_.noiseBytes) + 8);
  for (std::size_t at = 0; at < reply.size(); at += every) {
    out.append(reply, at, every);
    if (at + every >= reply.size()) break;
    for (int k = 0; k < config_.noiseBytes; ++k) {
      noise_ = noise_ * 1103515245u + 12345u;
      out += static_cast<char>((noise_ >> 16) % 255);  // 0x00..0xFE
    }
  }
  return out;
}

// Takes mutex_ because FinishJob reads these fields under it while the line thread runs.
void JournalModel::SetNoise(int every, int bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.noiseEvery = every;
  config_.noiseBytes = bytes;
}

// Called only from Feed and FinishJob, which run with mutex_ held.
void JournalModel::Note(std::string request) { requests_.push_back(std::move(request)); }

// With holdAt set, only the first holdAt bytes are queued. The rest joins held_, and several
// replies accumulate there until the next ENQ. onHold runs while mutex_ is held.
void JournalModel::Answer(std::string reply, bool inPieces) {
  if (config_.holdAt >= 0 && static_cast<std::size_t>(config_.holdAt) < reply.size()) {
    held_ += reply.substr(static_cast<std::size_t>(config_.holdAt));
    reply.resize(static_cast<std::size_t>(config_.holdAt));
    if (config_.onHold) config_.onHold();
  }
  Queue(std::move(reply), inPieces);
}

// While a stalled tail waits (takesNext, not yet due), any new reply is appended to it, so it
// cannot overtake the stalled bytes. Example: 1000 bytes with pieceBytes 300, pauseMs 50 and
// answerDelayMs 10 give pieces of 300, 300, 300 and 100 due at +10, +60, +110 and +160 ms.
void JournalModel::Queue(std::string reply, bool inPieces) {
  if (reply.empty()) return;
  const std::int64_t now = platform::Clock::MonotonicMs();
  if (!queue_.empty() && queue_.back().takesNext && queue_.back().notBefore > now) {
    queue_.back().bytes += reply;
    return;
  }
  std::int64_t t = now + config_.answerDelayMs;
  const bool paced = inPieces && config_.pieceBytes > 0;
  std::size_t piece = paced ? static_cast<std::size_t>(config_.pieceBytes) : kPieceLimit;
  bool first = true;
  for (std::size_t at = 0; at < reply.size(); at += piece) {
    if (!first && paced) t += config_.pauseMs;
    first = false;
    queue_.push_back({reply.substr(at, piece), t});
  }
}

// Splits the collected digits at semicolons: "1;2;5;9" gives prefixA 1, prefixB 2 and fields {"5",
// "9"}. Empty parts read as 0. The parser state is reset at the end, so the next byte starts in
// kIdle.
void JournalModel::FinishJob() {
  JobCommand c = command_;
  // The collected text is "a;b[;field...]"; the letter and text are set.
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : job_) {
    if (ch == ';') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  parts.push_back(cur);
  c.prefixA = parts.size() > 0 ? std::atoi(parts[0].c_str()) : 0;
  c.prefixB = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
  c.fields.assign(parts.size() > 2 ? parts.begin() + 2 : parts.end(), parts.end());
  jobs_.push_back(c);
  std::string reply = JobReply(c);
  bool inPieces = AllInPieces();
  bool stall = false;
  // Only a bare F request, with no CR, title or prefix 2 or 3, is a compressed block. The block
  // settings apply to it alone.
  if (c.letter == 'F' && !c.crAfterLetter && c.text.empty() && c.prefixA != 2 && c.prefixA != 3) {
    Note("block " + std::to_string(LastNumberField(c)));
    if (config_.dropBlockEnd && !reply.empty() && reply.back() == kEnd) reply.pop_back();
    if (config_.noiseEvery > 0) reply = AddNoise(reply);
    inPieces = inPieces || LastNumberField(c) >= config_.piecesFromBlock;
    // The stall happens at most once per model, because stalled_ stays set. It also needs the
    // reply to be longer than stallAfter.
    stall = LastNumberField(c) == config_.stallBlock && !stalled_ &&
            static_cast<std::size_t>(config_.stallAfter) < reply.size();
  } else {
    Note("job " + c.raw);
  }
  if (stall) {
    stalled_ = true;
    const auto cut = static_cast<std::size_t>(config_.stallAfter);
    Queue(reply.substr(0, cut), false);
    // The rest waits an extra stallMs and is marked takesNext, so later replies queue behind it.
    const std::int64_t restAt = platform::Clock::MonotonicMs() + config_.answerDelayMs + config_.stallMs;
    queue_.push_back({reply.substr(cut), restAt, true});
  } else {
    Answer(std::move(reply), inPieces);
  }
  state_ = State::kIdle;
  job_.clear();
  command_ = {};
}

void JournalModel::Feed(char c) {
  switch (state_) {
    case State::kIdle:
      if (c == kEsc) {
        state_ = State::kEsc;
      } else if (c == kEnq) {
        Note("enq");
        {
          // The rest of a held reply, and right behind it the answer.
          std::string out = std::exchange(held_, {});
          if (config_.answerEnq) out += config_.enqAnswer;
          Queue(std::move(out), AllInPieces());
        }
      } else if (c == kCan) {
        Note("can");
        // CAN drops unsent pieces and held bytes. Bytes already written stay sent.
        queue_.clear();
        held_.clear();
      }
      // DLE, SUB, CR, LF and any other byte outside a request are ignored.
      return;
    case State::kEsc:
      if (c == 'Y') {
        Note("ident");
        Answer(IdentificationReply(), AllInPieces());
        state_ = State::kIdle;
      } else if (c == 'S') {
        Note("status");
        Answer(StatusReply(), AllInPieces());
        state_ = State::kIdle;
      } else if (c == 'D') {
        Note("directory");
        Answer(DirectoryReply(), AllInPieces());
        state_ = State::kIdle;
      } else if (c == 'P') {
        // Bytes are skipped until ESC '\\'.
        state_ = State::kFrame;  // a printer or cash-register frame: not for the module
      } else if (c >= '0' && c <= '9') {
        state_ = State::kJob;
        job_.assign(1, c);
        command_ = {};
        command_.raw = std::string(1, kEsc) + c;
      } else if (c == kEsc) {
        state_ = State::kEsc;
      } else {
        state_ = State::kIdle;
      }
      return;
    case State::kFrame:
      if (c == kEsc) state_ = State::kFrameEsc;
      return;
    case State::kFrameEsc:
      // An ESC inside a frame followed by anything but '\\' or another ESC returns to plain frame
      // bytes.
      state_ = c == '\\' ? State::kIdle : (c == kEsc ? State::kFrameEsc : State::kFrame);
      return;
    case State::kJob:
      command_.raw += c;
      // Prefixes and fields collect as digits and semicolons until the command letter.
      if ((c >= '0' && c <= '9') || c == ';') {
        job_ += c;
        return;
      }
      if (c == kCan) {
        Note("can");
        queue_.clear();
        held_.clear();
        state_ = State::kIdle;
        return;
      }
      if (c >= 'A' && c <= 'Z') {
        command_.letter = c;
        if (IsTextLetter(c)) {
          state_ = State::kJobText;
        } else if (c == 'F') {
          state_ = State::kAfterF;
          afterFSince_ = platform::Clock::MonotonicMs();
        } else {
          FinishJob();
        }
        return;
      }
      // command_ is left as it is here; the next ESC digit clears it.
      state_ = State::kIdle;  // not a command the module knows
      job_.clear();
      return;
    case State::kJobText:
      command_.raw += c;
      if (c == kCr) {
        FinishJob();
      } else {
        command_.text += c;
      }
      return;
    // After F the module waits for CR (printed text), for 'T' right after ';' (a title), or for
    // any other byte. OnIdle also ends the wait after afterFGraceMs.
    case State::kAfterF:
      if (c == kCr) {
        command_.raw += c;
        command_.crAfterLetter = true;
        FinishJob();
      } else if (c == 'T' && !job_.empty() && job_.back() == ';') {
        // ";F" then 'T' and a title: the closing data of a file.
        command_.raw += c;
        state_ = State::kJobText;
      } else {
        FinishJob();
        // FinishJob has reset the parser to kIdle, so the byte is parsed again as the start of
        // something new.
        Feed(c);
      }
      return;
  }
}

// Bytes are parsed under the lock. Pump takes the lock only per piece and calls line.Write outside
// it.
void JournalModel::OnReceive(std::string_view bytes, Line& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (char c : bytes) Feed(c);
  }
  Pump(line);
}

void JournalModel::OnIdle(Line& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kAfterF &&
        platform::Clock::MonotonicMs() - afterFSince_ >= config_.afterFGraceMs) {
      FinishJob();
    }
  }
  Pump(line);
}

// Sends due pieces in order until 4096 bytes have gone; the last piece may pass that. It stops at
// the first piece not yet due, so later pieces never overtake it.
void JournalModel::Pump(Line& line) {
  std::size_t sent = 0;
  while (sent < kTurnBytes) {
    std::string bytes;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty() || queue_.front().notBefore > platform::Clock::MonotonicMs()) return;
      bytes = std::move(queue_.front().bytes);
      queue_.pop_front();
    }
    if (!bytes.empty()) line.Write(bytes);
    sent += bytes.size();
  }
}

std::vector<std::string> JournalModel::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<JobCommand> JournalModel::JobCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

// Held bytes do not count: after a hold the model reads as idle until ENQ releases them.
bool JournalModel::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty() || state_ == State::kAfterF;
}

}  // namespace sim
