// The archive report engine over archives of generated journal written as
// the archiving run writes them. Every expected answer comes from the
// generator's own documents, never from the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archive/Archdoingclass.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Charbuf.h"
#include "jobs/Jobrecord.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

using archivetest::Document;

// Reads the file in binary mode so rendered bytes, line ends included, compare exactly as written.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both tests look only for a substring of the title, so a title holding both words would count as
// a receipt and as an invoice.
bool Receipt(const Document& d) { return d.title.find("PARAGON") != std::string::npos; }
bool Invoice(const Document& d) { return d.title.find("FAKTURA") != std::string::npos; }

// Goods lines of receipts that satisfy pred, counted per document.
std::function<int(const Document&)> ReceiptLines(std::function<bool(const std::string&)> pred) {
  // Non-receipts give 0. A receipt gives the number of its goods lines that satisfy pred, so
  // Expected pushes a receipt with two matching lines twice, once per hit the engine renders.
  return [pred](const Document& d) {
    if (!Receipt(d)) return 0;
    int n = 0;
    for (const auto& line : archivetest::GoodsLines(d)) n += pred(line) ? 1 : 0;
    return n;
  };
}

// Only ASCII a..z are raised (for example 'a' minus 32 gives 'A'); every other byte, high
// code-page bytes included, is left as it is.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The journal is generated once for the whole suite. Each test writes it afresh into its own
// temporary archive folder and loads the records, so files a test deletes or copies never reach
// another test.
class ArchiveEngine : public ::testing::Test {
 protected:
  static constexpr int kDays = 60;

  // A fixed seed makes every run of the suite see the same documents, so expected printout lists
  // are reproducible.
  static void SetUpTestSuite() {
    fixtures::JournalOptions o;
    o.days = kDays;
    o.seed = 11;
    o.itemsMax = 5;
    // Held through a static pointer shared by all tests of the suite and freed in
    // TearDownTestSuite.
    journal_ = new fixtures::GeneratedJournal(fixtures::GenerateJournal(o));
  }
  static void TearDownTestSuite() {
    delete journal_;
    journal_ = nullptr;
  }

  void SetUp() override {
    dir_ = work_.Path() / "archiwum";
    fs::create_directories(dir_);
    // names_ is indexed by file number, which the tests use to delete or copy a given day's file.
    names_ = archivetest::WriteArchive(*journal_, dir_);
    // One record per written file; an ASSERT here stops the test before any search runs on a
    // partial list.
    ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), kDays);
  }

  // Runs one operation; the printout numbers of the documents rendered, in
  // order.
  std::vector<int> Run(int code, const std::function<void(PrinterRDORepType&)>& fill = {}) {
    // job_ is reused across the rows of a test, so every field a row may change is reset first;
    // otherwise a range or name from one row would leak into the next.
    job_.operation = code;
    job_.archiveDirectory = dir_.string();
    job_.showCollectedLines = true;
    job_.toFile = true;
    job_.outputDirectory = work_.Path().string() + "/";
    job_.outputName = "wynik.txt";
    // The limit is set high enough that it never cuts the output file these searches compare.
    job_.outputLimit = 20000000;
    job_.charCount = 0;
    job_.uniqueNumber = "ABC1234567890";
    job_.SetName("");
    job_.vatLetter = 'A';
    job_.vatValue.clear();
    job_.abort = false;
    job_.documentNumber = 0;
    job_.firstFile = job_.lastFile = 0;
    // fill runs after the defaults so a row overrides only what it names.
    if (fill) fill(job_);
    RunArchiveJob(&job_, true, records_);
    output_ = ReadAll(work_.Path() / "wynik.txt");
    // The printout numbers are parsed back out of the output file, not taken from the engine.
    return archivetest::RenderedPrintouts(output_);
  }

  // What the generator says a search over days [first, last] renders.
  std::vector<int> Expected(int first, int last, const std::function<int(const Document&)>& times) {
    // Days are inclusive; a range such as 1..0 yields an empty list, which rows use to mean
    // "nothing rendered". Day indices match the file numbers the rows pass, as the one-file row at
    // 17 shows.
    std::vector<int> out;
    for (int day = first; day <= last; ++day) {
      for (const auto& d : archivetest::Documents(journal_->days[static_cast<std::size_t>(day)]))
        for (int k = times(d); k > 0; --k) out.push_back(d.printout);
    }
    return out;
  }

  // The printout number of the first document of the day that satisfies pred.
  int FirstPrintout(int day, const std::function<bool(const Document&)>& pred) {
    for (const auto& d : archivetest::Documents(journal_->days[static_cast<std::size_t>(day)]))
      if (pred(d)) return d.printout;
    // -1 when no document of the day matches; the callers assert a positive number.
    return -1;
  }

  static fixtures::GeneratedJournal* journal_;
  testsupport::TempWorkDir work_;
  fs::path dir_;
  std::vector<std::string> names_;
  // The record list is built with FileDirNumberCompare as its comparator.
  DynamicPtrArrayClass<FileDirType> records_{&FileDirNumberCompare};
  PrinterRDORepType job_;
  std::string output_;
};

