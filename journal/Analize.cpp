// AnalizeClass: the object, its line sources, the record table and the
// parsers of one printed daily report.
#include "journal/Analize.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "device/Charbuf.h"
#include "journal/Analizekeys.h"
#include "journal/Journaltext.h"
#include "platform/UiBridge.h"

namespace {

using namespace analizekeys;

constexpr const char kClosingKey[] =
    "ZAMKNI\xCA"
    "CIA";                                                  // ZAMKNIĘCIA
constexpr const char kCopyClosed[] = "Kopia zamkni\xEAta";  // Kopia zamknięta

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Saturates instead of wrapping: a number beyond the 32-bit range becomes the nearest limit.
std::int32_t ToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Negative values become 0 and values above 65535 become 65535, so a misread date field cannot
// wrap.
std::uint16_t ToU16(std::int64_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF));
}

// Reads the number at the front of the line as printed: an amount "1 234,56"
// in hundredths, a count "12" as it stands. The number and the byte after it
// are erased.
std::int64_t TakeNumber(iBuffer& line) {
  const std::string_view v = line.View();
  std::int64_t value = 0;
  // ReadAmount returns how many characters it took. 0 means no amount form was found, and NextInt
  // reads a plain integer instead.
  const std::size_t n = journal::ReadAmount(v, &value);
  if (n == 0) return line.NextInt();
  // The value is divided by 100 unless a comma stands three from the number's end. For example, "1
  // 234,56" returns 123456, while a bare count returns as printed.
  const bool hundredths = n >= 3 && v[n - 3] == ',';
  // The +1 also drops the separator after the number, so the next read starts at the following
  // field.
  line.Erase(0, static_cast<int>(n) + 1);
  return hundredths ? value : value / 100;
}

}  // namespace

AnalizeClass& GlobalAnalize() {
  // One shared instance for the whole program, made on first use.
  static AnalizeClass analize;
  return analize;
}

AnalizeClass::AnalizeClass()
    : records_(std::make_unique<std::array<DailyReportRecord, kMaxRecords>>()), job_(&ownJob_) {
  std::memset(records_->data(), 0, sizeof(DailyReportRecord) * kMaxRecords);
  std::memset(&current_, 0, sizeof current_);
}

AnalizeClass::~AnalizeClass() { CloseFile(); }

void AnalizeClass::SetSource(journal::ReportList* list, CharBufClass* store,
                             journal::ReportJob* job, journal::ReportRowSink* sink) {
  std::memset(records_->data(), 0, sizeof(DailyReportRecord) * kMaxRecords);
  list_ = list;
  store_ = store;
  job_ = job != nullptr ? job : &ownJob_;
  sink_ = sink;
  // A CharBufClass store takes precedence over the list when both are given. The line count is
  // fixed here, so lines added to the source later are not read.
  lineCount_ = store != nullptr ? store->Count() : (list != nullptr ? list->Count() : 0);
  lineIndex_ = 0;
  workLine_.Clear();
  if (sink_ != nullptr) sink_->UseCp1250();
}

std::string AnalizeClass::SourceLine(int i) const {
  // Out-of-range indices read as an empty line, which NextLine skips like a blank one.
  if (i < 0 || i >= lineCount_) return {};
  if (store_ != nullptr) return store_->Line(i);
  if (list_ != nullptr && i < list_->Count()) return list_->Line(i);
  return {};
}

// ---- Line and field readers -----------------------------------------------------

void AnalizeClass::NextLine() {
  static const char kDashes[] = "------------------------------";
  workLine_.Clear();
  while (lineIndex_ < lineCount_) {
    const std::string line = SourceLine(lineIndex_++);
    // Blank and dashed separator lines are passed over, so workLine_ is left empty only when the
    // source is used up.
    if (line.empty() || line.find(kDashes) != std::string::npos) continue;
    workLine_.Append(std::string_view(line));
    return;
  }
}

