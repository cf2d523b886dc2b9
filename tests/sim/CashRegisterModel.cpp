/*
 * Simulates a cash register on the device side of the harness. Bytes arriving through OnReceive
 * build up in input_, and ProcessInput cuts them into framed requests or free-text document
 * checks. Each request is logged in requests_ and answered by Answer or AnswerDocument, which
 * build status and data records and pass them to Send. Tests shape the replies through the setters
 * and queue faults with InjectFault; each answered request takes the next queued fault, which can
 * drop, delay, split or corrupt the reply, or put stale records before it. The public methods lock
 * mutex_, and the helpers they call run under the lock taken by OnReceive or OnIdle.
 */
#include "tests/sim/CashRegisterModel.h"

#include <cctype>

#include "device/Frame.h"

namespace sim {

namespace {

// Maps the commands with settable reply data to their replyData_ index; any other letter gives -1,
// so SetReplyData ignores it and DataFor returns an empty string.
int Slot(char command) {
  switch (command) {
    case 'I':
      return 0;
    case 'O':
      return 1;
    case 'L':
      return 2;
    case '^':
      return 3;
    default:
      return -1;
  }
}

std::string Frame(const std::string& body) { return frame::Build(body); }

// The second checksum character is turned into '1' if it was '0' and into '0' otherwise, so the
// framed checksum never matches the body.
std::string FrameWithBadChecksum(const std::string& body) {
  std::string ck = frame::ChecksumText(body);
  ck[1] = ck[1] == '0' ? '1' : '0';
  return std::string(frame::kStart) + body + ck + std::string(frame::kEnd);
}

// The reply records of one answer, before any fault is applied.
struct Reply {
  std::string data;    // data record body (empty for a status-only answer)
  std::string status;  // status record body
};

}  // namespace

// Default reply data: seven 5-byte BCD amounts plus four more BCD fields for 'I', and fixed texts
// for 'O', 'L' and '^'. Both reports end with 0x1A.
CashRegisterModel::CashRegisterModel() {
  std::string info;
  for (std::uint64_t amount : {123450u, 0u, 10000u, 500u, 0u, 0u, 1u}) info += BcdField(amount, 5);
  info += BcdField(12, 2) + BcdField(345, 3) + BcdField(7, 2) + BcdField(99999, 5);
  replyData_[0] = info;
  replyData_[1] = "0023000800050000FFFFFEFFFFFF";
  replyData_[2] = HexBytes({0x30, 0x45, 0x12, 0x15, 0x03, 0x14, 0x20});
  replyData_[3] = "DRAVON MINI/1.5/12345678/ABC12345678";
  reportA_ = "RAPORT OKRESOWY\r\nLINIA 2\r\n\x1a";
  reportB_ = "BUFOR DZIENNIKA\r\n\x1a";
}

// Packs two decimal digits per byte, lowest digits first, each byte written as high digit then low
// digit. For example, 12345 in 3 bytes gives "45", "23", "01", which is "452301". Digits beyond
// 2*bytes are dropped, and the result always has 2*bytes characters.
std::string CashRegisterModel::BcdField(std::uint64_t value, int bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const int low = static_cast<int>(value % 10);
    value /= 10;
    const int high = static_cast<int>(value % 10);
    value /= 10;
    out += kHex[high];
    out += kHex[low];
  }
  return out;
}

// Two uppercase hex characters per value, taken from its low 8 bits.
std::string CashRegisterModel::HexBytes(const std::vector<int>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int b : bytes) {
    out += kHex[(b >> 4) & 0x0F];
    out += kHex[b & 0x0F];
  }
  return out;
}

// Appends times copies of the fault to the queue; a times of zero or less adds nothing.
void CashRegisterModel::InjectFault(Fault fault, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) faults_.push_back(fault);
}

