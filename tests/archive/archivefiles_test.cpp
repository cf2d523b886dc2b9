// What the archive window and the archive operations take from an archive
// folder: one file per archive name, no links, no file larger than any
// journal file, list lines whose sizes never run into the unique number, and
// the copy's closing printout readable by the listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archcontrolclass.h"
#include "archive/Archdoingclass.h"
#include "archive/Archiveconvert.h"
#include "archive/Archivefile.h"
#include "archive/Archiveloader.h"
#include "archive/Archivereport.h"
#include "archive/Bufferstream.h"
#include "device/Ibuffer.h"
#include "jobs/Jobrecord.h"
#include "tests/archive/Generatedarchive.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnique = "ABC1234567890";

// Every reader of archive files refuses a file one byte over the bound and
// takes one of exactly the bound; the archive window's walk says which file
// it passed by.
TEST(ArchiveFileBound, NoReaderTakesAFileOverTheBound) {
  testsupport::TempWorkDir work;
  const fs::path dir = work.Path() / "archiwum";
  fs::create_directories(dir);
  // Plain text (no compressed stream), sound whatever its length.
  std::string text = "\x0C";
  while (text.size() < 300) text += "PARAGON FISKALNY NR 12\r";
  ASSERT_TRUE(ArchControlClass::IsPlainText(text.substr(1)));
  const std::string name = archivetest::ArchiveFileName(1, kUnique, "2026-01-01");
  const fs::path path = dir / name;
  archivetest::WriteBytes(path, text);
  DynamicPtrArrayClass<FileDirType> records(&FileDirNumberCompare);
  ASSERT_EQ(LoadArchiveRecords(dir.string(), records), 1);

  struct Reader {
    const char* name;
    std::function<bool()> reads;
  };
  std::vector<std::string> skipped;
  const std::vector<Reader> readers = {
      {"the run's check", [&] {
         ArchControlClass checker;
         return checker.LoadFile(path.string()) && checker.Block().View() == text;
       }},
      {"the engine's walk", [&] {
         PrinterRDORepType job;
         job.outputLimit = 20000000;
         std::string out;
         BufferStreamClass reader(dir.string() + "/", &job, &records);
         reader.outputFile = &out;
         reader.onSkippedFile = [&](const std::string& line) { skipped.push_back(line); };
         reader.RenderRange(0, 0);
         return !out.empty();
       }},
      {"the text conversions", [&] {
         std::string journal;
         return ReadArchiveJournal(path.string(), journal);
       }},
      {"the bounded read itself", [&] {
         std::string bytes;
         return ReadArchiveFile(path.string(), bytes) && bytes == text;
       }},
  };
  const auto size = static_cast<std::int64_t>(text.size());
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    SetArchiveFileLimit(size);
    EXPECT_TRUE(r.reads());
    SetArchiveFileLimit(size - 1);
    EXPECT_FALSE(r.reads());
  }
  SetArchiveFileLimit(0);
  EXPECT_EQ(ArchiveFileLimit(), kArchiveFileLimitDefault);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0], "Pomini\xEAto nieczytelny plik archiwum: " + name);
}

// The list shows sizes of any width apart from the unique number, and
// keeps the ten-place column for the sizes that fit it.
TEST(ArchiveListLines, SizesStayApartFromTheUniqueNumber) {
  FileDirType record;
  record.fileName = archivetest::ArchiveFileName(7, kUnique, "2026-01-01");
  record.nameToken = kUnique;
  struct Case {
    std::int64_t size;
    std::string line;
  };
  const std::vector<Case> cases = {
      {61, "Z0007   ABC1234567890        61"},
      {999999999, "Z0007   ABC1234567890 999999999"},
      {3221225472, "Z0007   ABC1234567890 3221225472"},
      {99999999999, "Z0007   ABC1234567890 99999999999"},
  };
  for (const Case& c : cases) {
    record.size = c.size;
    EXPECT_EQ(ArchiveListLine(record), c.line);
  }
  record.size = 3221225472;
  EXPECT_EQ(ArchiveTextListLine(record, 12345678901), "Z0007 ABC1234567890 3221225472 12345678901");
}

// A copy of an archive file whose name differs only in letter case is the
// same file to the archiving run, and a link is no archive file to it: the
// window lists them the same way. Files of one number with different dates
// stay apart.
TEST(ArchiveFolderListing, OneFilePerNameAndNoLinks) {
  testsupport::TempWorkDir work;
  const fs::path dir = work.Path() / "archiwum";
  const fs::path elsewhere = work.Path() / "gdzie_indziej";
  fs::create_directories(dir);
  fs::create_directories(elsewhere);
  const std::string ten = archivetest::ArchiveFileName(10, kUnique, "2026-01-10");
  std::string lowerTen = ten;
  for (char& c : lowerTen) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lowerTen.replace(lowerTen.size() - 3, 3, ".EJ");
  archivetest::WriteBytes(dir / lowerTen, "copy");
  archivetest::WriteBytes(dir / ten, "file");
  archivetest::WriteBytes(dir / archivetest::ArchiveFileName(11, kUnique, "2026-01-11"), "a");
  archivetest::WriteBytes(dir / archivetest::ArchiveFileName(11, kUnique, "2026-01-12"), "b");
  archivetest::WriteBytes(elsewhere / "secret.txt", "not an archive file");
  fs::create_symlink(elsewhere / "secret.txt", dir / archivetest::ArchiveFileName(12, kUnique, "2026-01-12"));

  DynamicPtrArrayClass<FileDirType> records(&FileDirNumberCompare);
  ASSERT_EQ(LoadArchiveRecords(dir.string(), records), 3);
  EXPECT_EQ(records.At(0)->fileName, ten);
  EXPECT_EQ(records.At(1)->number, 11);
  EXPECT_EQ(records.At(2)->number, 11);
}