void AnalizeClass::TrimRight() {
  int n = workLine_.Length();
  while (n > 0 && workLine_.CharAt(n - 1) == ' ') --n;
  workLine_.Erase(n, workLine_.Length() - n);
}

void AnalizeClass::TrimLeft() {
  int n = 0;
  while (n < workLine_.Length() && workLine_.CharAt(n) == ' ') ++n;
  workLine_.Erase(0, n);
}

bool AnalizeClass::AmountAfter(const char* key, std::int64_t* out) {
  if (key != nullptr && key[0] != 0) {
    const int at = workLine_.Find(key);
    if (at < 0) return false;
    const int end = at + static_cast<int>(std::strlen(key));
    // "PTU A" is no match for "PTU AFV".
    if (iBuffer::IsPolishLetter(workLine_.CharAt(end), 1)) return false;
    // Erases up to the key's end so the number sits at the front. With an empty key, the amount is
    // read from the line's front as it stands.
    workLine_.Erase(0, end);
  }
  *out = TakeNumber(workLine_);
  return true;
}

bool AnalizeClass::AmountLine(std::int64_t* out, const char* key) {
  // The line advances only on success. On failure the same line stays, so the next key can be
  // tried on it.
  if (!AmountAfter(key, out)) return false;
  NextLine();
  return true;
}

bool AnalizeClass::TextAfter(char* out, int size, const char* key) {
  if (key != nullptr && key[0] != 0) {
    const int at = workLine_.Find(key);
    if (at < 0) return false;
    workLine_.Erase(0, at + static_cast<int>(std::strlen(key)));
  }
  TrimRight();
  TrimLeft();
  std::memset(out, 0, static_cast<std::size_t>(size));
  // Copies at most size - 1 bytes and stops at an embedded NUL, so out always ends in a NUL after
  // the memset.
  const int n = std::min(size - 1, workLine_.LengthToNul());
  if (n > 0) std::memcpy(out, workLine_.Data(), static_cast<std::size_t>(n));
  // Advances after every match, even when the text found was empty.
  NextLine();
  return true;
}

bool AnalizeClass::ReadDate(std::uint16_t* dateTime) {
  const std::int64_t year = workLine_.NextInt();
  const std::int64_t month = workLine_.NextInt();
  const std::int64_t day = workLine_.NextInt();
  dateTime[0] = ToU16(year);
  dateTime[1] = ToU16(month);
  dateTime[2] = ToU16(day);
  workLine_.Erase(0, 4);
  // The fields are stored even when invalid; only the result tells the caller. The day is not
  // checked against the month's length.
  return day > 0 && year > 0 && month >= 1 && month <= 12;
}

void AnalizeClass::ReadHourMinute(std::uint16_t* dateTime) {
  // Fills only slots 3 and 4, after ReadDate has filled slots 0 to 2.
  dateTime[3] = ToU16(workLine_.NextInt());
  dateTime[4] = ToU16(workLine_.NextInt());
}

bool AnalizeClass::ReadPrintNumber() {
  current_.printoutNumber = ToInt32(workLine_.NextInt());
  NextLine();
  return current_.printoutNumber > 0;
}

bool AnalizeClass::ParseReportNumber() {
  // Takes the number after "Nr" when the line has one, else the first integer on the line.
  const std::int64_t n = Has("Nr") ? workLine_.IntAfter("Nr") : workLine_.NextInt();
  current_.reportNumber = ToInt32(n);
  if (current_.reportNumber <= 0) return false;
  NextLine();
  return true;
}

bool AnalizeClass::IsSignatureLine() const {
  // A signature line is one whose first 40 characters are all hex digits. Longer lines still
  // count.
  if (workLine_.Length() < 40) return false;
  for (int i = 0; i < 40; ++i)
    if (!IsHexDigit(workLine_.CharAt(i))) return false;
  return true;
}

