#include "app/Autoupgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Textedge.h"
#include "device/Ibuffer.h"
#include "platform/Prompt.h"
#include "tests/app/Httpserver.h"
#include "tests/app/Qtapp.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// The texts as the user reads them.
const std::string kQuestion = app::Cp(
    QString::fromUtf8("Znaleziono nowszą wersję programu.\nAktualizować oprogramowanie?"));
const std::string kModem = app::Cp(QString::fromUtf8(
    "Połączenie jest przez linie modemowe.\nPlik ma około 3MB. Ładowanie może być długie."));
const std::string kNoProgram = app::Cp(
    QString::fromUtf8("Nie można wczytać programu.\nOperacja nie może, być wykonana."));

TEST(VersionClassTest, PublishedTextAgainstOwnVersion) {
  struct Case {
    const char* published;
    bool newer;
  };
  const VersionClass own(1, 4, 2, 7);
  const Case cases[] = {
      {"1.4.2.8", true},    {"1.4.2.7", false},          {"1.5", true},
      {"1.4.1.99", false},  {"", false},                 {" 1.4.3.0\r\n", true},
      {"2\r\n", true},      {"1.4.2.7.9.9", false},      {"0.9.9.9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.published);
    iBuffer text;
    text.Append(c.published);
    EXPECT_EQ(own.IsOlderThan(VersionClass(text)), c.newer);
    // The text itself is left as it was.
    EXPECT_EQ(std::string(text.Data()), c.published);
  }
  // A version is never older than itself.
  EXPECT_FALSE(own.IsOlderThan(own));
}

TEST(VersionClassTest, TextMarksBetaWhenMinorAndReleaseAreZero) {
  EXPECT_EQ(VersionClass(3, 0, 0, 5).Text(), "3.0.0.5 Beta");
  EXPECT_EQ(VersionClass(1, 4, 2, 7).Text(), "1.4.2.7");
  EXPECT_EQ(VersionClass(0, 0, 1, 0).Text(), "0.0.1.0");
}

TEST(UpdateAddress, OnlyHttpsOrLoopbackHttpAndBlanksEncoded) {
  struct Case {
    const char* set;
    const char* base;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a b", "http://127.0.0.1:8080/a%20b"},
      {"http://localhost/x", "http://localhost/x"},
      {"https://aktualizacje.example/tmp/Pr/x y", "https://aktualizacje.example/tmp/Pr/x%20y"},
      {"http://192.0.2.7/x", ""},
      {"ftp://127.0.0.1/x", ""},
      {"nie adres", ""},
  };
  const char* old = std::getenv("ODCZYT_UPDATE_URL");
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ::setenv("ODCZYT_UPDATE_URL", c.set, 1);
    EXPECT_EQ(UpdateBaseAddress(), c.base);
  }
  if (old) {
    ::setenv("ODCZYT_UPDATE_URL", saved.c_str(), 1);
  } else {
    ::unsetenv("ODCZYT_UPDATE_URL");
  }
}

// One check against the local server, answered by a scripted user.
class UpgradeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt_);
    settings_.own = VersionClass(1, 4, 2, 7);
    settings_.connection = UrlConnectionClass(true, false, false);
    settings_.folder = dir_.Path() / "aktualizacja";
    settings_.timeoutMs = 3000;
    marker_ = dir_.Path() / "uruchomiono";
    program_ = "#!/bin/sh\necho ok > '" + marker_.string() + "'\n";
  }
  void TearDown() override { platform::SetPrompt(nullptr); }

  // Runs the check to its end; the outcome, or nothing when it never ended.
  std::optional<UpgradeResult> Check(Upgrader& up, const std::string& base, int ms = 20000) {
    std::optional<UpgradeResult> result;
    up.Run(base, [&](UpgradeResult r) { result = r; });
    SpinUntil([&] { return result.has_value(); }, ms);
    return result;
  }
  std::optional<UpgradeResult> Check(const std::string& base) {
    Upgrader up(settings_);
    return Check(up, base);
  }
  int Questions() const {
    int n = 0;
    for (const auto& e : prompt_.Entries()) n += e.question ? 1 : 0;
    return n;
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(settings_.folder, ec)) out.push_back(e.path());
    return out;
  }

  sim::TempWorkDir dir_;
  TestHttpServer server_;
  platform::ScriptedPrompt prompt_;
  UpgradeSettings settings_;
  fs::path marker_;
  std::string program_;
};

TEST_F(UpgradeCheck, NewerAndNoAsksOnceAndFetchesNothingMore) {
  server_.Set("/odczyt.txt", {200, "1.4.2.8\r\n"});
  server_.Set("/odczyt.exe", {200, program_});
  prompt_.QueueAnswer(platform::Answer::No);
  EXPECT_EQ(Check(server_.Url("/odczyt")), UpgradeResult::NotStarted);
  EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/odczyt.txt"});
  ASSERT_EQ(prompt_.Entries().size(), 1u);
  EXPECT_EQ(prompt_.Entries()[0].text, kQuestion);
  EXPECT_EQ(prompt_.Entries()[0].caption, "Informacja o nowej wersji programu.");
}

