// The serial port: one COM port (real or USB virtual), raw 8N1 without flow
// control, whole-buffer writes and inactivity-timed reads. It knows nothing
// of frames or devices.
//
// Port names are "COMn" (any case) or a device path beginning with "/dev/";
// platform/Ports.h turns a COM number into the device node. The port is
// opened for this program alone: a second open of the same device, by this
// or another process, fails.
//
// Nothing here throws, shows or waits outside platform::Clock; failures are
// a false result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class iBuffer;

// The bounds of one read besides its silence: the most bytes it takes (a
// reply that reaches them without its ending is cut there), and the whole
// time it may last however the data flows (below 0: the silence plus twice
// the time the line needs for maxBytes at the port's speed).
struct ReadLimits {
  int maxBytes = 1024 * 1024;
  std::int64_t totalMs = -1;
};

class FastCom {
 public:
  FastCom();
  ~FastCom();
  FastCom(const FastCom&) = delete;
  FastCom& operator=(const FastCom&) = delete;

  // Opens the port with the program's line settings at the stored baud rate.
  // readTimeoutConstant is kept (at least 2) for Reopen. False when the port
  // is already open (it stays open), the name names no port, the device
  // cannot be opened, is not a serial line or is in use.
  bool Open(const std::string& portName, int readTimeoutConstant = 1);
  // The same for probing: no purge of what is queued, short write deadline.
  bool OpenDevice(const std::string& portName);
  // Opens the last opened name again with its read-timeout constant.
  bool Reopen();
  // Waits (bounded) until pending output has gone out, drops unread input
  // and closes; false when the port was not open.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Sends every byte of the buffer; true only when all of them went out
  // before the write deadline (bytes + 20000 ms; bytes + 200 ms after
  // OpenDevice).
  bool Write(iBuffer& data);
  // As Write, trying up to four times while nothing goes out; bytes already
  // sent are not sent again.
  bool WriteRetry(iBuffer& data);

  // Clears the buffer and receives until the data ends with the terminator
  // (null or empty: none) or the line stays silent for timeoutMs (checked in
  // 20 ms steps; every byte starts the allowance again), but never more
  // than the limits allow. True when the read ended by the terminator or
  // the silence, whatever arrived (the caller judges the data); false when
  // the port is closed, the device has gone, or the reply outgrew its
  // limits (what came so far stays in the buffer).
  bool ReadUntil(iBuffer& data, int timeoutMs, const char* terminator = nullptr,
                 ReadLimits limits = {});
  // Appends up to maximum queued bytes without waiting (maximum below 1: the
  // buffer's free room less one). The buffer grows as needed. False when
  // the port is closed or the device has gone.
  bool ReadAvailable(iBuffer& data, int maximum = 0);

  // Waits up to ms clock milliseconds for input to arrive; true as soon as
  // some is waiting (at once when some is there already).
  bool WaitReadable(int ms);

  // True when the device behind an open port has gone (unplugged, or the
  // other end of the line closed) and nothing it sent is left to read. A
  // port that finds this also marks the calling thread's line watch
  // (platform::LineWatch), so the whole run ends its waits.
  bool Hungup();
  // Whether the device was found gone since the port was opened (by a read,
  // a wait, a write or Hungup).
  bool Lost() const { return lost_; }
  // How long (clock milliseconds) the device has left unanswered what was
  // written to it: from the first write since the last byte it sent (or
  // since the port was opened); 0 when nothing written waits for an answer.
  std::int64_t UnansweredMs() const;

  // Bytes waiting in the kernel's input and output queues (0 when closed).
  std::uint32_t InQueue();
  std::uint32_t OutQueue();

  // One read of at most the queued bytes; false when closed or nothing is
  // queued.
  bool ReadRaw(void* destination, std::uint32_t count, std::uint32_t& bytesRead);
  // Sends count bytes; written is what really went out. True only when all
  // of them went out.
  bool WriteRaw(const void* source, std::uint32_t count, std::uint32_t& bytesWritten);

  // The line speed used by the next open (115200 after construction).
  void SetBaudRate(std::uint32_t baud) { baudRate_ = baud; }
  std::uint32_t BaudRate() const { return baudRate_; }

  // Why the last open or write failed, for the user (platform::PortReasonText:
  // the program's words and the system's text in brackets, "brak takiego
  // portu (No such file or directory)"); empty after a successful open.
  const std::string& LastError() const { return lastError_; }

  // "COMn" or the device path of the last open; empty before the first.
  const std::string& PortName() const { return portName_; }
  // The node that name was opened through.
  const std::string& DevicePath() const { return devicePath_; }

  // Exchange log (log/<port>_log.txt in the work directory); off by default.
  void SetLogging(bool on) { logging_ = on; }
  bool Logging() const { return logging_; }

  // Under a Windows compatibility layer the port wrote in chunks of 64 bytes,
  // each after the output queue had drained. The native build never runs
  // there; the switch keeps that way of writing available.
  void SetUnixLikeEnvironment(bool on) { unixLike_ = on; }
  bool UnixLikeEnvironment() const { return unixLike_; }

 private:
  bool OpenPort(const std::string& portName, bool probing);
  // Writes until every byte is out or budgetMs clock milliseconds pass;
  // returns the bytes sent.
  std::uint32_t SendUntil(const char* p, std::uint32_t count, std::int64_t budgetMs);
  // Logs the outcome of a whole-buffer write; true when all of it went out.
  bool WriteOutcome(const char* p, std::uint32_t length, std::uint32_t sent, bool ok);
  void Log(const std::string& text) const;
  // The device has gone: remembered, and the thread's run told.
  void NoteLost();
  bool lost_ = false;
  // Clock time of the first write since the device last sent a byte; -1
  // when nothing waits for an answer.
  std::int64_t unansweredSince_ = -1;

  std::uint32_t inQueue_ = 0;
  std::uint32_t outQueue_ = 0;
  bool unixLike_ = false;
  std::string portName_;
  std::string devicePath_;
  std::string lastError_;
  bool open_ = false;
  int fd_ = -1;
  std::uint32_t bytesRead_ = 0;
  std::uint32_t bytesWritten_ = 0;
  int readTimeoutConstant_ = 1;
  int writeTimeoutConstant_ = 20000;
  std::uint32_t baudRate_ = 115200;
  bool logging_ = false;
  std::vector<char> chunk_;
};

// The port number in a name (platform::ParsePortName): the digits after "COM"
// (any case), or after a leading '\', '.' or '/'; 0 when there are none.
int ComPortNumber(const std::string& name);
// The prefix without its trailing digits, followed by the number
// ("COM12", 4 -> "COM4").
std::string MakePortName(const std::string& prefix, int number);

// The process environment, each "NAME=value" followed by CR LF, in
// Windows-1250; each entry's bytes (without separators) are also appended to
// bytes when given.
std::string ReadEnvironmentBlock(iBuffer* bytes = nullptr);
// Whether the program runs under a Windows compatibility layer: never, for
// the native build.
bool IsWineEnvironment();
