/*
 * Drives one serial line through a raw, non-blocking file descriptor. OpenPort does the work
 * behind Open and OpenDevice: it takes an exclusive lock and sets raw 8N1 at the stored speed, and
 * it resets the shared state (lost_, unansweredSince_, the queue counters). Writes go through
 * WriteRaw, which calls SendUntil. Reads go through ReadRaw, which ReadUntil and ReadAvailable
 * call in loops. Any write, read or poll that sees the device gone sets lost_ via NoteLost, and
 * the loops stop on lost_. Close must follow a successful open; it drains output within a bounded
 * time before it releases the descriptor.
 */
#include "device/Fastcom.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "device/Ibuffer.h"
#include "device/Logging.h"
#include "platform/Clock.h"
#include "platform/Ports.h"

extern char** environ;

namespace {

using platform::Clock;

// Size of chunk_ at construction, so a single read in ReadUntil takes at most this many bytes;
// ReadAvailable may enlarge chunk_ later.
constexpr std::uint32_t kReadChunk = 16384;

// Only these standard rates map to a termios constant; any other value gives B0, which OpenPort
// takes as "leave the line's current speed".
speed_t SpeedOf(std::uint32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

// The form of data in the exchange log: printable ASCII as it is, every other
// byte as [xHH].
std::string Printable(const char* p, std::size_t n) {
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[x%02X]", c);
      out += hex;
    }
  }
  return out;
}

// UTF-8 text to code points; a byte that does not start a valid sequence
// stands for itself.
std::wstring DecodeUtf8(const char* s) {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p != 0) {
    const unsigned char c = *p;
    int extra = 0;
    std::uint32_t cp = c;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    }
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (!valid) {
      extra = 0;
      cp = c;
    }
    out += static_cast<wchar_t>(cp);
    p += 1 + extra;
  }
  return out;
}

}  // namespace

// --- names -----------------------------------------------------------------

int ComPortNumber(const std::string& name) { return platform::ParsePortName(name).comNumber; }

// Stops at index 1, so at least the first character stays even when it is a digit: "COM12" with 4
// gives "COM4", and "12" with 4 gives "14".
std::string MakePortName(const std::string& prefix, int number) {
  std::size_t end = prefix.size();
  while (end > 1 && std::isdigit(static_cast<unsigned char>(prefix[end - 1]))) --end;
  return prefix.substr(0, end) + std::to_string(number);
}

// Each entry is decoded from UTF-8 to code points and then re-encoded by iBuffer::AppendWide. The
// returned text gets CR LF after each entry; bytes receives the converted entries back to back,
// without separators.
std::string ReadEnvironmentBlock(iBuffer* bytes) {
  std::string text;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::wstring wide = DecodeUtf8(*e);
    iBuffer converted;
    converted.AppendWide(wide.c_str());
    text.append(converted.Data(), static_cast<std::size_t>(converted.Length()));
    text += "\r\n";
    if (bytes != nullptr) bytes->Append(converted);
  }
  return text;
}

// The constructor copies this into unixLike_, so the 64-byte chunked write path in WriteRaw runs
// only after SetUnixLikeEnvironment(true).
bool IsWineEnvironment() { return false; }

// --- FastCom ---------------------------------------------------------------

FastCom::FastCom() : unixLike_(IsWineEnvironment()), chunk_(kReadChunk) {}

// Closing an already closed port only logs and returns false, so destroying an unopened FastCom is
// harmless.
FastCom::~FastCom() { Close(); }

bool FastCom::Open(const std::string& portName, int readTimeoutConstant) {
  if (!OpenPort(portName, false)) return false;
  // The stored read constant is at least 2, so 1 becomes 2. The write constant of 20000 becomes
  // the extra milliseconds in WriteRaw's deadline.
  readTimeoutConstant_ = std::max(2, readTimeoutConstant);
  writeTimeoutConstant_ = 20000;
  Log("Otwarcie portu.");
  Clock::Sleep(10);
  return true;
}