TEST_F(UpgradeCheck, NewerAndYesStartsTheWholeExecutableProgram) {
  // The path holds blanks, which travel percent-encoded.
  server_.Set("/Pr/nowa%20wersja.txt", {200, " 1.4.3.0\r\n"});
  server_.Set("/Pr/nowa%20wersja.exe", {200, program_});
  prompt_.QueueAnswer(platform::Answer::Yes);
  EXPECT_EQ(Check(server_.Url("/Pr/nowa wersja")), UpgradeResult::Started);
  EXPECT_EQ(server_.Requests(),
            (std::vector<std::string>{"/Pr/nowa%20wersja.txt", "/Pr/nowa%20wersja.exe"}));
  const fs::path saved = settings_.folder / "nowa wersja.exe";
  struct stat st {};
  ASSERT_EQ(::stat(saved.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  std::ifstream in(saved);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), program_);
  EXPECT_TRUE(SpinUntil([&] { return fs::exists(marker_); }, 10000));
  // Only the two whole files are left, no temporary one.
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(UpgradeCheck, ModemConnectionRunsTheNoticeStraightOnFromTheQuestion) {
  settings_.connection = UrlConnectionClass(false, true, false);
  server_.Set("/odczyt.txt", {200, "9.0.0.0"});
  EXPECT_EQ(Check(server_.Url("/odczyt")), UpgradeResult::NotStarted);
  ASSERT_EQ(prompt_.Entries().size(), 1u);
  EXPECT_EQ(prompt_.Entries()[0].text, kQuestion + kModem);
}

// An error page, a cut transfer or a missing file is never the version text.
TEST_F(UpgradeCheck, VersionTextThatIsNotWholeAsksNothing) {
  struct Case {
    const char* name;
    TestHttpServer::Reply reply;
  };
  const Case cases[] = {
      {"404", {404, "9.9.9.9"}},
      {"500", {500, "9.9.9.9"}},
      {"cut", {200, "9.9.9.9", false, true}},
      {"toolong", {200, "9.9.9.9" + std::string(200000, ' ')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/") + c.name;
    server_.Set(path + ".txt", c.reply);
    EXPECT_EQ(Check(server_.Url(path)), UpgradeResult::NotStarted);
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(Files().empty());
  }
}

// After "Tak", a program that did not arrive whole or does not start says so
// and nothing counts as started.
TEST_F(UpgradeCheck, ProgramThatIsNotThereOrDoesNotStartIsReported) {
  struct Case {
    const char* name;
    TestHttpServer::Reply reply;
    bool saved;
  };
  const Case cases[] = {
      {"missing", {404, "nie ma"}, false},
      {"broken", {500, program_}, false},
      {"cut", {200, program_, false, true}, false},
      {"notaprogram", {200, std::string("\x01\x02\x03 to nie program", 18)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt_.ClearEntries();
    const std::string path = std::string("/") + c.name;
    server_.Set(path + ".txt", {200, "1.4.2.8"});
    server_.Set(path + ".exe", c.reply);
    prompt_.QueueAnswer(platform::Answer::Yes);
    EXPECT_EQ(Check(server_.Url(path)), UpgradeResult::NotStarted);
    const auto entries = prompt_.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, kNoProgram);
    EXPECT_EQ(fs::exists(settings_.folder / (std::string(c.name) + ".exe")), c.saved);
    EXPECT_FALSE(fs::exists(marker_));
  }
}

// A server that never answers ends the check by the timeout, and the
// user-interface thread goes on meanwhile: the check returns at once, and a
// call handed to the window thread after it has begun runs while the check
// still waits.
TEST_F(UpgradeCheck, SilentServerEndsByTheTimeoutWithoutBlocking) {
  settings_.timeoutMs = 300;
  server_.Set("/cisza.txt", {200, "", true});
  Upgrader up(settings_);
  std::optional<UpgradeResult> result;
  up.Run(server_.Url("/cisza"), [&](UpgradeResult r) { result = r; });
  EXPECT_FALSE(result.has_value());
  bool ranWhileWaiting = false;
  bool ran = false;
  QObject context;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        ran = true;
        ranWhileWaiting = !result.has_value();
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(SpinUntil([&] { return result.has_value(); }, 10000));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranWhileWaiting);
  EXPECT_EQ(*result, UpgradeResult::NotStarted);
  EXPECT_EQ(Questions(), 0);
}

// A server that keeps sending a byte now and then is never silent for long,
// yet the check gives up on it as on a silent one: no question, nothing
// saved, and the start-up goes on.
TEST_F(UpgradeCheck, TricklingServerEndsByTheTotalTimeLikeASilentOne) {
  settings_.timeoutMs = 3000;
  settings_.versionTotalMs = 1500;
  TestHttpServer::Reply trickle{200, "9.9.9.9" + std::string(2000, ' ')};
  trickle.trickleMs = 100;
  server_.Set("/kropla.txt", trickle);
  Upgrader up(settings_);
  EXPECT_EQ(Check(up, server_.Url("/kropla"), 60000), UpgradeResult::NotStarted);
  EXPECT_EQ(Questions(), 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(UpgradeCheck, SecondRunAndNoAddressMakeNoRequest) {
  server_.Set("/odczyt.txt", {200, "1.4.2.7"});
  Upgrader up(settings_);
  EXPECT_EQ(Check(up, server_.Url("/odczyt")), UpgradeResult::NotStarted);
  EXPECT_EQ(Check(up, server_.Url("/odczyt")), UpgradeResult::NotStarted);
  EXPECT_EQ(server_.Requests().size(), 1u);

  Upgrader none(settings_);
  bool done = false;
  none.Run("", [&](UpgradeResult r) {
    done = true;
    EXPECT_EQ(r, UpgradeResult::NotStarted);
  });
  EXPECT_TRUE(done);  // at once, without the event loop
  // An offline computer fetches nothing either.
  settings_.connection = UrlConnectionClass(true, false, true);
  EXPECT_EQ(Check(server_.Url("/odczyt")), UpgradeResult::NotStarted);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

}  // namespace