bool AnalizeClass::ReadHeader() {
  int& count = current_.headerLineCount;
  // Collects lines until one holds "NIP", which stays in workLine_ for the caller to read.
  while (!Has("NIP")) {
    if (IsSignatureLine()) {
      // A previous document ended here: its lines are no header.
      count = 0;
      std::memset(current_.headerLines, 0, sizeof current_.headerLines);
      NextLine();
      continue;
    }
    if (workLine_.Empty()) {
      NextLine();
      // A second empty read means the source has ended, since NextLine leaves the line empty only
      // at the end.
      if (workLine_.Empty()) return false;
      continue;
    }
    // More than 15 header lines before NIP fails the report rather than writing past headerLines.
    if (count >= 15) return false;
    // Each header line is stored trimmed and cut to 49 characters, and the next line is read.
    TextAfter(current_.headerLines[count++], 50, "");
  }
  // A NIP line with no header line above it fails.
  return count > 0;
}

bool AnalizeClass::HoldsRateLine() const {
  char key[] = "PTU A";
  for (char l = 'A'; l <= 'G'; ++l) {
    // Index 4 is the letter, changed in place from "PTU A" through "PTU G".
    key[4] = l;
    if (Has(key)) return true;
  }
  return false;
}

bool AnalizeClass::ParseRates() {
  bool any = false;
  for (int l = 0; l < 7; ++l) {
    const char key[3] = {static_cast<char>('A' + l), ' ', 0};
    const int at = workLine_.Find(key);
    // A letter missing from the current line is marked absent, and the same line is kept for the
    // next letter. Each found letter consumes one line.
    if (at < 0) {
      current_.rates[l] = kRateAbsent;
      continue;
    }
    // An exempt marker anywhere on the line marks the letter exempt instead of reading a rate.
    if (Has("SP. ZW. PTU")) {
      current_.rates[l] = kRateExempt;
    } else {
      // "23,00 %" is 2300, "5,50 %" 550, "8 %" 800.
      workLine_.Erase(0, at + 2);
      std::int64_t rate = 0;
      journal::ReadAmount(workLine_.View(), &rate);
      current_.rates[l] = rate;
    }
    any = true;
    NextLine();
    // Running out of source in the middle of the table fails the parse.
    if (workLine_.Empty()) return false;
  }
  return any;
}

bool AnalizeClass::ParseRateTable(std::int64_t* amounts, const char* endKey) {
  // The keys in the order they are tried, each with one or two blanks before
  // the letter: per-rate amounts, invoice amounts, exempt sums by letter.
  enum Kind { kRate, kInvoiceRate, kExempt, kExemptFv };
  struct Key {
    const char* one;
    const char* two;
    int firstLetter;
    Kind kind;
  };
  static const Key kKeys[] = {
      {"PTU %c", "PTU  %c", 0, kRate},
      {"PTU %cFV", "PTU  %cFV", 0, kInvoiceRate},
      {"ZWOLN. %c", "ZWOLN.  %c", 0, kExempt},
      {"ZWOLN. %cFV", "ZWOLN.  %cFV", 3, kExemptFv},
  };
  bool consumedAny = false;
  bool consumed = true;
  // Reads one line at a time until the end key appears or a line matches no key. Each matched line
  // gives exactly one amount: the first key kind in table order, at its lowest matching letter.
  while (consumed && !Has(endKey)) {
    consumed = false;
    // Tested on the whole line before any key match erases part of it.
    const bool exempt = Has("ZWOLN");
    for (const Key& k : kKeys) {
      for (int l = k.firstLetter; l < 7 && !consumed; ++l) {
        char key[16];
        std::int64_t v = 0;
        // Each key is tried with one blank before the letter, then with two, so either spacing
        // matches.
        std::snprintf(key, sizeof key, k.one, 'A' + l);
        bool hit = AmountAfter(key, &v);
        if (!hit) {
          std::snprintf(key, sizeof key, k.two, 'A' + l);
          hit = AmountAfter(key, &v);
        }
        if (!hit) continue;
        consumed = true;
        switch (k.kind) {
          case kRate:
          case kInvoiceRate: {
            // An exempt line goes to the exempt sum of its kind.
            const bool fv = k.kind == kInvoiceRate;
            // Invoice amounts sit kFvOffset slots after the per-rate amount for the same letter.
            std::int64_t& slot = amounts[(fv ? kFvOffset : 0) + l];
            if (exempt) {
              // Exempt amounts are added, not assigned, so several exempt rate lines sum up. The
              // rate slot itself is zeroed.
              amounts[fv ? kExemptFvSlot : kExemptSlot] += v;
              slot = 0;
            } else {
              slot = v;
            }
            // Any invoice amount marks both this report and the whole analysis as having invoices.
            if (fv) current_.invoices = invoicesPresent_ = 1;
            break;
          }
          case kExempt:
            amounts[kExemptSlot] = v;
            break;
          case kExemptFv:
            amounts[kExemptFvSlot] = v;
            break;
        }
      }
    }
    if (consumed) {
      NextLine();
      consumedAny = true;
    }
  }
  // False when the first line already held the end key or matched nothing.
  return consumedAny;
}