// Probing keeps whatever the device has already queued (OpenPort skips the flush) and allows only
// 200 ms beyond the byte count for each write.
bool FastCom::OpenDevice(const std::string& portName) {
  if (!OpenPort(portName, true)) return false;
  readTimeoutConstant_ = 10;
  writeTimeoutConstant_ = 200;
  Log("Otwarcie portu " + std::to_string(ComPortNumber(portName_)));
  Clock::Sleep(10);
  return true;
}

bool FastCom::OpenPort(const std::string& portName, bool probing) {
  if (IsOpen()) {
    Log("Pr\xF3"
        "ba otwarcia otwartego portu.");
    return false;
  }
  const platform::PortName parsed = platform::ParsePortName(portName);
  // A "/dev/" path is kept as given; any other form is normalised, so "com3" is stored as "COM3".
  portName_ = portName.rfind("/dev/", 0) == 0 ? portName : "COM" + std::to_string(parsed.comNumber);
  devicePath_ = parsed.path.string();
  lastError_.clear();
  if (parsed.path.empty()) {
    lastError_ = platform::PortReasonText(platform::kPortNameUnknown);
    Log("Portu nie mo\xBF"
        "na otworzy\xE6. Pusty header.");
    return false;
  }
  // With O_NONBLOCK the open does not wait on the modem lines, and writes return EAGAIN instead of
  // blocking, which SendUntil relies on. O_NOCTTY keeps the line from becoming the controlling
  // terminal.
  const int fd = ::open(parsed.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = platform::PortReasonText(errno);
    Log("Portu nie mo\xBF"
        "na otworzy\xE6. Pusty header.");
    return false;
  }
  // Only a serial line that nobody else holds: the advisory lock keeps out
  // every other opener (TIOCEXCL does not stop a privileged one).
  termios t{};
  // tcgetattr fails on anything that is not a terminal, which is reported as kPortNotSerial. A
  // terminal whose lock is held elsewhere is reported with the EBUSY text.
  const bool serial = ::tcgetattr(fd, &t) == 0;
  const bool mine = serial && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!mine) {
    lastError_ = platform::PortReasonText(serial ? EBUSY : platform::kPortNotSerial);
    ::close(fd);
    Log("Portu nie mo\xBF"
        "na otworzy\xE6. Wyj\xB9"
        "tek.");
    return false;
  }
  ::ioctl(fd, TIOCEXCL);

  // Raw 8N1: no flow control, no echo, no CR/LF or other translation, no
  // signals, reads that never wait (the receive loops poll).
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | PARMRK | IGNPAR | BRKINT | IMAXBEL | IUCLC);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // An unsupported baud rate leaves the device's existing speed in place instead of failing the
  // open.
  if (const speed_t s = SpeedOf(baudRate_); s != B0) {
    ::cfsetispeed(&t, s);
    ::cfsetospeed(&t, s);
  }
  if (!probing) ::tcflush(fd, TCIOFLUSH);
  ::tcsetattr(fd, TCSANOW, &t);
  // DTR and RTS off (a pseudo-terminal has neither and refuses).
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);

  // State becomes visible only after configuration, because IsOpen tests fd_; every earlier
  // failure leaves the object closed.
  fd_ = fd;
  open_ = true;
  lost_ = false;
  unansweredSince_ = -1;
  inQueue_ = outQueue_ = 0;
  return true;
}

// Logs only on the first loss since the open, because only OpenPort clears lost_; the line watch
// is marked on every call.
void FastCom::NoteLost() {
  if (!lost_)
    Log("Urz¹"
        "dzenie od³¹"
        "czone.");
  lost_ = true;
  platform::LineWatch::MarkLost();
}

namespace {
// Errors by which a line says that its device has gone.
bool DeviceGoneError(int e) { return e == EIO || e == ENXIO || e == ENODEV || e == EPIPE; }
}  // namespace

// Any name OpenPort stores is at least four characters, so a shorter one means no port was ever
// opened. Reopening goes through Open, so it flushes queues and restores the 20000 ms write
// constant.
bool FastCom::Reopen() {
  if (portName_.size() < 4) return false;
  const std::string name = portName_;
  return Open(name, readTimeoutConstant_);
}

