// The CD writing service: its sequence of states against a scripted writer,
// and a real write of the staging folder into an ISO image with xorriso.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/Cdburnservice.h"
#include "archive/Savedatawindow.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/support/Recordingwindow.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A writer that answers from a script and keeps every command.
struct ScriptedWriter {
  bool installed = true;
  std::string devices;
  int writeStatus = 0;
  std::vector<std::vector<std::string>> calls;

  CD_BurnService::Runner Runner() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      platform::ProcessResult r;
      r.started = installed;
      if (!installed) return r;
      r.exitStatus = 0;
      if (argv.size() > 1 && argv[1] == "-devices") {
        r.output = devices;
        r.exitStatus = devices.empty() ? 32 : 0;
      } else if (argv.size() > 1 && argv[1] != "-version") {
        r.exitStatus = writeStatus;
      }
      return r;
    };
  }
};

constexpr const char* kOneDrive =
    "0  -dev '/dev/sr0' rwrw-- :  'MAKER' 'WRITER'\n";

class CdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetPrompt(&prompt); }
  void TearDown() override { platform::SetPrompt(nullptr); }
  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  testsupport::RecordingWindow owner{{"ListBox"}};
  ScriptedWriter writer;
};

TEST_F(CdServiceTest, WithADriveOneStepIsReadyAndAWriteStartsOver) {
  writer.devices = kOneDrive;
  CD_BurnService service(&owner, writer.Runner());
  EXPECT_EQ(service.Step(), 1);
  EXPECT_EQ(service.State(), 4);
  EXPECT_EQ(service.RecorderDrive(), "/dev/sr0");
  EXPECT_EQ(service.BurnAreaPath(), (work.Path() / "cd").string());

  writer.writeStatus = 1;
  EXPECT_EQ(service.Burn(), kSaveBurnFailed);
  EXPECT_EQ(service.LastResult(), kSaveBurnFailed);
  EXPECT_EQ(service.State(), 5);
  writer.writeStatus = 0;
  EXPECT_EQ(service.Burn(), 1);
  EXPECT_EQ(service.State(), 0);
  const std::vector<std::string>& write = writer.calls.back();
  EXPECT_NE(std::find(write.begin(), write.end(), "/dev/sr0"), write.end());
  EXPECT_NE(std::find(write.begin(), write.end(), "-joliet"), write.end());
  // The next use asks for everything again.
  writer.calls.clear();
  owner.lists["ListBox"] = {u"a"};
  EXPECT_EQ(service.SaveWindowToStaging("x.txt"), 1);
  EXPECT_EQ(writer.calls.size(), 2u);
  EXPECT_EQ(service.State(), 4);
}

TEST_F(CdServiceTest, FailuresStopTheSequenceWhereTheyHappenAndSavesStillWork) {
  writer.installed = false;
  CD_BurnService service(&owner, writer.Runner());
  EXPECT_EQ(service.Step(), kSaveNoWriter);
  EXPECT_EQ(service.State(), 1);
  // A save into the staging folder is still made, but while the service is
  // not ready it reports the failure that stops it, which stays the last
  // result; so does a save into a sub-folder.
  owner.lists["ListBox"] = {u"jeden"};
  EXPECT_EQ(service.SaveWindowToStaging("a.txt"), kSaveNoWriter);
  EXPECT_EQ(testsupport::ReadFile(work.Path() / "cd" / "a.txt"), "jeden\r\n");
  EXPECT_EQ(service.LastResult(), kSaveNoWriter);
  const std::vector<std::string> five(5, "w");
  EXPECT_EQ(service.SaveWindowToStagingFolder("ABC\\b.txt", five), kSaveNoWriter);
  EXPECT_EQ(testsupport::ReadFile(work.Path() / "cd" / "ABC" / "b.txt"), "w\r\nw\r\nw\r\nw\r\nw\r\n");
  EXPECT_EQ(service.LastResult(), kSaveNoWriter);
  EXPECT_EQ(service.Burn(), kSaveNoWriter);

  // Without a drive: ready, no second question to the writer, no write.
  writer.installed = true;
  EXPECT_EQ(service.Step(), 1);
  EXPECT_EQ(service.State(), 3);
  const std::size_t calls = writer.calls.size();
  EXPECT_EQ(service.Step(), 1);
  EXPECT_EQ(writer.calls.size(), calls);
  EXPECT_EQ(service.RecorderDrive(), "");
  EXPECT_EQ(service.Burn(), kSaveNoRecorder);

  service.SetState(42);
  EXPECT_EQ(service.Step(), 1);
  EXPECT_EQ(service.State(), 3);
}