fixtures::GeneratedJournal* ArchiveEngine::journal_ = nullptr;

TEST_F(ArchiveEngine, SearchesAnswerWhatTheGeneratorWrote) {
  const std::string bread = "CHLEB \xAFYTNI";  // "Chleb żytni" as the user types it
  const std::string breadText = "Chleb \xBFytni";
  const std::string apples = "Jab\xB3ka \x9Cwie\xBF" "e";
  // The receipt comes from day 30 and the invoice from day 31, so the out-of-range row (files
  // 31..40) must find no receipt.
  const int receipt = FirstPrintout(30, [](const Document& d) {
    return d.title.find("PARAGON FISKALNY") != std::string::npos;
  });
  const int invoice = FirstPrintout(31, Invoice);
  ASSERT_GT(receipt, 0);
  ASSERT_GT(invoice, 0);

  // A row whose times is empty expects no output. hits = false marks rows that give a counting
  // function but expect it to yield nothing.
  struct Row {
    const char* what;
    int code;
    std::function<void(PrinterRDORepType&)> fill;
    int firstDay, lastDay;
    std::function<int(const Document&)> times;
    bool hits = true;
  };
  // Matches pred against only the first field of each receipt goods line.
  auto fields = [](std::function<bool(const std::string&)> pred) {
    return ReceiptLines([pred](const std::string& line) { return pred(archivetest::FirstField(line)); });
  };
  const std::vector<Row> rows = {
      {"whole name, every line", 9, [&](auto& j) { j.SetName(bread); }, 1, kDays - 1,
       fields([&](const std::string& f) { return f == breadText; })},
      {"whole name typed in lower case", 9, [&](auto& j) { j.SetName("chleb \xBFytni"); }, 1,
       kDays - 1, fields([&](const std::string& f) { return f == breadText; })},
      {"whole name in a range", 10, [&](auto& j) { j.SetName(bread); j.firstFile = 10; j.lastFile = 19; },
       10, 19, fields([&](const std::string& f) { return f == breadText; })},
      {"the start of a name is no whole name", 9, [](auto& j) { j.SetName("KAWA"); }, 1, kDays - 1,
       fields([](const std::string&) { return false; }), false},
      {"fragment", 14, [](auto& j) { j.SetName("ARNIST"); }, 1, kDays - 1,
       fields([](const std::string& f) { return Upper(f).find("ARNIST") != std::string::npos; })},
      {"fragment with Polish letters", 14, [](auto& j) { j.SetName("\x8CWIE\xAF"); }, 1, kDays - 1,
       fields([&](const std::string& f) { return f == apples; })},
      {"fragment crossing the blank run", 15,
       [](auto& j) { j.SetName("ZIARNISTA 1"); j.firstFile = 1; j.lastFile = 30; }, 1, 30,
       fields([](const std::string&) { return false; }), false},
      {"VAT letter A", 12, [](auto& j) { j.vatLetter = 'A'; }, 1, kDays - 1,
       ReceiptLines([](const std::string& l) { return l.back() == 'A'; })},
      {"VAT letter G in a range", 13, [](auto& j) { j.vatLetter = 'G'; j.firstFile = 5; j.lastFile = 25; },
       5, 25, ReceiptLines([](const std::string& l) { return l.back() == 'G'; })},
      {"VAT letter outside A..G", 12, [](auto& j) { j.vatLetter = 'H'; }, 1, 0, {}},
      {"whole name and VAT letter", 16, [&](auto& j) { j.SetName(bread); j.vatLetter = 'C'; }, 1,
       kDays - 1,
       ReceiptLines([&](const std::string& l) {
         // Both the whole name and the VAT letter, the line's last character, must match on the
         // same line.
         return archivetest::FirstField(l) == breadText && l.back() == 'C';
       })},
      {"receipt by number", 5, [&](auto& j) { j.documentNumber = receipt; }, 1, kDays - 1,
       [&](const Document& d) { return d.printout == receipt ? 1 : 0; }},
      {"receipt number of an invoice", 5, [&](auto& j) { j.documentNumber = invoice; }, 1, 0, {}},
      {"receipt by number outside the range", 6,
       [&](auto& j) { j.documentNumber = receipt; j.firstFile = 31; j.lastFile = 40; }, 1, 0, {}},
      {"invoice by number", 20, [&](auto& j) { j.documentNumber = invoice; }, 1, kDays - 1,
       [&](const Document& d) { return d.printout == invoice ? 1 : 0; }},
      {"title, first match", 7, [](auto& j) { j.SetName("raport fiskalny dobowy"); }, 1, kDays - 1,
       [](const Document& d) {
         // One per daily report. The row expects every such document, not only the first.
         return d.title.find("RAPORT FISKALNY DOBOWY") != std::string::npos ? 1 : 0;
       }},
      {"a title's start is no title", 8,
       [](auto& j) { j.SetName("RAPORT FISKALNY"); j.firstFile = 1; j.lastFile = 9; }, 1, 0, {}},
      {"one file", 1, [](auto& j) { j.firstFile = 17; }, 17, 17, [](const Document&) { return 1; }},
      {"a range of files", 2, [](auto& j) { j.firstFile = 3; j.lastFile = 6; }, 3, 6,
       [](const Document&) { return 1; }},
      {"a range given backwards lists the last file", 2, [](auto& j) { j.firstFile = 9; j.lastFile = 4; },
       4, 4, [](const Document&) { return 1; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<int> got = Run(row.code, row.fill);
    // A row without times expects an empty list.
    const std::vector<int> want = row.times ? Expected(row.firstDay, row.lastDay, row.times)
                                            : std::vector<int>{};
    EXPECT_EQ(got, want);
    // Guards against a row passing only because both sides are empty.
    if (row.hits && row.times) {
      EXPECT_FALSE(want.empty());  // the row is no empty case
    }
  }
}

TEST_F(ArchiveEngine, OutputNamesAreSafeAndUnknownCodesDoNothing) {
  Run(9, [](auto& j) { j.SetName("A/B:C*\\D"); });
  const std::string& name = job_.outputPath;
  // rfind at position 0 is a prefix test.
  EXPECT_EQ(name.rfind("AR_", 0), 0u) << name;
  // Each of '/', ':', '*' and '\\' becomes '_': "A/B:C*\\D" turns into "A_B_C__D".
  EXPECT_NE(name.find("_ABC1234567890_Nazwa_A_B_C__D.txt"), std::string::npos) << name;
  EXPECT_EQ(name.find('/'), std::string::npos);

  Run(7, [](auto& j) { j.SetName("RAPORT"); });
  EXPECT_NE(job_.outputPath.find("Tytu\xC5\x82_RAPORT.txt"), std::string::npos) << job_.outputPath;

  // These codes render nothing, set no output path and leave the result at 0.
  for (int code : {0, 18, 19, 34, 49, 51}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(Run(code).empty());
    EXPECT_TRUE(job_.outputPath.empty());
    EXPECT_EQ(job_.result, 0);
  }
}

TEST_F(ArchiveEngine, AbortEndsASearchButNotAListing) {
  const auto searched = Run(12, [](auto& j) {
    j.vatLetter = 'A';
    j.abort = true;
  });
  // An abort already set ends the search after at most one document.
  EXPECT_LE(searched.size(), 1u);
  // The same abort is ignored by a listing, which renders the whole range 2..4.
  const auto listed = Run(2, [](auto& j) {
    j.firstFile = 2;
    j.lastFile = 4;
    j.abort = true;
  });
  EXPECT_EQ(listed, Expected(2, 4, [](const Document&) { return 1; }));
}

TEST_F(ArchiveEngine, OutputLimitStopsTheWindowLinesOnly) {
  // Without an output file the limit ends the walk; with one, the file gets
  // everything.
  job_.toFile = false;
  // The reader is driven directly, with no output file, so the window-line limit applies.
  job_.operation = 2;
  job_.firstFile = 1;
  job_.lastFile = 20;
  job_.archiveDirectory = dir_.string();
  job_.showCollectedLines = true;
  job_.outputLimit = 3000;
  CharBufClass table;
  BufferStreamClass reader(dir_.string() + "/", &job_, &records_);
  // Giving the reader a line table makes it collect lines, which is what the limit counts.
  reader.lineTable = &table;
  job_.charCount = 0;
  reader.RenderRange(1, 20);
  EXPECT_TRUE(reader.Stopped());
  // The walk stops only after crossing the limit, and the overrun stays within the bound asserted
  // below.
  EXPECT_GT(job_.charCount, 3000);
  EXPECT_LT(job_.charCount, 3000 + 41 * 60);
  // Through Run with an output file, the same 3000 limit does not shorten the list.
  EXPECT_EQ(Run(2, [](auto& j) { j.firstFile = 1; j.lastFile = 20; j.outputLimit = 3000; }),
            Expected(1, 20, [](const Document&) { return 1; }));
}

// Gaps, duplicates and a missing opening file: file numbers select files by
// their numbers.
TEST_F(ArchiveEngine, FileNumbersSelectFilesByNumber) {
  // File 1 is gone from disk before the records are reloaded.
  fs::remove(dir_ / names_[1]);
  // A second copy of file 5 under another date.
  fs::copy_file(dir_ / names_[5], dir_ / "Z0005.ABC1234567890_2030-01-01.ej");
  // The count stays kDays: 60 files minus file 1 plus the second copy of file 5.
  ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), kDays);
  const auto all = [](const Document&) { return 1; };

  EXPECT_EQ(Run(1, [](auto& j) { j.firstFile = 3; }), Expected(3, 3, all));
  // File 1 no longer exists, so asking for it renders nothing.
  EXPECT_TRUE(Run(1, [](auto& j) { j.firstFile = 1; }).empty());
  std::vector<int> twice = Expected(5, 5, all);
  twice.insert(twice.end(), twice.begin(), twice.end());
  // Both copies of file 5 are rendered, so its documents appear twice.
  EXPECT_EQ(Run(1, [](auto& j) { j.firstFile = 5; }), twice);
  // The output name carries the 2026 date, not the copy's 2030 date.
  EXPECT_NE(job_.outputPath.find("Plik_2026-"), std::string::npos) << job_.outputPath;
  // The range 1..3 renders files 2 and 3, the ones that exist.
  EXPECT_EQ(Run(2, [](auto& j) { j.firstFile = 1; j.lastFile = 3; }), Expected(2, 3, all));
  // Beyond the ends: the first and the last file.
  EXPECT_EQ(Run(1, [](auto& j) { j.firstFile = -5; }), Expected(0, 0, all));
  // Numbers past either end select the first or the last file.
  EXPECT_EQ(Run(1, [](auto& j) { j.firstFile = 9999; }), Expected(kDays - 1, kDays - 1, all));
  const auto reports = [](const Document& d) {
    return d.title.find("RAPORT FISKALNY DOBOWY") != std::string::npos ? 1 : 0;
  };
  std::vector<int> whole = Expected(2, kDays - 1, reports);
  // Index 3 follows the reports of days 2 to 4 when each has one, so the copy's report sits beside
  // day 5's.
  whole.insert(whole.begin() + 3, Expected(5, 5, reports).front());
  EXPECT_EQ(Run(7, [](auto& j) { j.SetName("RAPORT FISKALNY DOBOWY"); }), whole);

  // Without the opening file the whole archive starts at the first file there is.
  fs::remove(dir_ / names_[0]);
  // 60 records minus file 0 leaves 59.
  ASSERT_EQ(LoadArchiveRecords(dir_.string(), records_), kDays - 1);
  EXPECT_EQ(Run(7, [](auto& j) { j.SetName("RAPORT FISKALNY DOBOWY"); }), whole);
  // The lowest file now present is 2, so -5 selects it.
  EXPECT_EQ(Run(1, [](auto& j) { j.firstFile = -5; }), Expected(2, 2, all));
}

