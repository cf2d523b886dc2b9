// The work files, the output-path rule and the busy flag for work outside a
// job.
#include "jobs/Workfiles.h"

#include <gtest/gtest.h>

#include "jobs/Jobrecord.h"
#include "tests/support/Tempworkdir.h"

namespace {

TEST(WorkFiles, NamesDifferingOnlyInCaseAreOneFile) {
  testsupport::TempWorkDir dir;
  const auto root = dir.Path() / "praca";
  WorkFilesType files(root);
  struct Case {
    const char* name;
    std::filesystem::path path;
  };
  const Case cases[] = {
      {"C:\\RO_PRINER.txt", root / "RO_PRINER.txt"},
      {"c:\\RO_PRINER.txt", root / "RO_PRINER.txt"},
      {"c:\\ro_priner.TXT", root / "RO_PRINER.txt"},
      {"RO_PRINER.txt", root / "RO_PRINER.txt"},
      {"C:\\copydecodefile.txt", root / "CopyDecodeFile.txt"},
      {"c:\\ro_file_10.txt", root / "RO_File_10.txt"},
      {"C:\\sub\\Inny.txt", root / "sub" / "Inny.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(files.Path(c.name), c.path) << c.name;
  // Without a root of its own it follows the program's work directory.
  EXPECT_EQ(WorkFilesType().Path("C:\\RO_PRINER.txt"), dir.Path() / "RO_PRINER.txt");
}

TEST(WorkFiles, TheOutputFileNeverLandsInTheRoot) {
  testsupport::TempWorkDir dir;
  PrinterRDORepType job;
  job.outputName = "wynik.txt";
  struct Case {
    const char* directory;
    std::string path;
  };
  const Case cases[] = {
      // No folder named: the user's files folder, never the work files'.
      {"", (dir.UserFiles() / "wynik.txt").string()},
      {"/tmp/a/", "/tmp/a/wynik.txt"},
      {"/tmp/a", "/tmp/a/wynik.txt"},
      {"C:\\dane\\", (dir.Path() / "dane" / "wynik.txt").string()},
  };
  for (const auto& c : cases) {
    job.outputDirectory = c.directory;
    EXPECT_EQ(JobOutputFile(job), c.path) << c.directory;
  }
}

TEST(WorkFiles, WorkOutsideAJobHoldsTheBusyFlag) {
  PrinterRDORepType job;
  {
    JobBusyGuard first(job);
    EXPECT_TRUE(first.Taken());
    EXPECT_TRUE(job.busy);
    JobBusyGuard second(job);
    EXPECT_FALSE(second.Taken());
  }
  EXPECT_FALSE(job.busy);
  job.busy = true;  // a job runs
  { JobBusyGuard refused(job); }
  EXPECT_TRUE(job.busy);
}

}  // namespace
