// What a fiscal printer prints to its port, turned into the text lines of
// its 40-column printout: the printer's control bytes (double width, the
// fiscal mark ESC 'X', the separator byte 0xC4, the database TAB rules) are
// interpreted, CR LF ends a line, and repeated line ends make no empty lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class PrintoutLinesClass {
 public:
  // Receives each finished line (Windows-1250 or, when the caller keeps the
  // device coding, Mazovia).
  using Emit = std::function<void(std::string_view line)>;

  // The longest line kept pending; a longer run without a line end is
  // emitted in pieces of this size.
  static constexpr std::size_t kLineMax = 512;
  // Text pending without a line end after a read is emitted once it is
  // longer than this.
  static constexpr std::size_t kPendingMax = 256;

  // databaseMode: the printout of the goods database (TAB and CR rules).
  PrintoutLinesClass(Emit emit, bool databaseMode);

  // Interprets the bytes of one read.
  void Feed(std::string_view bytes);
  // After a read: emits pending text longer than kPendingMax.
  void EndOfRead();
  // At the end of the printout: emits pending text that holds more than
  // blanks.
  void Finish();

 private:
  void Append(char c);
  void EmitLine();
  bool LastIsDigit() const;

  Emit emit_;
  bool database_;
  bool doubleWidth_ = false;
  bool escape_ = false;
  bool lineEmitted_ = false;
  std::string line_;
};