TEST_F(CdServiceTest, NoStagingFolderIsReportedByEveryOperation) {
  const fs::path file = work.Path() / "plain-file";
  Write(file, "x");
  platform::SetWorkDirectoryOverride(file);
  CD_BurnService service(&owner, writer.Runner());
  EXPECT_EQ(service.Step(), kSaveNoFolder);
  EXPECT_EQ(service.SaveWindowToStaging("a.txt"), kSaveNoFolder);
  EXPECT_EQ(service.Burn(), kSaveNoFolder);
  EXPECT_EQ(service.State(), 0);
  EXPECT_TRUE(writer.calls.empty());
  platform::SetWorkDirectoryOverride(work.Path());
}

TEST_F(CdServiceTest, CopiesAskBeforeReplacingOtherBytes) {
  CD_BurnService service(&owner, writer.Runner());
  const fs::path source = work.Path() / "Z0001.ej";
  const fs::path staged = work.Path() / "cd" / "ABC" / "Z0001.ej";
  EXPECT_NE(service.CopyToBurnArea((work.Path() / "missing").string(), "ABC\\Z0001.ej"), 1);
  EXPECT_FALSE(fs::exists(staged.parent_path()) && !fs::is_empty(staged.parent_path()));

  Write(source, std::string(5000, '\x81'));
  EXPECT_EQ(service.CopyToBurnArea(source.string(), "ABC\\Z0001.ej"), 1);
  EXPECT_EQ(testsupport::ReadFile(staged), testsupport::ReadFile(source));
  // The same bytes again: nothing to ask.
  EXPECT_EQ(service.CopyToBurnArea(source.string(), "ABC\\Z0001.ej"), 1);
  EXPECT_TRUE(prompt.Entries().empty());
  Write(source, "other");
  prompt.QueueAnswer(platform::Answer::No);
  EXPECT_EQ(service.CopyToBurnArea(source.string(), "ABC\\Z0001.ej"), kSaveDeclined);
  EXPECT_EQ(testsupport::ReadFile(staged), std::string(5000, '\x81'));
  EXPECT_EQ(prompt.Entries().size(), 1u);
}

// xorriso as installed, except that it is told no drive exists, so the test
// never touches a real recorder.
CD_BurnService::Runner NoDriveXorriso() {
  return [](const std::vector<std::string>& argv) {
    if (argv.size() > 1 && argv[1] == "-devices") {
      platform::ProcessResult r;
      r.started = true;
      r.exitStatus = 32;
      return r;
    }
    return platform::RunProcess(argv);
  };
}

TEST_F(CdServiceTest, TheStagingFolderGoesIntoAnImageWithItsPolishNamesAndBytes) {
  if (!platform::ProgramAvailable("xorriso")) GTEST_SKIP() << "xorriso is not installed";
  const fs::path staging = work.Path() / "cd";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ABC1234567890/Z0001.ABC1234567890_2026-11-02.ej", std::string(70000, '\x7F')},
      {"ABC1234567890/Raport_\xC5\xBC\xC3\xB3\xC5\x82w_za_pa\xC5\xBA" "dziernik.txt",
       "zawarto\x9C\xE6\r\n"},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA.txt", std::string(3, '\0') + "\xFF"},
  };
  for (const auto& [name, bytes] : files) Write(staging / name, bytes);

  CD_BurnService service(&owner, NoDriveXorriso());
  EXPECT_EQ(service.Burn(), kSaveNoRecorder);
  const fs::path image = work.Path() / "obrazy" / "p\xC5\x82yta.iso";
  service.SetImagePath(image.string());
  ASSERT_EQ(service.Burn(), 1);
  ASSERT_TRUE(fs::exists(image));
  EXPECT_FALSE(fs::exists(image.string() + ".part"));

  // Read back through the Joliet tree alone.
  const fs::path out = work.Path() / "out";
  const platform::ProcessResult r = platform::RunProcess(
      {"xorriso", "-local_charset", "UTF-8", "-rockridge", "off", "-joliet", "on", "-indev",
       "stdio:" + image.string(), "-osirrox", "on", "-extract", "/", out.string()});
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::ReadFile(out / name), bytes);
  }
}

}  // namespace