// The copy's closing printout (plain text, listed and counted by the window)
// is shown by the listing of one file and at the end of a range, line for
// line as the module keeps it.
TEST(ArchiveClosingFile, ListingsShowItsText) {
  testsupport::TempWorkDir work;
  fixtures::JournalOptions o;
  o.days = 4;
  o.seed = 6;
  o.closing = true;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  const fs::path dir = work.Path() / "archiwum";
  fs::create_directories(dir);
  const std::vector<std::string> names = archivetest::WriteArchive(journal, dir);
  // The module keeps the closing record as plain text, ended by its end bytes.
  archivetest::WriteBytes(dir / names.back(), journal.closingRecord + "\x1A\xFF");
  const std::string& record = journal.closingRecord;
  const std::vector<std::string> closingLines = {record.substr(0, record.find("\r\n")),
                                                 record.substr(record.find("\r\n") + 2)};
  ASSERT_EQ(closingLines[1].size(), 40u);

  PrinterRDORepType job;
  job.archiveDirectory = dir.string();
  DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
  const ArchiveDirectoryView view = LoadArchiveDirectoryView(job, list);
  ASSERT_EQ(view.count, 5);
  const int closing = view.lastNumber;
  ASSERT_NE(list.At(4)->flag & kClosingRecordFlag, 0);

  auto run = [&](int operation, int first, int last) {
    job.operation = operation;
    job.firstFile = first;
    job.lastFile = last;
    job.showCollectedLines = true;
    job.toFile = true;
    job.outputDirectory = work.Path().string() + "/";
    job.outputName = "wynik.txt";
    job.outputLimit = 20000000;
    RunArchiveJob(&job, true, list);
    iBuffer b;
    b.LoadFromFile((work.Path() / "wynik.txt").string());
    return archivetest::CrLfLines(b.ToString());
  };
  EXPECT_EQ(run(1, closing, closing), closingLines);
  const std::vector<std::string> range = run(2, closing - 1, closing);
  ASSERT_GT(range.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(range.end() - 2, range.end()), closingLines);
  const std::vector<std::string> lastDay = run(1, closing - 1, closing - 1);
  EXPECT_EQ(range.size(), lastDay.size() + 2);
}

// A 3 GB file (sparse) named like the last archive file: the window's load
// lists and counts it, shows its size apart from the unique number, takes
// the closing data from the file before it, and the listing of it says it
// was passed by.
TEST(ArchiveFileBound, TheWindowsLoadPassesAHugeFileBy) {
  testsupport::TempWorkDir work;
  fixtures::JournalOptions o;
  o.days = 4;
  o.seed = 8;
  const fixtures::GeneratedJournal journal = fixtures::GenerateJournal(o);
  const fs::path dir = work.Path() / "archiwum";
  fs::create_directories(dir);
  const std::vector<std::string> names = archivetest::WriteArchive(journal, dir);
  const std::string huge = archivetest::ArchiveFileName(4, kUnique, "2026-12-01");
  archivetest::WriteBytes(dir / huge, "");
  fs::resize_file(dir / huge, std::uintmax_t{3} << 30);

  PrinterRDORepType job;
  job.archiveDirectory = dir.string();
  DynamicPtrArrayClass<FileDirType> list(&FileDirNumberCompare);
  const ArchiveDirectoryView view = LoadArchiveDirectoryView(job, list);
  ASSERT_EQ(view.count, 5);
  EXPECT_EQ(view.lines.back(), "Z0004   ABC1234567890 3221225472");
  EXPECT_TRUE(view.closingLoaded);
  ASSERT_TRUE(view.ratesKnown);
  for (std::size_t r = 0; r < 7; ++r) EXPECT_EQ(view.rates[r], journal.days.back().rates[r]) << r;

  std::vector<std::string> said;
  job.outputLimit = 20000000;
  BufferStreamClass reader(dir.string() + "/", &job, &list);
  reader.onSkippedFile = [&](const std::string& line) { said.push_back(line); };
  EXPECT_EQ(reader.RenderRange(4, 4), 0);
  EXPECT_EQ(said, std::vector<std::string>{"Pomini\xEAto nieczytelny plik archiwum: " + huge});
}

}  // namespace
