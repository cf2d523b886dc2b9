#include "device/Ecrclass.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cwchar>
#include <exception>

#include "device/Frame.h"
#include "platform/Clock.h"

namespace {

constexpr char kFrameEnd[] = "\x1b\\";
// A reply frame is a few hundred bytes; a line that brings far more is
// not answering.
constexpr ReadLimits kFrameLimits{16 * 1024, -1};
// Records of other numbers skipped, or refills made, before an exchange gives up.
constexpr int kMaxReadRounds = 64;
// Hex characters of each command's data record.
constexpr int kStatusLength = 14;
constexpr int kInfoLength = 94;
constexpr int kRatesLength = 28;
constexpr int kClockLength = 14;

std::string_view View(const iBuffer& b) {
  return std::string_view(b.Data(), static_cast<std::size_t>(b.Length()));
}

void AssignView(iBuffer& b, std::string_view bytes) {
  b.Clear();
  b.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal digits at text[pos...]; false when there are none.
bool TakeNumber(std::string_view text, std::size_t& pos, long long& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    if (value < 1000000000LL) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// Leading blanks, one sign, then decimal digits up to the first other
// character; 0 when no digit follows.
long long ParseIntLenient(const wchar_t* text) {
  while (*text == L' ') ++text;
  bool negative = false;
  if (*text == L'-' || *text == L'+') negative = *text++ == L'-';
  long long value = 0;
  while (*text >= L'0' && *text <= L'9') {
    if (value < 100000000000000000LL) value = value * 10 + (*text - L'0');
    ++text;
  }
  return negative ? -value : value;
}

// Digits, signs, exponent marks and one decimal separator ('.' or ','),
// converted without regard to the locale; 0.0 when nothing converts.
double ParseFloatLenient(const wchar_t* text) {
  std::string copy;
  for (; *text != 0 && copy.size() < 199; ++text) {
    const wchar_t c = *text;
    if ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'e' || c == L'E') {
      copy += static_cast<char>(c);
    } else if (c == L'.' || c == L',') {
      copy += '.';
    } else {
      break;
    }
  }
  const char* first = copy.c_str();
  if (!copy.empty() && copy[0] == '+') ++first;
  double value = 0.0;
  const auto r = std::from_chars(first, copy.c_str() + copy.size(), value);
  return r.ec == std::errc() ? value : 0.0;
}

std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E) {
      out += ch;
    } else {
      out += "[x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
      out += ']';
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small routines

int HexCharValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::uint32_t BcdToInt(std::uint32_t value) {
  std::uint32_t result = 0;
  std::uint32_t weight = 1;
  for (int nibble = 0; nibble < 7; ++nibble) {
    result += ((value >> (4 * nibble)) & 0x0F) * weight;
    weight *= 10;
  }
  return result;
}

int HexPairsToBytes(const char* hex, int length, std::uint8_t* out) {
  const int n = length / 2;
  for (int i = 0; i < n; ++i) {
    out[i] =
        static_cast<std::uint8_t>(HexCharValue(hex[2 * i]) * 16 + HexCharValue(hex[2 * i + 1]));
  }
  return n;
}

int WideLength(const wchar_t* text) {
  return text == nullptr ? 0 : static_cast<int>(std::wcslen(text));
}

void ShiftWideLeft(wchar_t* text, int count) {
  const int length = WideLength(text);
  if (count <= 0) return;
  if (count > length) count = length;
  std::memmove(text, text + count, static_cast<std::size_t>(length - count) * sizeof(wchar_t));
  for (int i = length - count; i < length; ++i) text[i] = 0;
}

void TrimLeadingZeros(wchar_t* text) {
  const int length = WideLength(text);
  int zeros = 0;
  while (zeros < length && text[zeros] == L'0') ++zeros;
  if (zeros == 0) return;
  // One zero stays when nothing would remain, or in front of a separator.
  if (zeros == length || text[zeros] == L'.' || text[zeros] == L',') --zeros;
  ShiftWideLeft(text, zeros);
}

void SwapDigitPairs(wchar_t* text) {
  const int length = WideLength(text);
  if (length % 2 != 0) return;
  for (int i = 0, j = length - 2; i < j; i += 2, j -= 2) {
    std::swap(text[i], text[j]);
    std::swap(text[i + 1], text[j + 1]);
  }
}

void NarrowCopyN(char* dest, const wchar_t* src, int count) {
  int i = 0;
  for (; i < count && src[i] != 0; ++i) dest[i] = static_cast<char>(src[i] & 0xFF);
  if (i < count) dest[i] = 0;
}

void WideCopyN(wchar_t* dest, const wchar_t* src, int count) {
  int i = 0;
  if (src != nullptr) {
    for (; (count <= 0 || i < count - 1) && src[i] != 0; ++i) dest[i] = src[i];
  }
  dest[i] = 0;
}

double ParseRateField(const wchar_t* text) {
  long long value = 0;
  if (text[0] == L'F') {
    // A negative 16-bit value: invert each hex digit, negate, less one.
    long long inverted = 0;
    for (const wchar_t* p = text; *p != 0; ++p) {
      inverted = inverted * 16 + (15 - HexCharValue(static_cast<char>(*p)));
    }
    value = -inverted - 1;
  } else {
    value = ParseIntLenient(text);
  }
  return value >= 0 ? static_cast<double>(value) / 100.0 : static_cast<double>(value);
}

// ---------------------------------------------------------------------------
// Construction and settings

ECRClass::ECRClass() { ResetSettings(); }

ECRClass::~ECRClass() {
  try {
    if (savedMode_ >= 0 && Open()) SetMode(savedMode_);
    Close();
  } catch (const std::exception&) {
    // Nothing may escape the destructor; the port closes with the object.
  }
}

void ECRClass::ResetSettings() {
  // The register goes back to the mode it had before the driver forgets it;
  // otherwise the next first open would take mode 3 for the register's own.
  if (savedMode_ >= 0) {
    const bool wasOpen = port_.IsOpen();
    if (Open()) SetMode(savedMode_);
    if (!wasOpen) Close();
  }
  portName_.clear();
  std::memset(identSerial_, 0, sizeof identSerial_);
  std::memset(identNumber_, 0, sizeof identNumber_);
  status_ = EcrStatusRecord{};
  info_ = EcrInfoRecord{};
  ident_ = EcrIdentRecord{};
  savedMode_ = -1;
  speed_ = 9600;
  replyWait_ = 5000;
  sequence_ = 0;
  family_ = 0;
}

void ECRClass::SetPort(const char* portName, int speed, LineCallback lineCallback) {
  portName_ = portName != nullptr ? portName : "";
  speed_ = speed;
  port_.SetBaudRate(speed);
  lineCallback_ = lineCallback;
}

bool ECRClass::Open() {
  if (port_.IsOpen()) return true;
  if (portName_.empty()) return false;
  port_.SetBaudRate(speed_);
  if (!port_.Open(portName_.c_str(), 1)) return false;
  if (savedMode_ < 0) {
    // The first open puts the register in mode 3 and remembers the mode it
    // was in, for the destructor to restore. Without a status answer the mode
    // is unknown: nothing is changed, and the next open tries again.
    EcrStatusRecord status;
    if (ReadStatus(status)) {
      status_ = status;
      savedMode_ = status.modeWord;
      SetMode(3);
      iBuffer stray;
      port_.ReadAvailable(stray, 30);
      reception_.Clear();
      ReadInfo(info_);
    }
  }
  return true;
}

bool ECRClass::Close() {
  if (!port_.IsOpen()) return true;
  return port_.Close();
}

void ECRClass::Log(const std::string& text) {
  if (log_ == nullptr) return;
  const std::string line = "<" + portName_ + "," + identNumber_ + "> " + text;
  log_(line.c_str());
}

// ---------------------------------------------------------------------------
// Link layer

bool ECRClass::SendFrame(iBuffer& body) {
  if (!Open()) return false;
  // Whatever is still queued belongs to an earlier exchange.
  iBuffer stray;
  port_.ReadAvailable(stray, 0);
  if (log_ != nullptr) Log("> Zapytanie: " + Printable(View(body)));
  AssignView(body, frame::Build(View(body)));
  return port_.Write(body);
}

int ECRClass::ParseRecord(iBuffer& out) {
  out.Clear();
  if (reception_.Length() == 0) return kRecordEmpty;
  std::string_view rx = View(reception_);
  std::size_t start = rx.find(frame::kStart);
  if (start == std::string_view::npos) return kRecordEmpty;
  std::size_t end = rx.find(frame::kEnd, start + 2);
  if (end == std::string_view::npos) {
    port_.ReadAvailable(reception_, 200);
    rx = View(reception_);
    end = rx.find(frame::kEnd, start + 2);
    if (end == std::string_view::npos) return kRecordUnfinished;
  }
  // A start marker left behind by a broken record does not hide the record
  // that follows it: the body begins at the last start before the end.
  start = rx.rfind(frame::kStart, end - 2);
  AssignView(out, rx.substr(start + 2, end - start - 2));
  reception_.Erase(0, static_cast<int>(end + 2));
  const int length = out.Length();
  if (length < 2) return kRecordDamaged;
  const int ck = HexCharValue(out.Data()[length - 2]) * 16 + HexCharValue(out.Data()[length - 1]);
  out.Erase(length - 2, 2);
  if (frame::Checksum(View(out)) != ck) return kRecordDamaged;
  return kRecordData;
}

int ECRClass::ReadRecord() {
  iBuffer record;
  const int r = ParseRecord(record);
  if (r < 0) {
    if (log_ != nullptr) {
      static const char* const kErrors[] = {"Pusty rekord.",
                                            "Niedoko\xF1"
                                            "czony rekord.",
                                            "Z\xB3"
                                            "a suma kontrolna."};
      Log(kErrors[-r - 1]);
    }
    return r;
  }
  const std::string_view body = View(record);
  std::size_t pos = 0;
  long long number = 0;
  if (!TakeNumber(body, pos, number) || pos >= body.size()) return kRecordDamaged;
  if (number != sequence_) {
    if (log_ != nullptr) Log("Niezgodno\x9C\xE6 numer\xF3w rekordu.");
    return kRecordOtherNumber;
  }
  const char delimiter = body[pos++];
  const std::string_view rest = body.substr(pos);
  if (delimiter == ';') {
    // A status record: ';' and a code of 0 to 255, nothing after it.
    std::size_t p = 0;
    long long code = 0;
    if (!TakeNumber(rest, p, code) || p != rest.size() || code > 255) return kRecordDamaged;
    statusCode_ = static_cast<int>(code);
    return kRecordStatus;
  }
  // A data record: the delimiter is the reply letter.
  AssignView(recordData_, rest);
  replyLetter_ = delimiter;
  return kRecordData;
}

bool ECRClass::RefillReception() {
  iBuffer more;
  if (!port_.ReadUntil(more, replyWait_, kFrameEnd, kFrameLimits) || more.Length() == 0)
    return false;
  reception_.Append(more);
  return true;
}

bool ECRClass::Transact(iBuffer& body) {
  if (!SendFrame(body)) return false;
  statusCode_ = -1;
  replyLetter_ = 0;
  recordData_.Clear();
  reception_.Clear();
  if (!port_.ReadUntil(reception_, replyWait_, kFrameEnd, kFrameLimits)) return false;
  std::string received;  // for the trace only
  if (log_ != nullptr) received.assign(View(reception_));

  // Records are taken until the one with this exchange's number; records of
  // other numbers (late replies to earlier exchanges) are skipped one by one.
  // Nothing at all within the reply wait fails the exchange: a reply that
  // comes later is missed, and a silent register costs one wait, not two.
  int r = kRecordEmpty;
  const bool answered = reception_.Length() > 0;
  for (int round = 0; answered && round < kMaxReadRounds; ++round) {
    r = ReadRecord();
    if (r == kRecordOtherNumber) continue;
    if (r == kRecordEmpty || r == kRecordUnfinished) {
      const int before = reception_.Length();
      if (r == kRecordEmpty) {
        // No frame start at all: drop the noise, keeping a lone ESC that may
        // begin the next frame. Noise the read did not stop at an end marker
        // for came within a reply wait that is over: only what is queued now
        // is taken, no second wait.
        const std::string_view noise = View(reception_);
        const bool waitAgain =
            noise.empty() || (noise.size() >= 2 && noise.substr(noise.size() - 2) == kFrameEnd);
        const bool keepEsc =
            reception_.Length() > 0 && reception_.Data()[reception_.Length() - 1] == frame::kEsc;
        reception_.Clear();
        if (keepEsc) reception_.AppendChar(frame::kEsc);
        if (waitAgain) {
          if (!RefillReception()) break;
          if (log_ != nullptr) received.append(View(reception_));
          continue;
        }
        const int kept = reception_.Length();
        port_.ReadAvailable(reception_, 0);
        if (reception_.Length() == kept) break;
        if (log_ != nullptr)
          received.append(View(reception_).substr(static_cast<std::size_t>(kept)));
        continue;
      }
      if (!RefillReception()) break;
      if (log_ != nullptr)
        received.append(View(reception_).substr(static_cast<std::size_t>(before)));
      continue;
    }
    break;
  }

  if (r == kRecordData) {
    // The status record that follows a data record; its absence or damage
    // does not fail the exchange.
    const std::string data(View(recordData_));
    const char letter = replyLetter_;
    int s = ReadRecord();
    if (s == kRecordEmpty || s == kRecordUnfinished) {
      if (RefillReception()) s = ReadRecord();
    }
    if (s == kRecordData) {
      AssignView(recordData_, data);
      replyLetter_ = letter;
    }
  }
  if (log_ != nullptr) {
    Log("> Odpowied\x9F: " + (received.empty() ? std::string("Brak") : Printable(received)));
  }
  reception_.Clear();
  const bool ok = r == kRecordData || r == kRecordStatus;
  if (ok) ++sequence_;
  return ok;
}

// ---------------------------------------------------------------------------
// Commands

bool ECRClass::TransactData(char command, char replyLetter, int minLength) {
  request_.Clear();
  const std::string body = std::to_string(sequence_) + command;
  request_.AppendBytes(body.data(), static_cast<int>(body.size()));
  if (!Transact(request_)) return false;
  // A status record alone is the register's refusal (its code is in
  // StatusCode()); a data record of another letter or too short is no answer.
  return replyLetter_ == replyLetter && recordData_.Length() >= minLength;
}

const wchar_t* ECRClass::FormatField(int type) {
  std::fill(std::begin(fieldText_), std::end(fieldText_), L'\0');
  int chars = 0;
  switch (type) {
    case 7:
      chars = 6;
      break;
    case 8:
      chars = 4;
      break;
    case 23:
      chars = 10;
      break;
    case 25:
      chars = 2;
      break;
    case 32:
      chars = 8;
      break;
    default:
      return fieldText_;
  }
  // c(i) is the i-th character of the field; missing characters read as '0'.
  const std::string_view data = View(recordData_);
  auto c = [&](int i) -> wchar_t {
    return static_cast<std::size_t>(i) < data.size() ? static_cast<wchar_t>(data[i]) : L'0';
  };
  auto byte = [&](int b, int& out) {
    fieldText_[out++] = c(2 * b);
    fieldText_[out++] = c(2 * b + 1);
  };
  int n = 0;
  switch (type) {
    case 7:
      byte(2, n), byte(1, n), byte(0, n);
      break;
    case 8:
      byte(1, n), byte(0, n);
      break;
    case 23:
      byte(4, n), byte(3, n), byte(2, n), byte(1, n);
      fieldText_[n++] = L'.';
      byte(0, n);
      break;
    case 25:
      byte(0, n);
      break;
    case 32:
      byte(1, n), byte(0, n);
      fieldText_[n++] = L'.';
      byte(2, n);
      fieldText_[n++] = L'.';
      byte(3, n);
      break;
  }
  if (type == 7 || type == 8 || type == 23) TrimLeadingZeros(fieldText_);
  recordData_.Erase(0, std::min(chars, recordData_.Length()));
  return fieldText_;
}

bool ECRClass::ReadStatus(EcrStatusRecord& out) {
  if (!TransactData('N', 'n', kStatusLength)) return false;
  out.modeWord = static_cast<std::int32_t>(ParseIntLenient(FormatField(25)));
  out.fiscalFlag = static_cast<std::int32_t>(ParseIntLenient(FormatField(25)));
  out.flagWord = static_cast<std::int32_t>(ParseIntLenient(FormatField(25)));
  WideCopyN(out.date, FormatField(32), 15);
  out.modeEven = (out.modeWord & 1) == 0;
  out.modeOdd = (out.modeWord & 1) != 0;
  out.fiscal = out.fiscalFlag != 0;
  for (int bit = 0; bit < 3; ++bit) out.flagBits[bit] = (out.flagWord >> bit) & 1;
  return true;
}

bool ECRClass::ReadInfo(EcrInfoRecord& out) {
  if (!TransactData('I', 'i', kInfoLength)) return false;
  for (double& amount : out.amounts) amount = ParseFloatLenient(FormatField(23));
  const int counterTypes[3] = {8, 7, 8};
  for (int i = 0; i < 3; ++i) {
    out.counters[i] = static_cast<std::int32_t>(ParseIntLenient(FormatField(counterTypes[i])));
  }
  out.lastAmount = ParseFloatLenient(FormatField(23));
  return true;
}

bool ECRClass::ReadRates(double out[7]) {
  if (!TransactData('O', 'o', kRatesLength)) return false;
  for (int i = 0; i < 7; ++i) out[i] = ParseRateField(FormatField(8));
  return true;
}

bool ECRClass::ReadClock(std::uint16_t out[6]) {
  if (!TransactData('L', 'l', kClockLength)) return false;
  std::uint8_t b[7] = {};
  HexPairsToBytes(recordData_.Data(), kClockLength, b);
  if (b[6] != 0) {
    out[0] = static_cast<std::uint16_t>(BcdToInt(b[6]) * 100 + BcdToInt(b[5]));
  } else {
    out[0] = static_cast<std::uint16_t>(2000 + BcdToInt(b[5]));
  }
  for (int i = 0; i < 5; ++i) out[i + 1] = static_cast<std::uint16_t>(BcdToInt(b[4 - i]));
  return true;
}

bool ECRClass::ReadIdent(EcrIdentRecord& out) {
  if (!TransactData('^', '~', 1)) return false;
  const std::string_view text = View(recordData_);
  std::wstring parts[4];
  std::size_t part = 0;
  for (char ch : text) {
    if (ch == '/') {
      if (++part >= 4) break;
      continue;
    }
    parts[part] += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  }
  EcrIdentRecord r;
  WideCopyN(r.name, parts[0].c_str(), 30);
  {
    std::size_t p = 0;
    long long first = 0, second = 0;
    const std::string narrow(parts[1].begin(), parts[1].end());
    TakeNumber(narrow, p, first);
    if (p < narrow.size()) {
      ++p;  // one delimiter
      TakeNumber(narrow, p, second);
    }
    r.firstNumber = static_cast<std::int32_t>(first);
    r.secondNumber = static_cast<std::int32_t>(second);
  }
  const bool digitsOnly = std::all_of(parts[2].begin(), parts[2].end(),
                                      [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  if (digitsOnly) {
    WideCopyN(r.serial, parts[2].c_str(), 20);
    SwapDigitPairs(r.serial);
  }
  WideCopyN(r.fourthPart, parts[3].c_str(), 20);
  std::wstring whole;
  for (char ch : text) whole += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  WideCopyN(r.wholeReply, whole.c_str(), 50);

  if (text.find("VOR") != std::string_view::npos) {
    family_ = 1;
  } else if (text.find("DRA") != std::string_view::npos) {
    family_ = 2;
  } else {
    family_ = 0;
  }
  out = r;
  ident_ = r;
  std::memset(identSerial_, 0, sizeof identSerial_);
  std::memset(identNumber_, 0, sizeof identNumber_);
  NarrowCopyN(identSerial_, r.serial, sizeof identSerial_ - 1);
  NarrowCopyN(identNumber_, r.fourthPart, sizeof identNumber_ - 1);
  return true;
}

bool ECRClass::SetMode(int mode) {
  request_.Clear();
  const std::string body = std::to_string(sequence_) + ";" + std::to_string(mode) + "P";
  request_.AppendBytes(body.data(), static_cast<int>(body.size()));
  // A status code other than 0 is the register refusing the mode.
  return Send(request_) && statusCode_ <= 0;
}

// ---------------------------------------------------------------------------
// Text reports

int ECRClass::ReadPeriodReport(LineCallback callback, iBuffer* target) {
  return ReadReport('a', callback, target);
}

int ECRClass::ReadJournalBuffer(LineCallback callback, iBuffer* target) {
  return ReadReport('b', callback, target);
}

int ECRClass::ReadReport(char letter, LineCallback callback, iBuffer* target) {
  request_.Clear();
  request_.AppendChar(letter);
  if (!SendFrame(request_)) return -1;
  return ReadTextLines(callback, target);
}

int ECRClass::GetChar() {
  if (textPosition_ >= recordData_.Length()) {
    recordData_.Clear();
    textPosition_ = 0;
    if (!port_.IsOpen()) return -1;
    for (const platform::Deadline deadline(replyWait_);;) {
      if (stop_ != nullptr && stop_->load()) return -1;
      port_.ReadAvailable(recordData_, 20);
      if (recordData_.Length() > 0) break;
      if (deadline.Passed()) return -1;
      platform::Clock::Sleep(10);
    }
  }
  return static_cast<unsigned char>(recordData_.Data()[textPosition_++]);
}

int ECRClass::ReadTextLines(LineCallback callback, iBuffer* target) {
  recordData_.Clear();
  textPosition_ = 0;
  const int savedWait = replyWait_;
  replyWait_ = 30000;
  LineCallback sink =
      callback != nullptr ? callback : (target != nullptr ? nullptr : lineCallback_);

  int lines = 0;
  auto deliver = [&](const std::string& piece) {
    if (sink != nullptr) sink(piece.c_str());
    if (target != nullptr && callback == nullptr) {
      target->AppendBytes(piece.data(), static_cast<int>(piece.size()));
      target->AppendBytes("\r\n", 2);
    }
    ++lines;
  };
  // Lines longer than 42 characters go in pieces of 40.
  auto pass = [&](const std::string& line) {
    if (line.size() <= 42) {
      deliver(line);
      return;
    }
    for (std::size_t at = 0; at < line.size(); at += 40) deliver(line.substr(at, 40));
  };

  bool answered = false;
  std::string line;
  for (;;) {
    const int c = (stop_ != nullptr && stop_->load()) ? -1 : GetChar();
    if (c < 0) {
      if (!line.empty()) pass(line);
      break;
    }
    if (!answered) {
      answered = true;
      replyWait_ = 500;
    }
    if (c == '\n') continue;
    if (c == '\r') {
      pass(line);
      line.clear();
      continue;
    }
    if (c == 0x1B) break;  // the line in progress is dropped
    if (c == 0x1A || c == 0xFF) {
      if (!line.empty()) pass(line);
      break;
    }
    line += static_cast<char>(c);
    if (line.size() >= 511) line.clear();
  }

  // Trailing bytes must not reach the next command.
  platform::Clock::Sleep(200);
  recordData_.Clear();
  port_.ReadAvailable(recordData_, 0);
  recordData_.Clear();
  textPosition_ = 0;
  replyWait_ = savedWait;
  return answered ? lines : -1;
}

// ---------------------------------------------------------------------------
// Document check

int ECRClass::SendRawLine(std::string_view text, std::string_view title) {
  request_.Clear();
  request_.AppendBytes(
      "\x1bP"
      "c",
      3);
  request_.AppendBytes(title.data(), static_cast<int>(title.size()));
  request_.AppendBytes("\r\n", 2);
  request_.AppendBytes(text.data(), static_cast<int>(text.size()));
  if (!port_.WriteRetry(request_)) return -1;
  if (!port_.ReadUntil(reception_, 15000, kFrameEnd, kFrameLimits) || reception_.Length() < 10)
    return -1;
  const int r = ParseRecord(recordData_);
  reception_.Clear();
  if (r != kRecordData) return -1;
  // The reply's second number is the register's verdict: 0 accepted.
  const std::string_view body = View(recordData_);
  std::size_t pos = 0;
  long long first = 0, second = 0;
  if (!TakeNumber(body, pos, first) || pos >= body.size()) return -1;
  ++pos;
  if (!TakeNumber(body, pos, second)) return -1;
  return second == 0 ? 3 : -1;
}
