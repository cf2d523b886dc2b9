// ArchControlClass: judges one block of the module's journal, as the module
// sends it and as an archive file holds it. A sound block has exactly one
// 0xFF end marker as its last byte, decodes, holds printable lines of at most
// 50 bytes, document numbers that follow each other and daily reports
// numbered one after the other. A short block of plain text (the closing
// printout of a copy) is sound as it is.
//
// The checker keeps its document-number state and its choice of daily-report
// heading from one check to the next, so one checker follows the numbering
// across the files of a whole archiving run in Directory order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/Ibuffer.h"

// Relaxes the end-marker checks (codes 1, 3 and 4) while set: the stream is
// then decoded up to its first 0xFF, or whole when it has none. Set for the
// whole program; every archiving run clears it before it starts, so a run
// always judges blocks strictly.
extern std::atomic<bool> ArchiveCheckTolerance;

class ArchControlClass {
 public:
  // Result codes of CheckBlock, in the order the checks run.
  static constexpr int kEmpty = -1;
  static constexpr int kSound = 0;
  static constexpr int kNoEndMarker = 4;
  static constexpr int kSeveralEndMarkers = 1;
  static constexpr int kEndMarkerNotLast = 3;
  static constexpr int kDoesNotDecode = 5;
  static constexpr int kNumberingBroken = 10;
  static constexpr int kLineTooLong = 6;
  static constexpr int kByteAbove126 = 7;
  static constexpr int kDailyReportGap = 8;

  // A plain-text block shorter than this is sound without further checks.
  static constexpr int kPlainTextLimit = 90;

  ArchControlClass();
  ~ArchControlClass() = default;
  ArchControlClass(const ArchControlClass&) = delete;
  ArchControlClass& operator=(const ArchControlClass&) = delete;

  // Empties the buffers, forgets the document numbering, selects the first
  // daily-report heading.
  void Reset();

  // Runs every check on the block; stores and returns the result code.
  int CheckBlock(const iBuffer& block);
  int CheckBlock(std::string_view block);
  // True when CheckBlock gives kSound.
  bool CheckBuffer(const iBuffer& block) { return CheckBlock(block) == kSound; }
  // Loads the file (an unreadable file, or one larger than any journal file,
  // is an empty block) and checks it.
  bool CheckFile(const std::string& path);
  bool LoadFile(const std::string& path);

  // True when no byte of the block is a control byte or above 'z' other than
  // a letter (ASCII or Mazovia), CR, LF, 0x1A or 0xFF: the closing printout
  // of a copy, kept as plain text whatever its length.
  static bool IsPlainText(std::string_view block);

  // 1 lets the document numbering restart at 1 without a reason in the text.
  void SetRestartValue(std::int64_t value) { restartValue_ = value; }

  // What one check hands on to the next: the document numbering and the
  // choice of daily-report heading. A default one is a fresh checker's.
  struct Carry {
    std::int32_t lastDocument = 0;
    bool plainHeading = false;
  };
  Carry Carried() const;
  // The next check goes on from `carry` instead of from the last check.
  void Resume(const Carry& carry);

  int ResultCode() const { return resultCode_; }
  std::int32_t LastDocumentNumber() const { return lastDocument_; }
  const std::string& Heading() const { return heading_; }
  const iBuffer& Block() const { return block_; }
  const std::string& Decoded() const { return decoded_; }

 private:
  int Check(std::string_view block);
  bool CheckOrder();
  bool ReadDocumentNumber(int at, std::int32_t& number) const;
  static std::int32_t NextDocumentNumber(std::int32_t last);
  bool JumpExplained(int mark) const;
  int FirstDailyReport();
  int NextDailyReport();
  void SwitchHeading();
  bool IsDateAt(int at) const;
  int FindIn(std::string_view text, int from) const;

  iBuffer block_;
  std::string decoded_;
  int firstEndMarker_ = -1;
  std::string heading_;
  std::string exclusion_;
  int resultCode_ = 0;
  std::int32_t lastDocument_ = 0;
  std::int32_t currentDocument_ = 0;
  std::int64_t restartValue_ = 0;
  std::int32_t dailyReport_ = 0;
  int searchPos_ = 0;
  int headingPos_ = 0;
  int lineEndPos_ = 0;
};
