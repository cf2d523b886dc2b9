// The row sink: conversion, showing, progress steps and its two file outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "jobs/Saverowclass.h"
#include "platform/Clock.h"
#include "tests/jobs/Recordingwindow.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"
#include "tests/support/Testclock.h"

namespace {

// Both lists get "old" before binding, so the expected rows show whether binding cleared the
// chosen list and where "new" went; in these cases BindForm returns true only when neither list
// exists.
TEST(SaveRow, BindingEmptiesTheListAndPrefersListBox) {
  struct Case {
    std::set<std::string> controls;
    bool clear;
    const char* list;  // the list rows go to; null: none
    bool result;
  };
  const Case cases[] = {
      {{"ListBox", "ListBox1", "Postep"}, true, "ListBox", false},
      {{"ListBox1"}, true, "ListBox1", false},
      {{"ListBox"}, false, "ListBox", false},
      {{"Postep"}, true, nullptr, true},
  };
  for (const auto& c : cases) {
    RecordingWindow w(c.controls);
    w.ListAddText("ListBox", "old");
    w.ListAddText("ListBox1", "old");
    SaveRowClass sink(nullptr, c.clear);
    EXPECT_EQ(sink.BindForm(&w), c.result);
    sink.AddRow("new", true);
    for (const char* list : {"ListBox", "ListBox1"}) {
      std::vector<std::u16string> expected;
      // A list gets "new" only if it is the bound one, and loses "old" only if it is bound and
      // clearing was asked for; with both lists present, ListBox is chosen.
      const bool target = c.list != nullptr && std::string(c.list) == list;
      if (!(target && c.clear)) expected.push_back(u"old");
      if (target) expected.push_back(u"new");
      EXPECT_EQ(w.Rows(list), expected) << list;
    }
  }
}

TEST(SaveRow, RowsAreConvertedByTheFirstCodingFlagSet) {
  // 0x92 is 'ł' in Mazovia, 0xB3 in Windows-1250, 0x88 in CP852 (0xB3 in
  // ISO-8859-2).
  struct Case {
    bool mazovia, cp1250, cp852, iso;
    std::string row;
    std::u16string shown;
  };
  // Flags are tried in the order Mazovia, Windows-1250, CP852, so in the second case Windows-1250
  // wins: 0x92 passes through as U+0092 while 0xB3 becomes ł. With no flag set, each byte keeps
  // its value as a code point.
  const Case cases[] = {
      {true, true, false, false, "\x92\xB3", u"\u0142\u00B3"},
      {false, true, true, false, "\x92\xB3", u"\u0092\u0142"},
      {false, false, true, true, "\x88", u"\u0142"},
      {false, false, false, true, "\x88", u"\u00B3"},
      {false, false, false, false, "\x88\xB3", u"\u0088\u00B3"},
  };
  for (const auto& c : cases) {
    RecordingWindow w;
    SaveRowClass sink(&w, true);
    sink.fromMazovia = c.mazovia;
    sink.fromCp1250 = c.cp1250;
    sink.fromCp852 = c.cp852;
    sink.cp852AsIso = c.iso;
    // AddRow returns the count of UTF-16 units shown, so the return value is checked against the
    // converted text's length.
    EXPECT_EQ(sink.AddRow(c.row.c_str(), true), static_cast<int>(c.shown.size()));
    ASSERT_EQ(w.Rows().size(), 1u);
    EXPECT_EQ(w.Rows()[0], c.shown);
  }
}

TEST(SaveRow, LongRowsAreShownWhole) {
  RecordingWindow w;
  SaveRowClass sink(&w, true);
  const std::string longRow(5000, 'x');
  sink.AddRow("short", true);
  EXPECT_EQ(sink.AddRow(longRow.c_str(), true), 5000);
  // The short row after the long one shows that the long row is neither cut nor carried into the
  // next row.
  sink.AddRow("ab", true);
  const auto rows = w.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], std::u16string(5000, u'x'));
  EXPECT_EQ(rows[2], u"ab");
}

