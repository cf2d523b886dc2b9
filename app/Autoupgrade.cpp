/*
 * Checks once per run for a newer published program and, with the user's consent, downloads and
 * launches it. Upgrader::Run derives the ".txt" and ".exe" addresses from one base address and
 * fetches the version text through a UrlClass. UrlClass streams a reply into a QSaveFile and
 * commits it only when the reply is whole, then calls its callback from the event loop.
 * VersionFetched compares the published version with the program's own, asks the user, and then
 * fetches the program; ProgramFetched makes it executable and starts it. Every outcome reaches the
 * caller through Finish, which hands over at most one result.
 */
#include "app/Autoupgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "app/Buildinfo.h"
#include "app/Startlog.h"
#include "device/Ibuffer.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WorkDir.h"

namespace {

constexpr const char* kCaption = "Informacja o nowej wersji programu.";
constexpr const char* kQuestion =
    "Znaleziono nowsz\xB9 wersj\xEA programu.\nAktualizowa\xE6 oprogramowanie?";
constexpr const char* kModem =
    "Po\xB3\xB9"
    "czenie jest przez linie modemowe.\nPlik ma oko\xB3o 3MB. \xA3"
    "adowanie mo\xBF"
    "e by\xE6 d\xB3ugie.";
constexpr const char* kNoProgram =
    "Nie mo\xBF"
    "na wczyta\xE6 programu.\nOperacja nie mo\xBF"
    "e, by\xE6 wykonana.";
// The path of the update files on the update host.
constexpr const char* kUpdatePath =
    "/tmp/Pr/Dovedoz udarezi Devar Ovivuruzoduvezo v Izovizer Uruvirudar";

bool LoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

// The file a fetched address is saved to.
std::filesystem::path TargetFile(const std::filesystem::path& folder, const QUrl& url,
                                 const char* fallback) {
  std::string name = url.fileName().toStdString();
  if (name.empty() || name == "." || name == "..") name = fallback;
  return folder / name;
}

}  // namespace

// ---- VersionClass ---------------------------------------------------------------

VersionClass::VersionClass()
    : VersionClass(ODCZYT_VERSION_MAJOR, ODCZYT_VERSION_MINOR, ODCZYT_VERSION_RELEASE,
                   ODCZYT_VERSION_BUILD) {}

VersionClass::VersionClass(int ma, int mi, int re, int bu)
    : major(ma), minor(mi), release(re), build(bu) {}

// Reads from a copy, so the const argument is left as it was.
VersionClass::VersionClass(const iBuffer& text) {
  iBuffer copy;
  copy.Append(text);
  major = static_cast<int>(copy.NextInt());
  minor = static_cast<int>(copy.NextInt());
  release = static_cast<int>(copy.NextInt());
  build = static_cast<int>(copy.NextInt());
}

bool VersionClass::IsOlderThan(const VersionClass& other) const {
  const int mine[] = {major, minor, release, build};
  const int theirs[] = {other.major, other.minor, other.release, other.build};
  for (int i = 0; i < 4; ++i) {
    if (mine[i] != theirs[i]) return mine[i] < theirs[i];
  }
  return false;
}

std::string VersionClass::Text() const {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", major, minor, release, build);
  std::string out = text;
  if (minor == 0 && release == 0) out += " Beta";
  return out;
}

// ---- Connection state -----------------------------------------------------------

UrlConnectionClass::UrlConnectionClass(bool l, bool m, bool off)
    : lan(l), modem(m), offline(off), online((l || m) && !off) {}

// Starts as a LAN connection that is online, and is replaced only when a backend reports. A
// cellular, reachable medium gives lan false, modem true and online true. Disconnected gives
// online false whatever the medium.
UrlConnectionClass::UrlConnectionClass() : UrlConnectionClass(true, false, false) {
  // Without a backend that can tell, the computer counts as online.
  if (QNetworkInformation::instance() == nullptr && !QNetworkInformation::loadDefaultBackend())
    return;
  QNetworkInformation* info = QNetworkInformation::instance();
  if (info == nullptr) return;
  const bool cellular = info->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
  const bool disconnected =
      info->reachability() == QNetworkInformation::Reachability::Disconnected;
  *this = UrlConnectionClass(!cellular, cellular, disconnected);
}

// ---- One fetch ----------------------------------------------------------------------

