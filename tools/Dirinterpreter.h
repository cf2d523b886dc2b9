// DirInterpreter: the copy window's reader of the module's Directory lines.
// The steps are those of the archiving run's parser; what differs is that a
// number column that is not a decimal integer makes the line not valid (the
// fields set before that column keep their new values) where the run takes 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/Dirinterpreterclass.h"

class DirInterpreter : public DirInterpreterClass {
 public:
  DirInterpreter() { strictNumbers_ = true; }

  // A journal-file line; `valid` tells whether it parsed to its "OK".
  void ParseFileLine(std::string line) { ParseEntry(line); }
  // A capacity line; always true.
  bool ParseCapacityLine(std::string line) { return ParseSummary(line); }

  void StripSeparators() { RemoveSpaces(); }
  void TrimLeading() { TrimLeadingSpaces(); }
  // JoinDigitGroups is the run's own.
};

// The module's Directory reply cut into lines at LF: a CR just before an LF
// is dropped (any other character stays), and the text after the last LF is
// a last line.
std::vector<std::string> SplitDirectoryReply(std::string_view reply);