TEST(SaveRow, TheBarStepsOnceAfterEveryRunOfRowsAndWraps) {
  struct Case {
    int perStep;
    int rows;
    int steps;
  };
  // A step needs one row beyond a full run: at 50 per step, 50 rows give none, 51 give one and 102
  // give two.
  const Case cases[] = {{50, 50, 0}, {50, 51, 1}, {50, 102, 2}, {10, 11, 1}, {10, 10, 0}};
  for (const auto& c : cases) {
    RecordingWindow w;
    SaveRowClass sink(&w, true);
    sink.rowsPerStep = c.perStep;
    for (int i = 0; i < c.rows; ++i) {
      // Odd rows go through hidden AddRow and even rows through AddLine, so both paths count
      // toward the bar.
      if (i % 2)
        sink.AddRow("r", false);  // hidden rows step the bar too
      else
        sink.AddLine(u"r");
    }
    EXPECT_EQ(w.Steps(), c.steps) << c.perStep << " " << c.rows;
  }
  // The bar cycles: a step at its maximum puts it back at its minimum.
  RecordingWindow w;
  {
    SaveRowClass sink(&w, true);
    // With rowsPerStep at 0 every row steps, so kMax+1 rows carry the bar from 0 through kMax and
    // back to 0, and one more row puts it at 1.
    sink.rowsPerStep = 0;
    for (int i = 0; i < RecordingWindow::kMax + 1; ++i) sink.AddRow("r", false);
    EXPECT_EQ(w.Position(), 0);
    sink.AddRow("r", false);
    EXPECT_EQ(w.Position(), 1);
  }
  EXPECT_EQ(w.Position(), 0);  // the sink puts the bar back when it goes
}

TEST(SaveRow, HiddenRowsStillGoToTheFile) {
  testsupport::TempWorkDir dir;
  const auto file = dir.Path() / "rows.txt";
  RecordingWindow w;
  SaveRowClass sink(&w, true);
  sink.SetFileName(file.string());
  // crlfAfterRow is still off, so this row gets no line end. Its 0x92 byte reaches the file
  // unconverted, and being hidden it never reaches the window.
  sink.AddRow("jeden\x92", false);
  sink.crlfAfterRow = true;
  sink.AddRow("dwa", true);
  EXPECT_EQ(testsupport::ReadFile(file),
            "jeden\x92"
            "dwa\r\n");
  ASSERT_EQ(w.Rows().size(), 1u);
  EXPECT_EQ(w.Rows()[0], u"dwa");
}

TEST(SaveRow, LogLinesCarryTheTimeStamp) {
  testsupport::TempWorkDir dir;
  testsupport::ScopedFixedTime at({2014, 3, 5, 9, 7, 1});
  RecordingWindow w;
  SaveRowClass sink(&w, true);
  sink.WriteRow("nothing yet");  // no file: nothing written anywhere
  const auto file = dir.Path() / "log" / "deep" / "run.txt";
  sink.SetFileName(file.string());
  // SetFileName creates the missing parent directories at once, before anything is written.
  EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
  sink.WriteRow("start");
  sink.AddLine(std::u16string(u"Zapis \u0142\u2026"));  // characters from U+2000 up are dropped
  sink.AddLine(std::string("\xA3\xB9ka"));
  const std::string log = testsupport::ReadFile(file);
  std::istringstream lines(log);
  std::string line;
  std::vector<std::string> texts;
  while (std::getline(lines, line)) {
    ASSERT_GE(line.size(), 26u);
    EXPECT_EQ(line.substr(0, 17), "2014.03.05 09:07:");
    EXPECT_EQ(line.substr(23, 2), "> ");
    EXPECT_EQ(line.back(), '\r');
    // Each log line is a 25-column stamp, the text, then CR before the newline. Columns 17 to 22
    // are not compared. The ł is logged as its Windows-1250 byte and the ellipsis is dropped.
    texts.push_back(line.substr(25, line.size() - 26));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"start", "Zapis \xB3", "\xA3\xB9ka"}));
  const auto rows = w.Rows();
  ASSERT_EQ(rows.size(), 2u);
  // WriteRow only logs, so just the two AddLine rows are shown, and the byte string appears
  // converted from Windows-1250.
  EXPECT_EQ(rows[1], u"\u0141\u0105ka");
}

TEST(SaveRow, AFileNameWithoutADirectoryCreatesNothing) {
  testsupport::TempWorkDir dir;
  const auto cwd = std::filesystem::current_path();
  // Relative names resolve inside the temporary directory. The old working directory is restored
  // before any assertion, so a failure cannot leave it changed.
  std::filesystem::current_path(dir.Path());
  SaveRowClass sink;
  sink.SetFileName(std::string("bare.txt"));
  sink.SetFileName(std::string("\\x.txt"));
  sink.SetFileName(std::u16string(u"sub\\dir\\f.txt"));
  sink.SetFileName(std::u16string(u"k\u0105t/f.txt"));
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    made.push_back(e.path().filename().string());
  std::filesystem::current_path(cwd);
  std::sort(made.begin(), made.end());
  // Only names with a directory part make a directory: "sub" from backslash separators and "kąt"
  // under its UTF-8 name. A bare name, and a name whose only directory part is a leading
  // backslash, make nothing.
  EXPECT_EQ(made, (std::vector<std::string>{"k\xC4\x85t", "sub"}));
}

}  // namespace