// A file of the range that has gone since the list was loaded is skipped
// (and said); the files after it are read once each.
TEST_F(ArchiveEngine, MissingFileInARangeIsSkipped) {
  // File 4 is removed after SetUp loaded the records, so the list still names it.
  fs::remove(dir_ / names_[4]);
  std::vector<std::string> said;
  BufferStreamClass reader(dir_.string() + "/", &job_, &records_);
  // One line is reported per skipped file; the test expects exactly one, naming file 4.
  reader.onSkippedFile = [&](const std::string& line) { said.push_back(line); };
  job_.outputLimit = 20000000;
  job_.showCollectedLines = false;
  // RenderRange returns how many documents were rendered: the documents of days 2, 3, 5 and 6.
  EXPECT_EQ(reader.RenderRange(2, 6), static_cast<int>(Expected(2, 3, [](const Document&) { return 1; }).size() +
                                                      Expected(5, 6, [](const Document&) { return 1; }).size()));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(names_[4]), std::string::npos);

  std::vector<int> want = Expected(2, 3, [](const Document&) { return 1; });
  for (int p : Expected(5, 6, [](const Document&) { return 1; })) want.push_back(p);
  // The full job gives the same printouts as the direct reader, in file order.
  EXPECT_EQ(Run(2, [](auto& j) { j.firstFile = 2; j.lastFile = 6; }), want);
}

}  // namespace
