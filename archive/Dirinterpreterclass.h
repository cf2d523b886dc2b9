// DirInterpreterClass: reads the lines of the module's Directory listing for
// the archiving run, one line at a time. An entry line names one journal file
// ("Z0007.ABC1234567890  D  2015-03-12        7     1 234  OK"); the capacity
// lines at the end of the listing give the module's memory figures.
//
// The parser edits the line it is given (blanks are removed as it goes).
// Fields a parse did not reach keep the values of the line before, so a
// caller takes the entry only when `valid` is set.
#pragma once

#include <cstdint>
#include <string>

#include "device/Dynamicptrarray.h"

class DirInterpreterClass {
 public:
  // An entry line shorter than this is not parsed.
  static constexpr std::size_t kMinEntryLength = 50;

  DirInterpreterClass() = default;

  // Parses an entry line; `valid` tells whether it parsed to its "OK".
  void ParseEntry(std::string& line);
  // Parses a capacity line; a line with none of the labels changes nothing.
  bool ParseSummary(std::string& line);

  // Helpers on the current line.
  // Removes a single blank between two digits, so "1 234" becomes "1234";
  // two or more blanks between digits stay.
  void JoinDigitGroups();
  void TrimLeadingSpaces();
  void RemoveSpaces();

  std::string name;  // "Z" + four digits + "." + the unique number
  char kind = 0;
  std::string date;  // ten characters, "YYYY-MM-DD" from a sound module
  std::int32_t firstNumber = 0;
  std::int32_t firstNumberCopy = 0;
  // The four digits after "Z"; -1 when they are not four digits.
  std::int32_t fileNumber = 0;
  std::int32_t secondNumber = 0;
  std::int8_t okSeen = -1;
  bool valid = false;
  std::uint32_t flashCapacity = 0;
  std::uint32_t invalidBlocks = 0;
  std::uint32_t usableCapacity = 0;
  std::uint32_t freeSpace = 0;
  std::uint32_t occupied = 0;

 protected:
  // A number column that is not a decimal integer ends the parse (the line
  // is not valid; the fields set before it keep their values) instead of
  // giving 0.
  bool strictNumbers_ = false;

 private:
  std::string* line_ = nullptr;
};

// Deletes the line at index (the following lines move down); nothing when
// the index is outside the list.
void RemoveLineAt(DynamicPtrArrayClass<std::string>& lines, int index);

// True for an archive file name the module may give: "Z", four digits, ".",
// and 13 letters or digits.
bool IsModuleFileName(const std::string& name);
// True for "YYYY-MM-DD" (digits and hyphens in their places).
bool IsDirectoryDate(const std::string& date);
