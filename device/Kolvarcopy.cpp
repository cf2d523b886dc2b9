#include "device/Kolvarcopy.h"

#include <algorithm>

#include "device/Controlbytes.h"
#include "platform/Clock.h"

using platform::Clock;

namespace {

using ctrl::kCr;
using ctrl::kEnq;
using ctrl::kEsc;
using ctrl::kLf;
using ctrl::kSub;

constexpr char kBlockEnd = static_cast<char>(0xFF);

constexpr int kReadConstant = 20;

bool EndsWithBlockEnd(const iBuffer& b) { return b.Length() > 0 && b.LastChar() == kBlockEnd; }

// The block's 0xFF end followed by one more byte: the answer to a reminder.
bool EndsWithAnswerAfterEnd(const iBuffer& b) {
  return b.Length() > 1 && b.CharAt(b.Length() - 2) == kBlockEnd;
}

}  // namespace

KolvarCopyClass::KolvarCopyClass(const std::string& portName) : portName_(portName) {
  port_.Open(portName_, kReadConstant);
}

KolvarCopyClass::~KolvarCopyClass() { port_.Close(); }

bool KolvarCopyClass::Open() {
  if (port_.IsOpen()) return true;
  return port_.Open(portName_, kReadConstant);
}

bool KolvarCopyClass::Close() { return port_.Close(); }

bool KolvarCopyClass::WriteBytes(const std::string& bytes) {
  iBuffer out;
  out.Append(std::string_view(bytes));
  return port_.Write(out);
}

std::string KolvarCopyClass::Identify() {
  WriteBytes(std::string{kEsc, 'Y'});
  iBuffer reply;
  for (const platform::Deadline deadline(2000); !deadline.Passed();) {
    Clock::Sleep(50);
    port_.ReadAvailable(reply, 0);
    const char last = reply.LastChar();
    if (reply.Length() > 0 && (last == kLf || last == kCr)) break;
  }
  const bool ej2 = reply.Find("EJ2") >= 0;
  const bool ej3 = !ej2 && reply.Find("EJ3") >= 0;
  if (ej2 || ej3) {
    kind_ = ej2 ? kEj2 : kEj3;
    identification_ =
        std::string(reply.Data(), static_cast<std::size_t>(std::min(6, reply.Length())));
  } else {
    kind_ = kOther;
    iBuffer rest;
    port_.ReadAvailable(rest, 0);  // whatever else came is dropped
  }
  return identification_;
}

bool KolvarCopyClass::ReadDirectory(iBuffer& buffer) {
  if (kind_ == kUnknown) Identify();
  WriteBytes(std::string{kEsc, 'D', kCr});
  buffer.Clear();
  iBuffer chunk;
  long long wait = 10000;
  bool spoiled = false;
  for (;;) {
    ReadLimits limits;
    limits.maxBytes = kDirectoryMaxBytes - buffer.Length();
    if (limits.maxBytes <= 0 ||
        !port_.ReadUntil(chunk, static_cast<int>(std::min<long long>(wait, 0x7FFFFFFF)), "\x1A",
                         limits)) {
      // Outgrown, or the module went away: whatever came is no listing.
      buffer.Append(chunk);
      spoiled = true;
      break;
    }
    if (chunk.Length() == 0) break;
    buffer.Append(chunk);
    // The silence allowed grows with the listing: 7 ms per 60 bytes.
    wait = 10000 + static_cast<long long>(buffer.Length()) * 7 / 60;
    if (buffer.LastChar() == kSub) break;
  }
  if (buffer.Length() == 0) {
    if (!Identified()) Clock::Sleep(10);
    return false;
  }
  return !spoiled;
}

bool KolvarCopyClass::IsValidStatus(const iBuffer& reply) {
  return reply.Length() > 250 && reply.View().substr(0, 6) == "STATUS";
}