UrlClass::UrlClass(QNetworkAccessManager& net, const QUrl& address,
                   const std::filesystem::path& file, Limits limits,
                   const UrlConnectionClass& connection, std::function<void()> finished)
    : UrlConnectionClass(connection),
      address_(address),
      file_(file),
      limits_(limits),
      finished_(std::move(finished)) {
  // The callback is queued rather than called, so that the owner has stored this object before the
  // callback reads it: Upgrader assigns version_ only after this constructor returns.
  if (!online) {
    qCDebug(lcStart) << "update: offline, nothing fetched";
    QMetaObject::invokeMethod(this, [this] { finished_(); }, Qt::QueuedConnection);
    return;
  }
  qCDebug(lcStart) << "update: fetching" << address.toString();
  std::error_code ec;
  // A directory or remove failure is ignored here; a file that cannot be opened sets failed_
  // below, so nothing is ever committed.
  std::filesystem::create_directories(file_.parent_path(), ec);
  // An earlier download goes first, so that nothing takes its permissions
  // before the new file is whole.
  std::filesystem::remove(file_, ec);
  out_ = std::make_unique<QSaveFile>(QString::fromStdString(file_.string()));
  if (!out_->open(QIODevice::WriteOnly)) failed_ = true;

  QNetworkRequest request(address);
  // On the program's clock, like every other wait.
  request.setTransferTimeout(
      std::max(1, static_cast<int>(limits_.timeoutMs / platform::Clock::TimeScale())));
  // A redirection may not leave the addresses updates may come from.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  reply_ = net.get(request);
  // The transfer timeout counts only silence; this bounds the whole fetch.
  total_ = new QTimer(this);
  total_->setSingleShot(true);
  connect(total_, &QTimer::timeout, this, [this] {
    qCDebug(lcStart) << "update: fetch took too long" << address_.toString();
    Abort();
  });
  total_->start(std::max(1, static_cast<int>(limits_.totalMs / platform::Clock::TimeScale())));
  // Under the user-verified policy, a redirect is followed only when redirectAllowed is emitted.
  // Any other target aborts the fetch.
  connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& to) {
    if (AcceptableUpdateUrl(to)) {
      emit reply_->redirectAllowed();
    } else {
      Abort();
    }
  });
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool redirect = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    // An error page is read and dropped, never saved.
    if (status.isValid() && status.toInt() != 200 && !redirect) failed_ = true;
  });
  connect(reply_, &QNetworkReply::readyRead, this, [this] { OnData(); });
  connect(reply_, &QNetworkReply::finished, this, [this] { OnFinished(); });
}

UrlClass::~UrlClass() {
  if (reply_ != nullptr) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void UrlClass::Abort() {
  failed_ = true;
  // aborted_ makes the abort happen only once. Qt then emits finished, and OnFinished does the
  // cleanup.
  if (reply_ != nullptr && !aborted_) {
    aborted_ = true;
    reply_->abort();
  }
}

void UrlClass::OnData() {
  if (reply_ == nullptr || aborted_) return;
  const QByteArray data = reply_->readAll();
  received_ += data.size();
  // received_ counts every byte read, including those not written. With maxVersionBytes of 65536,
  // the 65537th byte aborts the fetch.
  if (received_ > limits_.maxBytes) {
    Abort();
  } else if (!failed_ && out_->write(data) != data.size()) {
    Abort();
  }
}

void UrlClass::OnFinished() {
  QNetworkReply* reply = reply_;
  if (reply == nullptr) return;
  if (total_ != nullptr) total_->stop();
  // Drains any bytes still buffered before the reply is judged.
  if (reply->bytesAvailable() > 0) OnData();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool whole = !failed_ && reply->error() == QNetworkReply::NoError && status == 200;
  // A transfer cut short of its announced length is not the file.
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  // For example, an announced length of 1000 with 900 bytes received is not whole.
  if (whole && length.isValid() && length.toLongLong() != received_) whole = false;
  // commit moves the temporary file to file_. An uncommitted QSaveFile that is destroyed discards
  // its temporary file.
  if (whole && out_->commit()) {
    ended_ = true;
    cacheFile_ = file_.string();
  } else {
    out_.reset();  // the temporary file goes with it
  }
  qCDebug(lcStart) << "update: fetched" << address_.toString() << "status" << status << "whole"
                   << ended_;
  // reply_ is cleared before the callback, so the destructor does not abort a finished reply and a
  // repeated finished signal returns at once.
  reply_ = nullptr;
  reply->deleteLater();
  finished_();
}

// ---- The check --------------------------------------------------------------------

bool AcceptableUpdateUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && LoopbackHost(url.host());
}