void AnalizeClass::ReadRamReset() {
  const int at = workLine_.Find("ZEROWANIE RAM");
  workLine_.Erase(0, at + 14);
  // ramResetTotal_ counts every reset, but only the first kMaxRamResets are stored. Past that cap,
  // the entry's two lines are skipped unread.
  ++ramResetTotal_;
  if (ramResetCount_ >= kMaxRamResets) {
    NextLine();
    NextLine();
    return;
  }
  RamResetEntry& e = ramResets_[static_cast<std::size_t>(ramResetCount_++)];
  e = RamResetEntry{};
  e.marked = Has("*") ? 1 : 0;
  const int w = workLine_.Find("W");
  const int z = workLine_.Find("Z");
  // W is tested before Z, so a line holding both is taken as W. A line holding neither is also
  // recorded as W.
  if (w >= 0) {
    e.kind = 'W';
    workLine_.Erase(0, w + 1);
  } else if (z >= 0) {
    e.kind = 'Z';
    workLine_.Erase(0, z + 1);
  } else {
    e.kind = 'W';
  }
  const int d = workLine_.Find("DATA:");
  if (d >= 0) workLine_.Erase(0, d + 5);
  ReadDate(e.dateTime);
  NextLine();
  std::int64_t number = 0;
  if (AmountAfter("Nr", &number)) e.number = number;
  workLine_.Erase(0, 10);
  ReadHourMinute(e.dateTime);
  NextLine();
  // Ties the reset to the report being parsed; ParseReportNumber has set that number before the
  // counter lines are read.
  e.reportNumber = current_.reportNumber;
}

void AnalizeClass::ReadCopyOpening() {
  const int at = workLine_.Find("OTWARCIE KOPII");
  if (at < 0) return;
  current_.copyOpened = 1;
  std::memset(current_.copyOpeningText, 0, sizeof current_.copyOpeningText);
  const std::string_view rest = workLine_.View().substr(static_cast<std::size_t>(at));
  // The copy-opening text is kept from its key to the line's end, cut to leave room for the NUL.
  const std::size_t n = std::min(rest.size(), sizeof current_.copyOpeningText - 1);
  std::memcpy(current_.copyOpeningText, rest.data(), n);
  const int nr = workLine_.Find("NR:");
  if (nr >= 0) {
    const std::string_view line = workLine_.View();
    // The number starts four characters after "NR:", which passes the colon and one more
    // character. A line ending before that gives an empty number.
    const std::size_t from = static_cast<std::size_t>(nr) + 4;
    job_->copyNumber = from < line.size() ? std::string(line.substr(from)) : std::string();
  }
  NextLine();
}