const std::array<std::string, 5>& KolvarCopyClass::ReadStatus(iBuffer& buffer, bool send) {
  const int attempts = send ? 2 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    buffer.Clear();
    if (send) WriteBytes(std::string{kEsc, 'S'});
    buffer.Clear();
    Clock::Sleep(Identified() ? 100 : 1500);
    port_.ReadUntil(buffer, 30000, "\x1A", ReadLimits{kStatusMaxBytes, -1});
    if (port_.Lost()) break;
    if (IsValidStatus(buffer)) {
      status_[0] = buffer.ToString();
      // Line ends become NULs; pieces 8, 4, 12 and 16 (with CR LF line ends:
      // lines 5, 3, 7 and 9) are the serial number, the unique number, the
      // version and the date of the last record.
      iBuffer lines(buffer);
      lines.Replace(kCr, '\0');
      lines.Replace(kLf, '\0');
      const int pieces[4] = {8, 4, 12, 16};
      for (int i = 0; i < 4; ++i)
        status_[static_cast<std::size_t>(i + 1)] = lines.NthString(pieces[i]);
      break;
    }
  }
  if (kind_ == kUnknown) Identify();
  return status_;
}

void KolvarCopyClass::SetParams(const std::string& text, int sub, int mode) {
  paramText_ = text;
  sub_ = static_cast<char>('0' + sub);
  mode_ = static_cast<char>('0' + mode);
}

std::string KolvarCopyClass::BlockRequest(int number) const {
  std::string request(1, kEsc);
  if (number < 1) {
    request += "0;3;0000F";
  } else {
    request += mode_;
    request += ';';
    request += mode_ == '3' ? '0' : sub_;
    request += ';';
    request += std::to_string(number);
    request += 'F';
  }
  return request;
}

bool KolvarCopyClass::ReadBlock(iBuffer& buffer, int number) {
  // The first byte may take the initial wait, counted from the request;
  // once data flows, a short silence ends the block.
  const int firstWait = Identified() ? kFirstWaitMs : kFirstWaitUnidentifiedMs;
  platform::Deadline silence(firstWait);
  const std::int64_t baud = std::max<std::uint32_t>(port_.BaudRate(), 300);
  const platform::Deadline whole(firstWait + std::int64_t{kBlockMaxBytes} * 20000 / baud);
  WriteBytes(BlockRequest(number));
  if (!port_.IsOpen()) return false;
  buffer.Clear();
  bool enqSent = false;
  int lengthAtEnq = 0;
  bool complete = false;
  while (buffer.Length() < kBlockMaxBytes) {
    // What is queued is taken before the time is judged: bytes that came
    // while this thread was held up came in time.
    const int before = buffer.Length();
    if (buffer.FreeSpace() < 100)
      buffer.Reserve(std::min(buffer.Length() * 2 + 100, kBlockMaxBytes + 1));
    port_.ReadAvailable(buffer, std::min(buffer.FreeSpace() - 1, kBlockMaxBytes - buffer.Length()));
    if (buffer.Length() > before) {
      // Once a reminder went out, its answer may follow the end.
      if (EndsWithBlockEnd(buffer) || (enqSent && EndsWithAnswerAfterEnd(buffer))) {
        complete = true;
        break;
      }
      if (whole.Passed()) break;
      silence = platform::Deadline(kBlockSilenceMs);
      continue;
    }
    if (silence.Passed() || whole.Passed()) break;
    // A device that has gone sends nothing more: no use waiting for it.
    if (port_.Hungup()) break;
    // Up to 20 ms for the next bytes, ending as soon as some come.
    port_.WaitReadable(20);
    if (!Identified() && !enqSent && !Clock::Aborted() && silence.LeftMs() < kReminderMs) {
      WriteBytes(std::string(1, kEnq));
      enqSent = true;
      lengthAtEnq = buffer.Length();
      // However late this thread got round to the reminder, the module has
      // the reminder's time from now on to answer it.
      silence = platform::Deadline(kReminderMs);
    }
  }
  if (complete && enqSent && EndsWithBlockEnd(buffer)) {
    // The block ended before the reminder was answered: give the answer a
    // moment, so it does not linger in front of the next reply.
    for (int i = 0; i < 5 && buffer.LastChar() == kBlockEnd; ++i) {
      Clock::Sleep(20);
      port_.ReadAvailable(buffer, 0);
    }
  }
  // The answer to the reminder is removed where it is one: the single byte
  // after the block's end, or the last byte that came after the reminder to
  // a block that never ended; never the end of a complete block.
  if (enqSent && (EndsWithAnswerAfterEnd(buffer) ||
                  (!EndsWithBlockEnd(buffer) && buffer.Length() > lengthAtEnq))) {
    buffer.Erase(buffer.Length() - 1, 1);
  }
  return complete && EndsWithBlockEnd(buffer);
}