bool FastCom::Close() {
  if (!IsOpen()) {
    open_ = false;
    Log("Pr\xF3"
        "ba zamkni\xEA"
        "cia zamkni\xEA"
        "tego portu.");
    return false;
  }
  // What was written is still on its way: wait until the line has taken it
  // (bounded by the time the line needs for a full queue, so a line that
  // never takes it does not hold the close), then drop only unread input.
  {
    const std::uint32_t baud = std::max<std::uint32_t>(baudRate_, 300);
    // Time for 4096 bytes at 10 bits each, plus 500 ms. At 115200 baud that is 40960000 / 115200 =
    // 355, so 855 ms; at 9600 baud it is 4266 + 500 = 4766 ms.
    const std::int64_t allowance = 4096LL * 10000 / baud + 500;
    platform::Deadline deadline(allowance);
    std::atomic<bool> drained{false};
    // tcdrain has no timeout, so it runs on its own thread while this one polls the deadline. The
    // descriptor is captured by value.
    std::thread drain([fd = fd_, &drained] {
      ::tcdrain(fd);
      drained = true;
    });
    while (!drained && !deadline.Passed()) Clock::Sleep(2);
    if (!drained) ::tcflush(fd_, TCOFLUSH);  // lets a stuck tcdrain return
    drain.join();
  }
  ::tcflush(fd_, TCIFLUSH);
  Clock::Sleep(100);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also releases the lock
  fd_ = -1;
  open_ = false;
  inQueue_ = outQueue_ = 0;
  Log("Zamkni\xEA"
      "cie portu.");
  return true;
}

// bytesWritten_ keeps the count actually sent after the call returns.
bool FastCom::Write(iBuffer& data) {
  if (!IsOpen()) {
    Log("Zapis do nie otwartego portu.");
    return false;
  }
  const auto length = static_cast<std::uint32_t>(data.Length());
  bytesWritten_ = 0;
  const bool ok = WriteRaw(data.Data(), length, bytesWritten_);
  return WriteOutcome(data.Data(), length, bytesWritten_, ok);
}

// Each attempt resumes at the first unsent byte. There is a 5 ms pause only after an attempt that
// sent nothing. The final verdict rests on the total sent against the length.
bool FastCom::WriteRetry(iBuffer& data) {
  if (!IsOpen()) {
    Log("Zapis do nie otwartego portu.");
    return false;
  }
  const auto length = static_cast<std::uint32_t>(data.Length());
  const char* p = data.Data();
  std::uint32_t sent = 0;
  bool ok = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::uint32_t w = 0;
    ok = WriteRaw(p + sent, length - sent, w);
    sent += w;
    if (sent >= length) break;
    if (w == 0) Clock::Sleep(5);
  }
  bytesWritten_ = sent;
  return WriteOutcome(p, length, sent, ok);
}

// Log already checks logging_; the outer check here avoids building the Printable copy of a buffer
// that is never written.
bool FastCom::WriteOutcome(const char* p, std::uint32_t length, std::uint32_t sent, bool ok) {
  if (sent != length || !ok) {
    Log(sent == 0 ? "Nie mo\xBF"
                    "na tego wys\xB3"
                    "a\xE6"
                  : "Nie wys\xB3"
                    "ano rekordu w komplecie.");
    return false;
  }
  if (logging_)
    Log("Wys\xB3"
        "ano: " +
        Printable(p, length));
  return true;
}

// A short write just continues with the rest. EAGAIN, or a zero return, means the output queue is
// full: the loop stops if the device is gone or the budget is spent, and otherwise sleeps 2 ms.
// The first successful write since the last received byte starts the unanswered timer.
std::uint32_t FastCom::SendUntil(const char* p, std::uint32_t count, std::int64_t budgetMs) {
  std::uint32_t sent = 0;
  const platform::Deadline deadline(budgetMs);
  while (sent < count) {
    const ssize_t w = ::write(fd_, p + sent, count - sent);
    if (w > 0) {
      sent += static_cast<std::uint32_t>(w);
      if (unansweredSince_ < 0) unansweredSince_ = Clock::MonotonicMs();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      lastError_ = platform::PortReasonText(errno);
      if (DeviceGoneError(errno)) NoteLost();
      break;
    }
    if (lost_ || Hungup()) break;
    if (deadline.Passed()) break;
    Clock::Sleep(2);  // the output queue is full: wait for the line to take it
  }
  return sent;
}