bool AnalizeClass::RewindToNextHeader() {
  const int start = lineIndex_;
  const char* first = current_.headerLineCount > 0 ? current_.headerLines[0] : "";
  while (true) {
    if (workLine_.Empty() && AtEnd()) return true;
    // Stops at this report's first header line seen again, which marks the next report; that
    // header is then read from workLine_.
    if (first[0] != 0 && Has(first)) return true;
    const int nip = workLine_.Find("NIP");
    const int report = workLine_.Find("RAPORT");
    // A match at position 0 is not taken as a new document; only NIP or RAPORT further into the
    // line counts.
    if (nip > 0 || report > 0) {
      // The next document began without its first header line: go back to
      // the blank line above its header.
      lineIndex_ -= report > 0 ? 3 : 2;
      // For a list source, the position is only clamped rather than scanned back. atNextDocument_
      // tells SkipBrokenReport to leave it there, and false is returned.
      if (store_ == nullptr) {
        lineIndex_ = std::max(lineIndex_, 0);
        workLine_.Clear();
        atNextDocument_ = true;
        return false;
      }
      const int floor = std::max(start - 2, 0);
      while (lineIndex_ > floor && !SourceLine(lineIndex_).empty()) --lineIndex_;
      lineIndex_ = std::max(lineIndex_, 0);
      workLine_.Clear();
      return true;
    }
    NextLine();
  }
}

void AnalizeClass::SkipBrokenReport() {
  // Nothing to skip when the failed parse already stopped at the next document.
  if (atNextDocument_) return;
  const char* first = current_.headerLineCount > 0 ? current_.headerLines[0] : "";
  while (!(workLine_.Empty() && AtEnd())) {
    if (IsSignatureLine()) {
      NextLine();  // the signature
      NextLine();  // and the line under it, the report's last
      return;
    }
    if (first[0] != 0 && Has(first)) return;
    NextLine();
  }
}

