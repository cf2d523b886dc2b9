// The cash-register driver. Each command goes out as a framed body with a
// one-byte sequence number; the register answers with numbered records (a
// data record whose delimiter is the reply letter, and a status record whose
// delimiter is ';'). Two text reports are read as plain lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"

// The register's status (command N).
struct EcrStatusRecord {
  std::int32_t modeWord = 0;
  std::int32_t fiscalFlag = 0;
  std::int32_t flagWord = 0;
  wchar_t date[15] = {};  // YYYY.MM.DD
  std::uint8_t modeEven = 0;
  std::uint8_t modeOdd = 0;
  std::uint8_t fiscal = 0;
  std::uint8_t flagBits[3] = {};
};

// The register's information (command I): seven amounts, three counters and
// one more amount.
struct EcrInfoRecord {
  double amounts[7] = {};
  std::int32_t counters[3] = {};
  double lastAmount = 0.0;
};

// The register's identity (command ^): "name/first.second/serial/fourth".
struct EcrIdentRecord {
  wchar_t name[30] = {};
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  wchar_t serial[20] = {};      // digits only, pairs in reverse order; empty otherwise
  wchar_t fourthPart[20] = {};  // the register's unique number
  wchar_t wholeReply[50] = {};
};

class ECRClass {
 public:
  // Receives one text line of a report (NUL-terminated, without its end).
  using LineCallback = void (*)(const char* line);
  // Receives one trace line of the exchanges.
  using LogCallback = void (*)(const char* line);

  // Record results of ParseRecord / ReadRecord.
  static constexpr int kRecordData = 1;
  static constexpr int kRecordStatus = 2;
  static constexpr int kRecordEmpty = -1;
  static constexpr int kRecordUnfinished = -2;
  static constexpr int kRecordDamaged = -3;  // bad checksum or not a record
  static constexpr int kRecordOtherNumber = -4;

  ECRClass();
  // Restores the mode the register had when it was first opened, then closes.
  ~ECRClass();
  ECRClass(const ECRClass&) = delete;
  ECRClass& operator=(const ECRClass&) = delete;

  void ResetSettings();
  void SetPort(const char* portName, int speed, LineCallback lineCallback = nullptr);
  void SetLogCallback(LogCallback log) { log_ = log; }
  // While the flag is set, a text report being read ends at once, as if the
  // register had stopped sending (null: never).
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  bool Open();
  bool Close();
  bool IsOpen() { return port_.IsOpen(); }
  FastCom& Port() { return port_; }

  // Link layer. The body is the request buffer's content.
  bool SendFrame(iBuffer& body);
  bool Transact(iBuffer& body);
  bool Send(iBuffer& body) { return Transact(body); }
  int ParseRecord(iBuffer& out);
  int ReadRecord();

  // Commands; false when the register did not answer with the expected data
  // (after a status-only reply StatusCode() holds the register's code).
  bool ReadStatus(EcrStatusRecord& out);
  bool ReadInfo(EcrInfoRecord& out);
  bool ReadRates(double out[7]);
  bool ReadClock(std::uint16_t out[6]);
  bool ReadIdent(EcrIdentRecord& out);
  bool SetMode(int mode);

  // Text reports. Lines go to the explicit callback, else to the target buffer
  // (each followed by CR LF) when one is given, else to the line callback of
  // SetPort. Result: the number of lines, or -1 when the register did not
  // answer at all (0 is an empty report).
  int ReadPeriodReport(LineCallback callback = nullptr, iBuffer* target = nullptr);
  int ReadJournalBuffer(LineCallback callback = nullptr, iBuffer* target = nullptr);
  int ReadTextLines(LineCallback callback = nullptr, iBuffer* target = nullptr);
  int GetChar();

  // Sends the document-check request ESC 'P' 'c', title, CR LF, text (sent as
  // it stands). 3 when the register accepted it, otherwise -1.
  int SendRawLine(std::string_view text, std::string_view title);

  // Takes the next field of the given type from the front of the record data
  // and returns its text (empty for types that need no decoding).
  const wchar_t* FormatField(int type);

  // State.
  int StatusCode() const { return statusCode_; }
  std::uint8_t SequenceNumber() const { return sequence_; }
  // The mode the register had at the first open; -1 while unknown.
  int SavedMode() const { return savedMode_; }
  int Family() const { return family_; }
  int ReplyWait() const { return replyWait_; }
  void SetReplyWait(int ms) { replyWait_ = ms; }
  char ReplyLetter() const { return replyLetter_; }
  const iBuffer& RecordData() const { return recordData_; }
  const wchar_t* FieldText() const { return fieldText_; }
  const EcrStatusRecord& Status() const { return status_; }
  const EcrInfoRecord& Info() const { return info_; }
  const EcrIdentRecord& Ident() const { return ident_; }
  const char* IdentSerial() const { return identSerial_; }
  const char* IdentNumber() const { return identNumber_; }
  const std::string& PortName() const { return portName_; }
  int Speed() const { return speed_; }

 private:
  bool TransactData(char command, char replyLetter, int minLength);
  bool RefillReception();
  void Log(const std::string& text);
  int ReadReport(char letter, LineCallback callback, iBuffer* target);

  FastCom port_;
  int replyWait_ = 5000;
  int statusCode_ = -1;
  LineCallback lineCallback_ = nullptr;
  LogCallback log_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  wchar_t fieldText_[300] = {};
  iBuffer request_;
  iBuffer recordData_;
  iBuffer reception_;
  std::uint8_t sequence_ = 0;
  int textPosition_ = 0;
  EcrStatusRecord status_;
  int savedMode_ = -1;
  EcrInfoRecord info_;
  char identSerial_[30] = {};
  char identNumber_[30] = {};
  int family_ = 0;
  std::string portName_;
  int speed_ = 9600;
  EcrIdentRecord ident_;
  char replyLetter_ = 0;
};

// Small routines of the register's field decoder.
int HexCharValue(char c);
std::uint32_t BcdToInt(std::uint32_t value);
// Pairs of hex characters to bytes; returns the number of bytes.
int HexPairsToBytes(const char* hex, int length, std::uint8_t* out);
int WideLength(const wchar_t* text);
void ShiftWideLeft(wchar_t* text, int count);
void TrimLeadingZeros(wchar_t* text);
void SwapDigitPairs(wchar_t* text);
// Copies up to count characters (or to the NUL), dropping the high bits.
void NarrowCopyN(char* dest, const wchar_t* src, int count);
// Bounded copy: count - 1 characters at most, then NUL; count 0: no bound.
void WideCopyN(wchar_t* dest, const wchar_t* src, int count);
// A rate field: text starting with 'F' is a negative 16-bit hex value,
// anything else decimal hundredths of a percent; returns percent, or the
// negative marker as it stands.
double ParseRateField(const wchar_t* text);