// On the default path the deadline is count plus writeTimeoutConstant_ milliseconds; 100 bytes
// after Open get 20100 ms.
bool FastCom::WriteRaw(const void* source, std::uint32_t count, std::uint32_t& bytesWritten) {
  bytesWritten = 0;
  if (!IsOpen()) return false;
  const char* p = static_cast<const char*>(source);
  if (!unixLike_) {
    bytesWritten = SendUntil(p, count, static_cast<std::int64_t>(count) + writeTimeoutConstant_);
    return bytesWritten == count;
  }
  // In chunks of 64 bytes, each once the output queue has drained; a queue
  // that does not drain within 300 ms fails the write.
  bool last = false;
  // Example: 150 bytes go out as 64, 64 and 22. last becomes true only after a chunk has gone out,
  // so a count of 0 returns false here.
  for (;;) {
    const platform::Deadline drained(300);
    while (!drained.Passed() && OutQueue() != 0) Clock::Sleep(20);
    // The output queue must be empty before each chunk, and it is checked again after the last
    // one. Clock::Aborted ends the write at any step.
    if (OutQueue() != 0 || Clock::Aborted()) return false;
    if (bytesWritten >= count) return last;
    const std::uint32_t n = std::min<std::uint32_t>(count - bytesWritten, 64);
    const std::uint32_t sent =
        SendUntil(p + bytesWritten, n, static_cast<std::int64_t>(n) + writeTimeoutConstant_);
    bytesWritten += sent;
    if (sent != n) return false;
    last = true;
  }
}

// Never asks read for more than FIONREAD reported, so a read is not attempted when nothing is
// queued.
bool FastCom::ReadRaw(void* destination, std::uint32_t count, std::uint32_t& bytesRead) {
  bytesRead = 0;
  if (!IsOpen() || count == 0) return false;
  const std::uint32_t queued = InQueue();
  if (queued == 0) {
    Hungup();  // nothing to read: is anybody still there?
    return false;
  }
  ssize_t r;
  do {
    r = ::read(fd_, destination, std::min(queued, count));
  } while (r < 0 && errno == EINTR);
  if (r < 0 && DeviceGoneError(errno)) NoteLost();
  if (r <= 0) return false;
  bytesRead = static_cast<std::uint32_t>(r);
  // Any received byte counts as an answer and stops the unanswered timer.
  unansweredSince_ = -1;
  return true;
}

std::int64_t FastCom::UnansweredMs() const {
  return unansweredSince_ < 0 ? 0 : Clock::MonotonicMs() - unansweredSince_;
}

// Example of the default total: timeout 500, maxBytes 1048576 and 115200 baud give 500 +
// 20971520000 / 115200 = 500 + 182044, so 182544 ms. 20000 / baud is twice the 10-bit line time of
// one byte.
bool FastCom::ReadUntil(iBuffer& data, int timeoutMs, const char* terminator, ReadLimits limits) {
  if (!IsOpen()) return false;
  data.Clear();
  const int timeout = std::max(1, timeoutMs);
  const std::size_t termLength = terminator != nullptr ? std::strlen(terminator) : 0;
  const std::size_t maxBytes = static_cast<std::size_t>(std::max(1, limits.maxBytes));
  std::int64_t totalMs = limits.totalMs;
  if (totalMs < 0) {
    const std::int64_t baud = std::max<std::uint32_t>(baudRate_, 300);
    totalMs = timeout + static_cast<std::int64_t>(maxBytes) * 20000 / baud;
  }
  // The silence allowed (every byte starts it again), and the whole read.
  platform::Deadline silence(timeout);
  const platform::Deadline whole(totalMs);
  // Silence and the terminator are endings the caller judges; the limits
  // and a lost device are not.
  bool ended = false;
  for (;;) {
    if (silence.Passed()) {
      ended = true;
      break;
    }
    if (whole.Passed()) break;
    bytesRead_ = 0;
    // room is at least 1 here, because the loop leaves once length reaches maxBytes.
    const std::size_t room = maxBytes - static_cast<std::size_t>(data.Length());
    ReadRaw(chunk_.data(), static_cast<std::uint32_t>(std::min(chunk_.size(), room)), bytesRead_);
    // Nothing was read: either nothing is queued or the read failed. Only a lost device ends the
    // loop, with a false result.
    if (bytesRead_ == 0) {
      if (lost_) break;
      Clock::Sleep(20);
      continue;
    }
    data.AppendBytes(chunk_.data(), static_cast<int>(bytesRead_));
    silence.Restart();
    const auto length = static_cast<std::size_t>(data.Length());
    // Compares the tail of everything gathered so far, so a terminator split across two reads
    // still matches. A terminator followed by more bytes in the same chunk does not end the read.
    if (termLength > 0 && length >= termLength &&
        std::memcmp(data.Data() + length - termLength, terminator, termLength) == 0) {
      ended = true;
      break;
    }
    if (length >= maxBytes) break;
    // A long reply: let more of it gather before the next read.
    if (length > 63) Clock::Sleep(3);
  }
  if (logging_) {
    const auto length = static_cast<std::size_t>(data.Length());
    // Only the first 80 bytes go into the log.
    Log("Odebrano: " + Printable(data.Data(), std::min<std::size_t>(length, 80)));
  }
  return ended;
}