std::string UpdateBaseAddress() {
  std::string base;
  // The environment variable takes precedence over the stored setting even when that setting is
  // present.
  if (const char* env = std::getenv("ODCZYT_UPDATE_URL"); env != nullptr && *env != 0) {
    base = env;
  } else {
    const QSettings settings(QStringLiteral("odczyt"), QStringLiteral("odczyt"));
    base = settings.value(QStringLiteral("Aktualizacja/Adres")).toString().toStdString();
    // An empty build host leaves base empty, so no check runs.
    if (base.empty() && ODCZYT_UPDATE_HOST[0] != 0)
      base = std::string("https://") + ODCZYT_UPDATE_HOST + kUpdatePath;
  }
  if (base.empty()) return base;
  // Blanks and other characters an address cannot hold are percent-encoded.
  const QUrl url(QString::fromStdString(base), QUrl::TolerantMode);
  if (!AcceptableUpdateUrl(url)) {
    qCDebug(lcStart) << "update: address not accepted" << url.toString();
    return std::string();
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

Upgrader::Upgrader(UpgradeSettings settings) : settings_(std::move(settings)) {}

Upgrader::~Upgrader() {
  // The fetches go before the manager that runs them.
  program_.reset();
  version_.reset();
}

template <class F>
void Upgrader::Guarded(F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    qCDebug(lcStart) << "update: error" << e.what();
    Finish(UpgradeResult::Failed);
  }
}

void Upgrader::Finish(UpgradeResult r) {
  // done_ is moved out before it is called, so a nested or later Finish finds it empty and the
  // caller gets one result at most.
  if (!done_) return;
  auto done = std::move(done_);
  done_ = nullptr;
  done(r);
}

void Upgrader::Run(const std::string& base, std::function<void(UpgradeResult)> done) {
  done_ = std::move(done);
  // A second Run on the same object answers NotStarted at once. Through AutoUpgrade's single
  // object, this means every later call in the process gets NotStarted.
  if (ran_) {
    Finish(UpgradeResult::NotStarted);
    return;
  }
  ran_ = true;
  if (base.empty()) {
    qCDebug(lcStart) << "update: no address, no check";
    Finish(UpgradeResult::NotStarted);
    return;
  }
  Guarded([&] {
    base_ = QUrl(QString::fromStdString(base), QUrl::TolerantMode);
    const QUrl address(base_.toString(QUrl::FullyEncoded) + QStringLiteral(".txt"));
    if (!AcceptableUpdateUrl(address)) {
      Finish(UpgradeResult::NotStarted);
      return;
    }
    if (settings_.folder.empty()) settings_.folder = platform::WorkSubdirectory("aktualizacja");
    // A connection given in the settings replaces the system query.
    connection_ = settings_.connection ? *settings_.connection : UrlConnectionClass();
    net_ = std::make_unique<QNetworkAccessManager>();
    version_ = std::make_unique<UrlClass>(
        *net_, address, TargetFile(settings_.folder, address, "odczyt.txt"),
        UrlClass::Limits{settings_.maxVersionBytes, settings_.timeoutMs, settings_.versionTotalMs},
        connection_, [this] { Guarded([this] { VersionFetched(); }); });
  });
}

void Upgrader::VersionFetched() {
  // Covers an offline start, a failed or cut-short fetch, and a reply that was never committed.
  if (!version_->DownloadEnded() || version_->CacheFileText().empty()) {
    Finish(UpgradeResult::NotStarted);
    return;
  }
  iBuffer text;
  if (!text.LoadFromFile(version_->CacheFileText())) {
    Finish(UpgradeResult::NotStarted);
    return;
  }
  const VersionClass published(text);
  qCDebug(lcStart) << "update: own" << settings_.own.Text().c_str() << "published"
                   << published.Text().c_str();
  // An equal version, or a published version lower than the own one, ends the check with
  // NotStarted.
  if (!settings_.own.IsOlderThan(published)) {
    Finish(UpgradeResult::NotStarted);
    return;
  }
  std::string question = kQuestion;
  // The extra text is added only when the connection counts as cellular.
  if (version_->modem) question += kModem;
  if (!platform::Prompt().Question(question, kCaption)) {
    Finish(UpgradeResult::NotStarted);
    return;
  }
  // Uses the same base as the version text, with ".exe" in place of ".txt".
  const QUrl address(base_.toString(QUrl::FullyEncoded) + QStringLiteral(".exe"));
  program_ = std::make_unique<UrlClass>(
      *net_, address, TargetFile(settings_.folder, address, "odczyt.exe"),
      UrlClass::Limits{settings_.maxProgramBytes, settings_.timeoutMs, settings_.programTotalMs},
      connection_, [this] { Guarded([this] { ProgramFetched(); }); });
}

void Upgrader::ProgramFetched() {
  bool started = false;
  if (program_->DownloadEnded() && !program_->CacheFileText().empty()) {
    const QString path = QString::fromStdString(program_->CacheFileText());
    // Executable only now that it is whole.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // Started tells the caller that this program is to end. A failed start, like a failed fetch,
    // is reported to the user and ends as NotStarted.
    started = QProcess::startDetached(path, {});
    qCDebug(lcStart) << "update: started" << path << started;
  }
  if (!started) {
    platform::Prompt().Message(kNoProgram, kCaption);
    Finish(UpgradeResult::NotStarted);
    return;
  }
  Finish(UpgradeResult::Started);
}

void AutoUpgrade(const std::string& base, bool /*reportSteps*/,
                 std::function<void(UpgradeResult)> done) {
  // One check per process; it lives as long as the program.
  static Upgrader* upgrader = new Upgrader();
  upgrader->Run(base, std::move(done));
}
