// DrukarkaClass: the fiscal-printer driver. It owns a serial port, sends the
// printer's framed commands (with checksum) and plain commands (without),
// asks for the one-byte status, switches the printer into and out of journal
// pass-through (the printer relays the journal module behind it), sends the
// document check, and reads the clock, model, information record and the
// date and VAT rates of a daily report.
//
// Failures are results only: false, 0xFF, an empty text or a status code.
// Nothing is shown and nothing is thrown.
#pragma once

#include "device/Fastcom.h"
#include "device/Ibuffer.h"

// --- Values of the daily-report queries, shared across the program ---

// Written by ReadDailyReportDate: the two-digit year (0-99), month and day.
extern int ReportDateYear;
extern int ReportDateMonth;
extern int ReportDateDay;
// The same date as "YYYY-MM-DD", built part by part as the parts prove good.
extern char ReportDateText[11];
// Two-digit year, month and day of the first and the last daily report of a
// range (set by the printer worker, sent by RequestReportByStoredDates).
extern int ReportRequestDates[6];
// Written by ReadDailyReportRates: rates A to G as five-character texts,
// normally "23,00"; a fifth character 'E' marks an exempt rate and 'F' an
// inactive one.
extern char DailyReportRates[7][6];

// Status codes of ReadDailyReportDate and ReadDailyReportRates.
enum DailyReportStatus {
  kReportOk = 0,
  kReportNotSent = 1,
  kReportBadReply = 3,    // no reply, no frame start, no "#R", or no hex digit where one is read
  kReportShortReply = 4,  // the reply ends before the fields it must hold
  kReportBadYear = 5,     // year before 1950 or from 2050 on
  kReportYear2000 = 6,
  kReportBadMonth = 7,
  kReportBadDay = 8,
};

class DrukarkaClass {
 public:
  // The printer's status byte: high nibble 6 or 7; high nibble 7 with bit 3
  // set while journal pass-through is active; 0xFF for no answer.
  static constexpr unsigned char kNoStatus = 0xFF;

  DrukarkaClass();
  ~DrukarkaClass();
  DrukarkaClass(const DrukarkaClass&) = delete;
  DrukarkaClass& operator=(const DrukarkaClass&) = delete;

  // Closes the port; port name empty, speed 9600, model code 0.
  void Reset();
  // Stores the port name ("COMn" or a device path) and the speed.
  void SetPort(const char* portName, int speed);
  // False when no port name is set; otherwise the port's own open.
  bool Open();
  bool Close();

  // Writes ESC 'P', the body converted in place from Windows-1250 to
  // Mazovia, its checksum text and ESC '\'.
  bool SendFramed(iBuffer& body);
  // The same without checksum.
  bool SendPlain(iBuffer& body);
  // SendFramed of a C string.
  bool SendText(const char* body);

  // Sends a lone DLE and returns the status byte; 0xFF when nothing answers
  // within about 800 ms. Bytes already waiting are discarded first.
  unsigned char ReadStatusByte();
  // Sends "&d" and asks for the status once a second, for up to a minute,
  // until it shows pass-through.
  bool EnterJournalPassThrough();
  // Only when the printer is in pass-through: sends a lone SUB and checks
  // that the printer is back in normal mode.
  bool LeaveJournalPassThrough();

  // Asks the printer to check a printed document: "$q", the control number
  // (title), CR and the request text, which ends with exactly one 0xFF. The
  // request text comes already in the printer's coding (goods names in
  // Mazovia), so it is framed as given.
  bool SendDocumentCheck(const char* request, const char* title);

  // --- Requests with replies ---
  // The texts returned point into the driver's result buffer and stay valid
  // until the next command. A reply that never came gives an empty text.

  // "YYYY-MM-DD hh:mm".
  const char* ReadClock();
  // Kind 1: model name, kind 2: software version, any other: the whole
  // reply after "#R". At most 39 characters. Sets the model code and
  // sub-version.
  const char* ReadModel(int kind);
  // Field 1, 4, 5, 6, 8 or 10 of the information record asked for with
  // the given number.
  const char* ReadInfo(int number, int field);

  // Status codes above. A good date sets ReportDateYear/Month/Day and
  // ReportDateText; a bad one clears the text or leaves only its good parts.
  int ReadDailyReportDate(int reportNumber);
  // Status 0, 1, 3 or 4; DailyReportRates are cleared first and set only on 0.
  int ReadDailyReportRates(int reportNumber);

  // --- Requests that make the printer send a report or a memory dump ---
  // Dates are texts of year, month and day ("2014-03-05" or "14;3;5").
  bool RequestReportByDates(const char* date1, const char* date2, int number);
  bool RequestReportByStoredDates(int number);
  bool RequestFiscalMemory();
  bool RequestDatabase(int number);
  bool RequestCacheMemory(int number);

  int ModelCode() const { return modelCode_; }
  int ModelSubVersion() const { return modelSubVersion_; }
  const char* PortName() const { return portName_; }
  int Speed() const { return speed_; }
  // The port, for callers that capture what the printer sends.
  FastCom& Port() { return port_; }
  bool IsOpen() { return port_.IsOpen(); }

 private:
  bool SendFrame(iBuffer& body, bool withChecksum);
  bool WriteByte(char byte);
  void DiscardInput();
  // Sends the "#r" request for a daily report and reads the reply into
  // result_; false when the request could not be written.
  bool RequestDailyReport(int reportNumber);
  // Position of the reply frame's start in result_, or -1 when the reply
  // does not start with ESC 'P' and "#R" after it.
  int DailyReplyStart() const;
  // Bytes of the reply frame before its closing ESC.
  int DailyReplyLength(int start) const;
  void ClassifyModel(const iBuffer& reply, int markerPos);

  int modelCode_ = 0;
  int modelSubVersion_ = 0;
  char portName_[128] = {};
  int speed_ = 9600;
  iBuffer result_;
  FastCom port_;
};