bool FastCom::ReadAvailable(iBuffer& data, int maximum) {
  // The default maximum is computed even for a closed port; it is at least 1.
  if (maximum < 1) maximum = std::max(1, data.FreeSpace() - 1);
  if (!IsOpen()) return false;
  const std::uint32_t want = std::min(InQueue(), static_cast<std::uint32_t>(maximum));
  // With nothing queued the result depends only on whether the device is still there; Hungup may
  // mark the loss.
  if (want == 0) return !Hungup() && !lost_;
  // chunk_ grows to the wanted size, so one ReadRaw can take everything asked for.
  if (chunk_.size() < want) chunk_.resize(want);
  bytesRead_ = 0;
  if (ReadRaw(chunk_.data(), want, bytesRead_) && bytesRead_ > 0) {
    data.AppendBytes(chunk_.data(), static_cast<int>(bytesRead_));  // grows as needed
  }
  return true;
}

std::uint32_t FastCom::InQueue() {
  int n = 0;
  // A failed ioctl counts as an empty queue, which callers read as "nothing to read".
  if (!IsOpen() || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) n = 0;
  inQueue_ = static_cast<std::uint32_t>(n);
  return inQueue_;
}

bool FastCom::WaitReadable(int ms) {
  if (!IsOpen()) return false;
  if (InQueue() > 0) return true;
  const double scale = Clock::TimeScale() > 0 ? Clock::TimeScale() : 1.0;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    // The wait scales with Clock::TimeScale, and a non-positive scale counts as 1. With scale 2,
    // 100 ms waits 50 real milliseconds.
    r = ::poll(&p, 1, std::max(0, static_cast<int>(ms / scale)));
  } while (r < 0 && errno == EINTR);
  if (r > 0 && (p.revents & POLLIN) != 0 && InQueue() > 0) return true;
  // poll reported an event without readable data, usually a hang-up or an error, so Hungup decides
  // whether the device is gone.
  if (r > 0) Hungup();
  return false;
}

bool FastCom::Hungup() {
  // Queued input keeps the device counted as present, so its last bytes can be read before the
  // loss is reported.
  if (!IsOpen() || InQueue() > 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  const bool gone = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (gone) NoteLost();
  return gone;
}

std::uint32_t FastCom::OutQueue() {
  int n = 0;
  if (!IsOpen() || ::ioctl(fd_, TIOCOUTQ, &n) != 0 || n < 0) n = 0;
  outQueue_ = static_cast<std::uint32_t>(n);
  return outQueue_;
}

void FastCom::Log(const std::string& text) const {
  if (!logging_) return;
  // Only the part after the last '/' names the log, so "/dev/ttyUSB0" logs as "ttyUSB0"; before
  // any open the name is "port".
  std::string name = portName_.empty() ? "port" : portName_;
  if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  FileLog::WriteLine(text, FileLog::DefaultDirectory(), name);
}
