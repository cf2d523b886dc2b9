// The CD writing service: its sequence of states against a scripted writer,
// and a real write of the staging folder into an ISO image with xorriso.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/Cdburnservice.h"
#include "archive/Savedatawindow.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"
#include "tests/archive/Scriptedwriter.h"
#include "tests/support/Recordingwindow.h"
#include "tests/support/Readfile.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

using cdtest::kOneDrive;
using cdtest::ScriptedWriter;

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

// Every way a copy can meet the staging folder, with sources larger than one
// piece of the copy and differences only past the first piece.
TEST_F(CdServiceTest, ACopyComparesWithTheStagedFileAndAsksOnlyWhenTheBytesDiffer) {
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
  std::string lastByteOther = big;
  lastByteOther.back() = static_cast<char>(lastByteOther.back() ^ 1);
  enum class Source { File, Missing, Folder };
  struct Case {
    const char* what;
    Source source;
    std::string sourceBytes;
    std::optional<std::string> staged;  // bytes already staged
    platform::Answer answer;
    int expected;
    bool asked;
    std::optional<std::string> after;  // staged afterwards
  };
  const std::string empty;
  const Case cases[] = {
      {"new", Source::File, big, std::nullopt, platform::Answer::Yes, kSaveOk, false, big},
      {"new and empty", Source::File, empty, std::nullopt, platform::Answer::Yes, kSaveOk, false,
       ""},
      {"the same bytes", Source::File, big, big, platform::Answer::No, kSaveOk, false, big},
      {"the last byte differs, replaced", Source::File, lastByteOther, big, platform::Answer::Yes,
       kSaveOk, true, lastByteOther},
      {"the last byte differs, declined", Source::File, lastByteOther, big, platform::Answer::No,
       kSaveDeclined, true, big},
      {"a longer file staged, replaced", Source::File, "krótki", big, platform::Answer::Yes,
       kSaveOk, true, "krótki"},
      {"missing source", Source::Missing, empty, std::nullopt, platform::Answer::Yes,
       kSaveFileFailed, false, std::nullopt},
      {"missing source, a file staged", Source::Missing, empty, "stary", platform::Answer::Yes,
       kSaveFileFailed, false, "stary"},
      {"a folder as source", Source::Folder, empty, "stary", platform::Answer::Yes, kSaveFileFailed,
       false, "stary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path source = work.Path() / "zrodlo" / "Z0001.ej";
    const fs::path folder = work.Path() / "cd" / "ABC";
    fs::remove_all(source.parent_path());
    fs::remove_all(folder);
    if (c.source == Source::File) Write(source, c.sourceBytes);
    if (c.source == Source::Folder) fs::create_directories(source);
    if (c.staged) Write(folder / "Z0001.ej", *c.staged);
    prompt.ClearEntries();
    if (c.asked) prompt.QueueAnswer(c.answer);

    CD_BurnService service(&owner, writer.Runner());
    EXPECT_EQ(service.CopyToBurnArea(source.string(), "ABC\\Z0001.ej"), c.expected);
    EXPECT_EQ(prompt.Entries().size(), c.asked ? 1u : 0u);
    if (c.after) {
      EXPECT_TRUE(testsupport::ReadFile(folder / "Z0001.ej") == *c.after);
      // Nothing but the staged file is left in its folder.
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{"Z0001.ej"});
    } else {
      EXPECT_FALSE(fs::exists(folder / "Z0001.ej"));
    }
  }
}

// This process's resident memory in KiB: now, or the most it has had.
std::int64_t ResidentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
  }
  return -1;
}

// A file far larger than any buffer the copy may hold goes in pieces. The
// copy runs in a child process, whose peak resident memory starts from its
// own size at the fork, so nothing else this program did can blur the
// figure; an address-space limit instead would depend on the allocator's and
// a sanitizer's reservations, not on what the copy touches.
TEST_F(CdServiceTest, ALargeFileIsCopiedAndComparedWithoutBeingHeldWhole) {
  constexpr std::int64_t kSize = 200LL * 1024 * 1024;
  const fs::path source = work.Path() / "Z0002.ej";
  { std::ofstream(source, std::ios::binary) << ""; }
  fs::resize_file(source, kSize);  // sparse: no disk taken, nothing in memory
  {
    std::fstream(source, std::ios::binary | std::ios::in | std::ios::out).seekp(kSize - 3) << "END";
  }
  ASSERT_EQ(fs::file_size(source), static_cast<std::uintmax_t>(kSize));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(120);  // a child that hangs ends, and fails the test
    const std::int64_t before = ResidentKiB("VmRSS:");
    CD_BurnService service(&owner, writer.Runner());
    int code = 0;
    if (service.CopyToBurnArea(source.string(), "ABC\\Z0002.ej") != kSaveOk) code = 1;
    // Again: the staged copy is compared with the source, nothing asked.
    else if (service.CopyToBurnArea(source.string(), "ABC\\Z0002.ej") != kSaveOk)
      code = 2;
    else if (ResidentKiB("VmHWM:") - before > 32 * 1024)
      code = 3;
    ::_exit(before < 0 ? 4 : code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // 1, 2: a copy failed; 3: the peak grew by more than 32 MiB.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const fs::path staged = work.Path() / "cd" / "ABC" / "Z0002.ej";
  ASSERT_EQ(fs::file_size(staged), static_cast<std::uintmax_t>(kSize));
  std::ifstream in(staged, std::ios::binary);
  in.seekg(kSize - 4);
  std::string tail(4, '?');
  in.read(tail.data(), 4);
  EXPECT_EQ(tail, std::string("\0END", 4));
  EXPECT_TRUE(prompt.Entries().empty());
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
