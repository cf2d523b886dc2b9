// KolvarCopyClass: the driver of the electronic-journal module, reached
// directly on a serial port or through a fiscal printer in journal
// pass-through. It identifies the module's generation and reads its file
// directory, its status text and single compressed journal blocks.
//
// Requests are plain bytes (no frame, no checksum):
//   identify    ESC 'Y'                 a line with "EJ2" or "EJ3", CR or LF
//   directory   ESC 'D' CR              the listing, ended by 0x1A
//   status      ESC 'S'                 the status text, ended by 0x1A
//   block n     ESC m ';' s ';' n 'F'   one compressed block, ended by 0xFF
//   keep-alive  ENQ                     one byte
#pragma once

#include <array>
#include <string>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"

class KolvarCopyClass {
 public:
  // Module kinds.
  static constexpr int kUnknown = -1;  // not identified yet
  static constexpr int kOther = 0;     // answered with neither EJ2 nor EJ3 (or not at all)
  static constexpr int kEj2 = 1;
  static constexpr int kEj3 = 2;

  // Once a block's bytes flow, this much silence (clock milliseconds) ends
  // the read.
  static constexpr int kBlockSilenceMs = 500;
  // The wait for a block's first byte: from an identified module, and from
  // one that is not (clock milliseconds, counted from the request).
  static constexpr int kFirstWaitMs = 10000;
  static constexpr int kFirstWaitUnidentifiedMs = 15000;
  // An unidentified module is reminded with ENQ when this little of the
  // silence allowed is left; from the reminder on it has this long to go on.
  static constexpr int kReminderMs = 250;
  // The most a reply may hold: a block (one file of the journal: a day's
  // compressed documents, some hundred kilobytes on the busiest days; never
  // more than the 150,000 lines of 50 bytes the program keeps of one file,
  // since the compressed stream is no longer than its text), the directory
  // listing (at most 10000 files of some 60 bytes) and the status text
  // (under a kilobyte). A line that brings more is not the module.
  static constexpr int kBlockMaxBytes = 8 * 1024 * 1024;
  static constexpr int kDirectoryMaxBytes = 1024 * 1024;
  static constexpr int kStatusMaxBytes = 16 * 1024;

  // Opens the port at once at 115200 baud (read constant 20).
  explicit KolvarCopyClass(const std::string& portName);
  ~KolvarCopyClass();
  KolvarCopyClass(const KolvarCopyClass&) = delete;
  KolvarCopyClass& operator=(const KolvarCopyClass&) = delete;

  // True when the port is open already, otherwise the result of opening it
  // (at the speed stored in the port).
  bool Open();
  bool Close();

  // Asks for the module's generation; returns the identification (the
  // answer's first six characters; unchanged from before when the module
  // answers with neither EJ2 nor EJ3) and sets the module kind.
  std::string Identify();
  void Identify(std::string& text) { text = Identify(); }

  // Reads the directory listing into the buffer (0x1A included). True when
  // anything came, unless the listing outgrew its bound or the module went
  // away while it came (what came stays in the buffer).
  bool ReadDirectory(iBuffer& buffer);

  // Reads the status text into the buffer: up to two requests (one, without
  // sending, when send is false: the caller has asked already). A reply of
  // more than 250 bytes beginning "STATUS" fills the five status strings:
  // 0 the whole text, 1 the serial number, 2 the unique number of the fiscal
  // memory, 3 the version, 4 the text with the date of the last record.
  // Returns the strings (unchanged when no valid reply came).
  const std::array<std::string, 5>& ReadStatus(iBuffer& buffer, bool send = true);

  // Reads block n into the buffer. True only for a whole block: one that
  // ends with its 0xFF. A block cut off by silence, by its size bound or by
  // its total time (the line time of the bound, twice, and the first wait)
  // is kept in the buffer for inspection but reported false; so is nothing
  // at all.
  bool ReadBlock(iBuffer& buffer, int number);

  // Parameters of the block request: the text is kept; sub (0-9) and mode
  // (0-9) become the digits of the request (mode first). After
  // construction mode is 0 and sub 3.
  void SetParams(const std::string& text, int sub, int mode);

  // The request bytes for block n with the current parameters.
  std::string BlockRequest(int number) const;

  FastCom& Port() { return port_; }
  int ModuleKind() const { return kind_; }
  const std::string& Identification() const { return identification_; }
  const std::array<std::string, 5>& StatusStrings() const { return status_; }
  const std::string& PortName() const { return portName_; }
  const std::string& ParamText() const { return paramText_; }

  // True for a status reply the driver accepts.
  static bool IsValidStatus(const iBuffer& reply);

 private:
  bool Identified() const { return kind_ == kEj2 || kind_ == kEj3; }
  bool WriteBytes(const std::string& bytes);

  std::string portName_;
  char sub_ = '3';
  std::string paramText_;
  std::array<std::string, 5> status_;
  char mode_ = '0';
  FastCom port_;
  int kind_ = kUnknown;
  std::string identification_;
};
