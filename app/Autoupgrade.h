// The update check at start-up: a small version text is fetched from the
// update address, compared with this program's own version, and when a newer
// one is published and the user agrees, the new program is fetched into the
// work directory and started; this program then ends.
//
// Nothing here blocks the user-interface thread: the fetches run in Qt's
// event loop and the outcome arrives through a callback.
#pragma once

#include <QObject>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;
class iBuffer;

// A program version: major, minor, release, build (-1 when not read).
class VersionClass {
 public:
  // This program's own version, from the build.
  VersionClass();
  VersionClass(int major, int minor, int release, int build);
  // Four numbers read in turn from a copy of the text; missing ones are 0.
  explicit VersionClass(const iBuffer& text);

  // True when this version is lower than the other.
  bool IsOlderThan(const VersionClass& other) const;
  // "1.4.2.7"; " Beta" follows when minor and release are both 0.
  std::string Text() const;

  int major = -1;
  int minor = -1;
  int release = -1;
  int build = -1;
};

// How the computer is connected.
struct UrlConnectionClass {
  // The system's state; without a way to tell, the computer counts as online.
  UrlConnectionClass();
  UrlConnectionClass(bool lan, bool modem, bool offline);

  bool lan = false;
  bool modem = false;  // a cellular connection
  bool modemBusy = false;
  bool offline = false;
  bool proxy = false;
  bool rasInstalled = false;
  bool online = false;
};

// One fetch of an address into a file. The file appears, under its own name,
// only when the whole reply came with status 200; until then the data goes
// to a temporary name. finished runs once, always from the event loop.
class UrlClass : public QObject, public UrlConnectionClass {
 public:
  struct Limits {
    std::int64_t maxBytes = 0;
    int timeoutMs = 30000;  // with no data moving for this long the fetch ends
    int totalMs = 20000;    // however the data moves, the fetch ends after this long
  };
  UrlClass(QNetworkAccessManager& net, const QUrl& address, const std::filesystem::path& file,
           Limits limits, const UrlConnectionClass& connection, std::function<void()> finished);
  ~UrlClass() override;
  UrlClass(const UrlClass&) = delete;
  UrlClass& operator=(const UrlClass&) = delete;

  // The whole reply arrived with status 200 and was saved.
  bool DownloadEnded() const { return ended_; }
  // The saved file's path (empty until it is saved).
  const std::string& CacheFileText() const { return cacheFile_; }
  const QUrl& Address() const { return address_; }

 private:
  void OnData();
  void OnFinished();
  void Abort();

  QUrl address_;
  std::filesystem::path file_;
  Limits limits_;
  std::function<void()> finished_;
  QNetworkReply* reply_ = nullptr;
  QTimer* total_ = nullptr;
  std::unique_ptr<QSaveFile> out_;
  std::int64_t received_ = 0;
  bool failed_ = false;
  bool aborted_ = false;
  bool ended_ = false;
  std::string cacheFile_;
};

enum class UpgradeResult {
  NotStarted,  // nothing newer, declined, nothing to fetch, or a fetch failed
  Started,     // a newer program was started: this one is to end
  Failed,      // an error inside the check
};

// Whether an address may serve updates: HTTPS, or plain HTTP to this
// computer only.
bool AcceptableUpdateUrl(const QUrl& url);

// The base address of the update files (".txt" and ".exe" are appended):
// $ODCZYT_UPDATE_URL, else the setting Aktualizacja/Adres, else the host the
// program was built with and the fixed path. Empty when there is none or
// when it is not acceptable.
std::string UpdateBaseAddress();

struct UpgradeSettings {
  VersionClass own;
  // Instead of the system's connection state (tests).
  std::optional<UrlConnectionClass> connection;
  int timeoutMs = 30000;
  // The whole fetch of the version text, which holds the start-up: a server
  // that trickles its reply is given up after this long, as a silent one is.
  int versionTotalMs = 20000;
  // The whole fetch of the new program, which the user asked for.
  int programTotalMs = 600000;
  std::int64_t maxVersionBytes = 64 * 1024;
  std::int64_t maxProgramBytes = std::int64_t{256} * 1024 * 1024;
  // Where the fetched files go (empty: the work directory's "aktualizacja").
  std::filesystem::path folder;
};

// One update check; runs at most once per object.
class Upgrader {
 public:
  explicit Upgrader(UpgradeSettings settings = {});
  ~Upgrader();
  Upgrader(const Upgrader&) = delete;
  Upgrader& operator=(const Upgrader&) = delete;

  // Checks the base address (empty: no check and no network use); done gets
  // the outcome exactly once, at once when there is nothing to fetch.
  void Run(const std::string& base, std::function<void(UpgradeResult)> done);

 private:
  void VersionFetched();
  void ProgramFetched();
  void Finish(UpgradeResult r);
  template <class F>
  void Guarded(F&& step);

  UpgradeSettings settings_;
  UrlConnectionClass connection_{true, false, false};
  bool ran_ = false;
  QUrl base_;
  std::function<void(UpgradeResult)> done_;
  std::unique_ptr<QNetworkAccessManager> net_;
  std::unique_ptr<UrlClass> version_;
  std::unique_ptr<UrlClass> program_;
};

// The process's update check (once per process); reportSteps is never used.
void AutoUpgrade(const std::string& base, bool reportSteps,
                 std::function<void(UpgradeResult)> done);