bool AnalizeClass::ParseDailyReport() {
  // Each parse starts from a zeroed record. lastDailyReportKind in the job is not cleared, so a
  // report with no title keeps the previous kind.
  std::memset(&current_, 0, sizeof current_);
  atNextDocument_ = false;
  if (!ReadHeader()) return false;
  TextAfter(current_.nipLine, 50, "");
  if (!ReadDate(current_.dateTime)) return false;
  if (!ReadPrintNumber()) return false;
  ReadCopyOpening();
  // The title comes in two forms: one line, or a short "FISKALNY" line followed by "RAPORT
  // DOBOWY". The kind recorded here picks dailyReportTitle at the end.
  if (Has("RAPORT FISKALNY DOBOWY")) {
    job_->lastDailyReportKind = 1;
    NextLine();
  } else if (workLine_.Length() < 18 && Has("FISKALNY")) {
    NextLine();
    if (Has("RAPORT DOBOWY")) {
      job_->lastDailyReportKind = 2;
      NextLine();
    }
  }
  // Read again because the copy opening may stand before or after the title.
  ReadCopyOpening();
  // The date and "Nr" line stands before or after the VAT rates.
  const char c = workLine_.CharAt(0);
  if (c >= '0' && c <= '9' && Has("Nr")) {
    if (!ReadDate(current_.dateTime)) return false;
    if (!ParseReportNumber()) return false;
    // A heading line ("STAWKI PTU:") may stand above the rates.
    for (int n = 0; n < 2 && !HoldsRateLine() && !(workLine_.Empty() && AtEnd()); ++n) NextLine();
    if (!ParseRates()) return false;
  } else {
    if (!ParseRates()) return false;
    if (!ReadDate(current_.dateTime)) return false;
    if (!ParseReportNumber()) return false;
  }
  if (!ParseRateTable(current_.sales, "KWOTA")) return false;
  // An empty tax table is accepted only when the current line already holds the short total-tax
  // key.
  if (!ParseRateTable(current_.tax, kTotalPrefix) && !Has(kTotalTaxShort)) return false;
  if (!AmountLine(&current_.totalTax, kTotalTax)) return false;
  if (!AmountLine(&current_.totalDue, kTotalDue)) return false;
  // Counters up to the running totals; any other line is passed.
  while (!Has("PTU A")) {
    if (workLine_.Empty() && AtEnd()) return false;
    bool read = false;
    if (Has("BAZIE TOWAROWEJ")) {
      read = AmountLine(&current_.goodsBaseChanges, "BAZIE TOWAROWEJ");
    } else if (Has("ANULOWANE PARAGONY")) {
      read = AmountLine(&current_.cancelledReceipts, "ANULOWANE PARAGONY");
      // The line after the cancelled-receipt count is read as their amount.
      if (read) AmountLine(&current_.cancelledAmount, "");
    } else if (Has(kReceipts)) {
      read = AmountLine(&current_.receipts, kReceipts);
    } else if (Has(kInvoices)) {
      read = AmountLine(&current_.invoiceCount, kInvoices);
      if (read) {
        current_.invoices = 1;
        invoicesPresent_ = 1;
      }
    } else if (Has("ZEROWANIE RAM")) {
      ReadRamReset();
      read = true;
    }
    // Only lines no reader consumed are skipped here, since each reader advances on success.
    if (!read) NextLine();
  }
  ParseRateTable(current_.running, kRunningEnd);
  if (!AmountLine(&current_.runningDue, kRunningDue)) return false;
  if (!TextAfter(current_.currency, sizeof current_.currency, "WALUTA EWIDENCYJNA")) return false;
  if (!AmountLine(&current_.positions, kPositions)) return false;
  // Only the line's last six characters remain, and the hour and minute are read from them.
  if (workLine_.Length() > 6) workLine_.Erase(0, workLine_.Length() - 6);
  ReadHourMinute(current_.dateTime);
  // The signature follows within 20 lines, unless the next document begins.
  for (int n = 0; !IsSignatureLine(); ++n) {
    if (n >= 20 || (workLine_.Empty() && AtEnd())) return false;
    if (!workLine_.Empty()) {
      const int h = current_.headerLineCount;
      // Seeing this report's first or second header line again means another document began before
      // any signature. The parse fails with atNextDocument_ set, so the skip leaves the line in
      // place.
      if ((h > 0 && current_.headerLines[0][0] != 0 && Has(current_.headerLines[0])) ||
          (h > 1 && current_.headerLines[1][0] != 0 && Has(current_.headerLines[1]))) {
        atNextDocument_ = true;
        return false;
      }
    }
    NextLine();
  }
  TextAfter(current_.signature, 50, "");
  TextAfter(current_.lineAfterSignature, 50, "");
  current_.verificationState = 0;
  job_->dailyReportTitle =
      job_->lastDailyReportKind > 1 ? "RAPORT DOBOWY" : "RAPORT FISKALNY DOBOWY";
  // Success also depends on finding where the next document starts. With a list source, a header
  // that lacks its first line makes this return false.
  return RewindToNextHeader();
}

DailyReportRecord* AnalizeClass::FindRecord(int reportNumber) {
  for (int i = 0; i < recordCount_; ++i)
    if ((*records_)[static_cast<std::size_t>(i)].reportNumber == reportNumber)
      return &(*records_)[static_cast<std::size_t>(i)];
  return nullptr;
}

int AnalizeClass::AddRecord(const DailyReportRecord& record) {
  // Returns 0 when added, 3 when a duplicate is kept, and 4 when a duplicate replaces the stored
  // record. When the table is full, the file is closed and minus the report number is returned.
  if (DailyReportRecord* old = FindRecord(record.reportNumber)) {
    bool replace;
    // Both branches reduce to one rule: a duplicate replaces the stored record only with a larger,
    // non-zero total tax. For example, stored 500 and new 700 replaces, while new 0 or 500 keeps
    // the old.
    if (record.printoutNumber != old->printoutNumber)
      replace = record.totalTax != 0 && record.totalTax > old->totalTax;
    else
      replace = !(record.totalTax == old->totalTax || old->totalTax > record.totalTax ||
                  record.totalTax == 0);
    if (!replace) return 3;
    *old = record;
    return 4;
  }
  if (recordCount_ >= kMaxRecords) {
    CloseFile();
    return -record.reportNumber;
  }
  (*records_)[static_cast<std::size_t>(recordCount_++)] = record;
  return 0;
}