void CashRegisterModel::SetMode(int mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

int CashRegisterModel::Mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

void CashRegisterModel::SetFiscal(int fiscal) {
  std::lock_guard lock(mutex_);
  fiscal_ = fiscal;
}

void CashRegisterModel::SetFlags(int flags) {
  std::lock_guard lock(mutex_);
  flags_ = flags;
}

void CashRegisterModel::SetDate(int year, int month, int day) {
  std::lock_guard lock(mutex_);
  year_ = year;
  month_ = month;
  day_ = day;
}

void CashRegisterModel::SetReplyData(char command, std::string data) {
  std::lock_guard lock(mutex_);
  const int slot = Slot(command);
  if (slot >= 0) replyData_[slot] = std::move(data);
}

void CashRegisterModel::SetErrorCode(int code) {
  std::lock_guard lock(mutex_);
  errorCode_ = code;
}

void CashRegisterModel::SetShortLength(int chars) {
  std::lock_guard lock(mutex_);
  shortLength_ = chars;
}

void CashRegisterModel::SetSplitPause(int ms) {
  std::lock_guard lock(mutex_);
  splitPause_ = ms;
}

void CashRegisterModel::SetReport(char letter, std::string bytes) {
  std::lock_guard lock(mutex_);
  (letter == 'a' ? reportA_ : reportB_) = std::move(bytes);
}

void CashRegisterModel::SetDocumentResult(int code) {
  std::lock_guard lock(mutex_);
  documentResult_ = code;
}

std::vector<std::string> CashRegisterModel::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void CashRegisterModel::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// Called once per answered request, so each queued fault affects exactly one reply. Requests
// dropped for a bad checksum take none.
CashRegisterModel::Fault CashRegisterModel::NextFault() {
  if (faults_.empty()) return Fault::kNone;
  const Fault f = faults_.front();
  faults_.pop_front();
  return f;
}

void CashRegisterModel::OnReceive(std::string_view bytes, Line& line) {
  std::lock_guard lock(mutex_);
  input_.append(bytes);
  // New bytes restart the silence count that OnIdle uses to end a document check.
  documentIdle_ = 0;
  ProcessInput(line);
}

void CashRegisterModel::OnIdle(Line& line) {
  std::lock_guard lock(mutex_);
  // A document check whose text came without an end byte is taken as whole
  // after a short silence.
  if (inDocument_ && ++documentIdle_ >= 5) AnswerDocument(line);
}

void CashRegisterModel::ProcessInput(Line& line) {
  for (;;) {
    if (inDocument_) {
      // A document check ends at a 0x1A or 0xFF byte, or at an end marker found after the body's
      // first character. Without one, it waits for more bytes or for OnIdle.
      const auto end = input_.find_first_of("\x1a\xff", 3);
      const auto esc = input_.find(frame::kEnd, 3);
      if (end == std::string::npos && esc == std::string::npos) return;
      AnswerDocument(line);
      continue;
    }
    const auto start = input_.find(frame::kStart);
    if (start == std::string::npos) {
      // Keep a lone ESC that may begin the next frame.
      const bool keepEsc = !input_.empty() && input_.back() == frame::kEsc;
      // Bytes before any start marker are discarded, except a trailing ESC.
      input_ = keepEsc ? std::string(1, frame::kEsc) : std::string();
      return;
    }
    input_.erase(0, start);
    // The body begins at offset 2, after the start marker, so its first character must have
    // arrived before a document check can be told from a frame.
    if (input_.size() < 3) return;
    if (input_[2] == 'c') {
      inDocument_ = true;
      documentIdle_ = 0;
      continue;
    }
    const auto end = input_.find(frame::kEnd, 2);
    if (end == std::string::npos) return;
    const std::string framed = input_.substr(2, end - 2);
    // The end marker is two bytes, and it is consumed with the frame.
    input_.erase(0, end + 2);
    // The framed text ends in two checksum characters; shorter text is dropped without being
    // logged.
    if (framed.size() < 2) continue;
    const std::string body = framed.substr(0, framed.size() - 2);
    if (frame::ChecksumText(body) != framed.substr(framed.size() - 2)) {
      requests_.push_back("!" + body);
      continue;  // a damaged request is not answered
    }
    requests_.push_back(body);
    Answer(body, line);
  }
}

void CashRegisterModel::AnswerDocument(Line& line) {
  // The request runs from "c" up to and including its end byte (0x1A, 0xFF
  // or ESC '\'), or to the end of what came.
  auto end = input_.find_first_of("\x1a\xff", 3);
  const auto esc = input_.find(frame::kEnd, 3);
  std::size_t cut = input_.size();
  // The cut falls after whichever end comes first, the end byte or the two-byte end marker;
  // without either, everything received is taken.
  if (end != std::string::npos) cut = end + 1;
  if (esc != std::string::npos && esc + 2 < cut) cut = esc + 2;
  // The logged request keeps the leading 'c' and its end byte.
  requests_.push_back(input_.substr(2, cut - 2));
  input_.erase(0, cut);
  inDocument_ = false;
  documentIdle_ = 0;
  const Fault fault = NextFault();
  const std::string body = "0;" + std::to_string(documentResult_) + ";0";
  Send(fault == Fault::kBadChecksum ? FrameWithBadChecksum(body) : Frame(body), fault, line);
}

std::string CashRegisterModel::DataFor(char command) const {
  if (command == 'N') {
    // Status reply: seven one-byte BCD fields. The year is split into its last two digits and its
    // century, so 2026 gives "26" then "20".
    return BcdField(static_cast<std::uint64_t>(mode_), 1) +
           BcdField(static_cast<std::uint64_t>(fiscal_), 1) +
           BcdField(static_cast<std::uint64_t>(flags_), 1) +
           BcdField(static_cast<std::uint64_t>(year_ % 100), 1) +
           BcdField(static_cast<std::uint64_t>(year_ / 100), 1) +
           BcdField(static_cast<std::uint64_t>(month_), 1) +
           BcdField(static_cast<std::uint64_t>(day_), 1);
  }
  const int slot = Slot(command);
  return slot >= 0 ? replyData_[slot] : std::string();
}

void CashRegisterModel::Answer(std::string_view body, Line& line) {
  // The fault is taken before the body is parsed, so a malformed request that gets no answer still
  // uses one up.
  const Fault fault = NextFault();
  if (body == "a" || body == "b") {
    if (fault == Fault::kSilence) return;
    // The report requests are answered with the raw report bytes, unframed.
    Send(body == "a" ? reportA_ : reportB_, fault, line);
    return;
  }
  // Sequence number, an optional ';' and parameter, one command letter.
  std::size_t i = 0;
  int seq = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) {
    seq = seq * 10 + (body[i] - '0');
    ++i;
  }
  // A request with no sequence digits gets no answer.
  if (i == 0) return;
  long param = -1;
  if (i < body.size() && body[i] == ';') {
    ++i;
    param = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) {
      param = param * 10 + (body[i] - '0');
      ++i;
    }
  }
  // Exactly one character must follow the number and optional parameter; otherwise the request is
  // ignored.
  if (i + 1 != body.size()) return;
  const char command = body[i];

  auto makeReply = [&](int number) {
    Reply r;
    const std::string n = std::to_string(number);
    switch (command) {
      case 'N':
      case 'I':
      case 'O':
      case 'L':
      case '^': {
        // The data record is tagged with the command letter plus 0x20, so 'N' gives 'n' and '^'
        // gives '~'.
        const char letter = static_cast<char>(command + 0x20);
        std::string data = DataFor(command);
        // Only the current reply is shortened, never a stale one built for the previous number.
        if (fault == Fault::kShortRecord && number == seq) {
          data.resize(std::min<std::size_t>(data.size(), static_cast<std::size_t>(shortLength_)));
        }
        r.data = n + letter + data;
        r.status = n + ";0";
        break;
      }
      case 'P':
        r.status = n + ";0";
        break;
      default:
        r.status = n + ";1";
        break;
    }
    return r;
  };

  if (fault == Fault::kSilence) return;
  // 'P' with a parameter changes the mode unless the fault turns the reply into a status-only
  // error.
  if (command == 'P' && param >= 0 && fault != Fault::kStatusOnly) mode_ = static_cast<int>(param);

  std::string bytes;
  // The previous sequence number wraps within 0..255: seq 0 gives 255, and seq 17 gives 16.
  const int previous = (seq + 255) % 256;
  if (fault == Fault::kStaleRecord || fault == Fault::kStaleThenPause) {
    const Reply stale = makeReply(previous);
    if (!stale.data.empty()) bytes += Frame(stale.data);
    bytes += Frame(stale.status);
    // The stale records go out first, then a pause, and the current reply follows as a separate
    // write.
    if (fault == Fault::kStaleThenPause) {
      line.Write(bytes);
      line.Pause(splitPause_);
      bytes.clear();
    }
  } else if (fault == Fault::kStaleStatus) {
    bytes += Frame(std::to_string(previous) + ";0");
  } else if (fault == Fault::kStrayEndMarker) {
    bytes += frame::kEnd;
  }

  const Reply reply = makeReply(seq);
  // The reply is just a status record carrying errorCode_ in place of 0, with no data record.
  if (fault == Fault::kStatusOnly) {
    bytes += Frame(std::to_string(seq) + ";" + std::to_string(errorCode_));
  } else {
    std::string records;
    if (!reply.data.empty()) {
      // A bad checksum corrupts only the first record; with kMissingStatus a data reply loses its
      // status record.
      records +=
          fault == Fault::kBadChecksum ? FrameWithBadChecksum(reply.data) : Frame(reply.data);
      if (fault != Fault::kMissingStatus) records += Frame(reply.status);
    } else {
      records +=
          fault == Fault::kBadChecksum ? FrameWithBadChecksum(reply.status) : Frame(reply.status);
    }
    bytes += records;
  }
  Send(bytes, fault, line);
}

// Applies the faults that act on the whole byte stream at the moment of writing.
void CashRegisterModel::Send(const std::string& bytes, Fault fault, Line& line) {
  if (fault == Fault::kSilence) return;
  if (fault == Fault::kLateReply) line.Pause(splitPause_);
  // Noise replaces everything built, including any stale records.
  if (fault == Fault::kGarbage) {
    line.Write("#?!\x01\x7Fnoise\xFE");
    return;
  }
  if (fault == Fault::kSplitReply && bytes.size() > 1) {
    // For example, 11 bytes go out as 5 bytes, then a pause, then 6 bytes.
    const std::size_t half = bytes.size() / 2;
    line.Write(std::string_view(bytes).substr(0, half));
    line.Pause(splitPause_);
    line.Write(std::string_view(bytes).substr(half));
    return;
  }
  line.Write(bytes);
}

}  // namespace sim
