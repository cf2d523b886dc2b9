// Print text turned into the lines of its 40-column printout. Two sources
// send it: a fiscal printer printing a report to its port (CR LF ends a
// line, repeated line ends make no empty line, the database printout has its
// TAB rules), and a device sending a text file (CR ends a line and a repeated
// CR shows an empty line; the device's own coding has blank runs, separator
// bytes and letters as device codes). In both, double width (SO ... DC4), the
// fiscal mark ESC 'X' and the separator byte 0xC4 are interpreted.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class PrintoutLinesClass {
 public:
  // Receives each finished line (Windows-1250 or, when the caller keeps the
  // device coding, Mazovia).
  using Emit = std::function<void(std::string_view line)>;

  enum class Source {
    kPrinter,          // a printer's report
    kPrinterDatabase,  // a printer's goods database
    kReceivedText,     // a received text file
  };

  // The longest line kept pending by a printer's report; a longer run
  // without a line end is emitted in pieces of this size.
  static constexpr std::size_t kLineMax = 512;
  // Text of a printer's report pending without a line end after a read is
  // emitted once it is longer than this.
  static constexpr std::size_t kPendingMax = 256;
  // A received line longer than this is emitted in pieces.
  static constexpr std::size_t kReceivedMax = 500;

  PrintoutLinesClass(Emit emit, Source source);

  // Interprets the bytes of one read. deviceCoding: a received text in the
  // device's own print coding.
  void Feed(std::string_view bytes, bool deviceCoding = false);
  // After a read of a printer's report: emits pending text longer than
  // kPendingMax.
  void EndOfRead();
  // At the end: emits pending text that holds more than blanks.
  void Finish();

 private:
  void TextByte(unsigned char b);
  void DeviceByte(unsigned char b);
  void Blanks(unsigned char count);
  void Append(char c);
  void LineEnd();
  void EmitLine();
  bool LastIsDigit() const;

  Emit emit_;
  Source source_;
  bool doubleWidth_ = false;
  bool escape_ = false;
  bool lineEmitted_ = false;
  bool pendingBlanks_ = false;  // 0x08 seen, its count byte not yet
  std::string line_;
};