const char* AnalizeClass::FormatDate(const std::uint16_t* dateTime) {
  // Both formatters write into one buffer, so the pointer from one call is overwritten by the
  // next.
  std::snprintf(dateText_, sizeof dateText_, "%04d-%02d-%02d", dateTime[0], dateTime[1],
                dateTime[2]);
  return dateText_;
}

const char* AnalizeClass::FormatTime(const std::uint16_t* dateTime) {
  std::snprintf(dateText_, sizeof dateText_, "%02d:%02d", dateTime[3], dateTime[4]);
  return dateText_;
}

void AnalizeClass::StoreMessage(int reportNumber, int printoutNumber, const char16_t* text) {
  // Messages past kMaxMessages are dropped, and each text is cut to 49 units.
  if (messageCount_ >= kMaxMessages) return;
  LoadMessage& m = messages_[static_cast<std::size_t>(messageCount_++)];
  m = LoadMessage{};
  m.reportNumber = reportNumber;
  m.printoutNumber = printoutNumber;
  for (std::size_t i = 0; i < 49 && text[i] != 0; ++i) m.text[i] = text[i];
}

std::u16string AnalizeClass::FormatLoadMessages() const {
  std::u16string out;
  const auto number = [&out](int v) {
    // Digits are ASCII, so widening each char gives the UTF-16 text.
    const std::string s = std::to_string(v);
    out.append(s.begin(), s.end());
  };
  for (int i = 0; i < messageCount_; ++i) {
    const LoadMessage& m = messages_[static_cast<std::size_t>(i)];
    out += m.text;
    // One line per message. For example, report 12 with printout 345 gives the text followed by "
    // RD:12 Numer:345".
    out += u" RD:";
    number(m.reportNumber);
    out += u" Numer:";
    number(m.printoutNumber);
    out += u"\n";
  }
  return out;
}

void AnalizeClass::ReadCopyClosing() {
  if (store_ == nullptr || store_->RawTextFlag() == 0) return;
  // The flag is cleared before the search, so the raw text is examined once per raise even when no
  // closing key is found.
  store_->SetRawTextFlag(0);
  iBuffer text;
  text.Append(store_->RawText().View());
  const int at = text.Find(kClosingKey);
  if (at < 0) return;
  if (job_->owner != nullptr) job_->owner->SetText("EFiskalny", kCopyClosed);
  // Skips the closing key plus one more character, which is where the date begins.
  text.Erase(0, at + 11);
  std::int64_t year = text.NextInt();
  // The printout gives the year in two digits; a four-digit year stands.
  if (year < 100) year += 2000;
  auto& when = job_->closingDateTime;
  when[0] = ToU16(year);
  when[1] = ToU16(text.NextInt());
  when[2] = ToU16(text.NextInt());
  // Year, month, day, hour and minute are read in that order as the next integers.
  when[3] = ToU16(text.NextInt());
  when[4] = ToU16(text.NextInt());
  job_->closingSignature.clear();
  const std::string_view rest = text.View();
  // The signature is printed in upper-case hexadecimal: it may begin with a
  // letter A-F.
  const std::size_t digit = rest.find_first_of("0123456789ABCDEF");
  // Takes up to 40 characters from the first hex character; a shorter rest gives a shorter
  // signature.
  if (digit != std::string_view::npos) job_->closingSignature = std::string(rest.substr(digit, 40));
}
