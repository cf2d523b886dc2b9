#include "app/Programstart.h"
#include "app/Userfolders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app/Forms.h"
#include "app/Inputparam.h"
#include "app/Qtbridge.h"
#include "app/Startlog.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Welcome.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "platform/WorkDir.h"

namespace {

std::atomic<bool> g_unattendedSucceeded{false};
std::atomic<bool> g_lastResortShown{false};
// The signal that asked the program to end (0: none).
volatile sig_atomic_t g_signal = 0;
int g_signalPipe[2] = {-1, -1};

const char* const kWorkDirUnwritable =
    "Nie mo\xBF"
    "na zapisywa\xE6 plik\xF3w roboczych, raport\xF3w i dziennik\xF3w w katalogu ";

// How long an interrupted run waits for its job to stop by itself.
constexpr int kSignalGraceMs = 60000;

// An unattended run's stderr holds the program's own lines only: the
// toolkit's notices (a platform without window stacking, a runtime folder
// it had to pick) mean nothing to whoever reads a cron mail.
std::atomic<bool> g_toolkitQuiet{false};
QtMessageHandler g_toolkitHandler = nullptr;

void ProgramMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const bool own = context.category != nullptr && std::strncmp(context.category, "odczyt", 6) == 0;
  if (g_toolkitQuiet && !own && type != QtFatalMsg) return;
  if (g_toolkitHandler != nullptr) {
    g_toolkitHandler(type, context, text);
  } else {
    const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit() + "\n";
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  }
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// The last resort: an error nobody else handled.
void ShowLastResort(const char* what) {
  g_lastResortShown = true;
  const QString text = QString::fromLocal8Bit(what ? what : "");
  if (UnattendedMode) {
    app::NoteLine(QStringLiteral("b\u0142\u0105d: ") + text);
    return;
  }
  QMessageBox::critical(nullptr, app::Qs(app::text::kAppTitle), text);
}

// Errors thrown by an event handler are shown and the program goes on.
class OdczytApplication : public QApplication {
 public:
  OdczytApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowLastResort(e.what());
    } catch (...) {
      ShowLastResort("");
    }
    return false;
  }
};

// Unattended: nothing is shown and nothing waits for an answer; every text
// goes to stderr as one line and every question gets the unattended answer.
class UnattendedPrompt : public platform::UserPrompt {
 protected:
  void DoMessage(const std::string& text, const std::string& caption,
                 platform::MessageKind) override {
    app::NoteLine(app::Qs(caption) + ": " + app::Qs(text));
  }
  platform::Answer DoAsk(const std::string& text, const std::string& caption,
                         platform::Buttons buttons, platform::MessageKind) override {
    app::NoteLine(app::Qs(caption) + ": " + app::Qs(text));
    return app::UnattendedAnswer(buttons);
  }
};

void OnSignal(int signo) {
  if (g_signal == 0) g_signal = signo;
  const unsigned char byte = static_cast<unsigned char>(signo);
  if (g_signalPipe[1] >= 0) {
    const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    (void)n;
  }
}

// SIGINT, SIGTERM and SIGHUP (the terminal or the remote session closed)
// reach the event loop through a socket pair: the job is asked to stop, and
// the main window closes once it has (or after a grace period); a second
// signal closes at once.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// An unattended run's end line when a signal ended it and no archiving run
// said so, in the words of the archiving run's own end line.
QString SignalEndLine(int signo) {
  const char* name = signo == SIGINT    ? "SIGINT"
                     : signo == SIGTERM ? "SIGTERM"
                     : signo == SIGHUP  ? "SIGHUP"
                                        : nullptr;
  return QStringLiteral("Przerwano dzia\u0142anie sygna\u0142em ") +
         (name != nullptr ? QString::fromLatin1(name) : QString::number(signo)) +
         QStringLiteral(".");
}

class SignalWatch {
 public:
  SignalWatch() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnSignalArrived(); });
    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signo : kEndingSignals) ::sigaction(signo, &sa, nullptr);
    // A session that closed took its terminal or pipe with it: a line
    // written there afterwards must fail, not end the program half-way
    // through its end.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &pipeBefore_);
  }
  ~SignalWatch() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int signo : kEndingSignals) ::sigaction(signo, &sa, nullptr);
    ::sigaction(SIGPIPE, &pipeBefore_, nullptr);
    notifier_.reset();
    for (int& fd : g_signalPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  void OnSignalArrived() {
    unsigned char buf[16];
    const ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
    if (n <= 0 || TakroForm == nullptr) return;
    signals_ += static_cast<int>(n);
    const int signo = g_signal != 0 ? static_cast<int>(g_signal) : buf[0];
    // From here on stderr takes the end line only (before the stop request:
    // a run that ends on it says so as its end line).
    if (UnattendedMode) app::StopNotes();
    TakroForm->AbortRun(signo);
    // An archiving run that is going ends with the line that says who
    // stopped it; otherwise that is said now.
    if (UnattendedMode && !TakroForm->Job().busy) app::NoteEndLine(SignalEndLine(signo));
    if (signals_ > 1) {
      TakroForm->close();
      return;
    }
    started_ = platform::Clock::MonotonicMs();
    poll_.setInterval(100);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (TakroForm == nullptr) return;
      if (!TakroForm->Job().busy || platform::Clock::MonotonicMs() - started_ > kSignalGraceMs) {
        poll_.stop();
        TakroForm->close();
      }
    });
    poll_.start();
  }

  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction pipeBefore_ {};
  QTimer poll_;
  int signals_ = 0;
  std::int64_t started_ = 0;
};

void Pump() {
  if (app::OnGuiThread()) QCoreApplication::processEvents();
}

int ExitStatus(int loopStatus) {
  if (g_signal != 0) return 128 + g_signal;
  if (g_lastResortShown) return 70;
  if (UnattendedMode) return g_unattendedSucceeded ? 0 : 1;
  return loopStatus;
}

}  // namespace

std::function<void(PrinterRDORepType*)> ArchiveDirectoryLoader;

const char* const kDisplayNeeded =
    "brak ekranu (DISPLAY ani WAYLAND_DISPLAY nie wskazuje dzia\xB3" "aj\xB9" "cego ekranu): okna "
    "programu potrzebuj\xB9 ekranu; bez niego dzia\xB3" "a tylko archiwizacja z parametrami, np. "
    "odczyt COM5 /srv/archiwum 30";

bool LocalSocketAnswers(const std::string& path) {
  if (path.empty()) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading '@' names a socket in the abstract namespace.
  const bool abstract = path.front() == '@';
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (abstract) address.sun_path[0] = '\0';
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 0 : 1));
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return answers;
}

namespace {

// The X display named by DISPLAY answers on this machine, or lies on another
// host (taken as it stands: no network probe before start-up).
bool XDisplayAnswers(const std::string& display,
                     const std::function<bool(const std::string&)>& connects) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::size_t end = colon + 1;
  while (end < display.size() && display[end] >= '0' && display[end] <= '9') ++end;
  if (end == colon + 1) return false;
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return true;
  const std::string socket = "/tmp/.X11-unix/X" + display.substr(colon + 1, end - colon - 1);
  return connects("@" + socket) || connects(socket);
}

bool WaylandAnswers(const std::string& name, const char* runtimeDir,
                    const std::function<bool(const std::string&)>& connects) {
  if (name.front() == '/') return connects(name);
  return Set(runtimeDir) && connects(std::string(runtimeDir) + "/" + name);
}

}  // namespace

DisplayChoice ChooseDisplay(const std::function<const char*(const char*)>& env,
                            const std::vector<std::string>& params,
                            const std::function<bool(const std::string&)>& connects) {
  if (Set(env("QT_QPA_PLATFORM"))) return DisplayChoice::AsItStands;
  // The toolkit's own option names the platform too.
  for (const std::string& p : params)
    if (p == "-platform" || p == "--platform") return DisplayChoice::AsItStands;
  // A display variable left behind by a session that has ended names no
  // display at all: the toolkit would abort on it.
  const char* wayland = env("WAYLAND_DISPLAY");
  const char* x = env("DISPLAY");
  if (Set(wayland) && WaylandAnswers(wayland, env("XDG_RUNTIME_DIR"), connects))
    return DisplayChoice::AsItStands;
  if (Set(x) && XDisplayAnswers(x, connects)) return DisplayChoice::AsItStands;
  // Parameters are read up to the first empty one: with none, the start is
  // an interactive one.
  const bool parameters = !params.empty() && !params.front().empty();
  return parameters ? DisplayChoice::Offscreen : DisplayChoice::Missing;
}

void ReportUnattendedResult(bool succeeded) { g_unattendedSucceeded = succeeded; }
bool UnattendedWorkSucceeded() { return g_unattendedSucceeded; }

bool AllFormsCreated() {
  const bool attention =
      UnattendedMode || QGuiApplication::applicationState() == Qt::ApplicationActive;
  return attention && TakroForm != nullptr && PowitalneGlbForm != nullptr &&
         ArchiwizacjaForm != nullptr && InfoCD != nullptr && DocumentControl_Form != nullptr &&
         KopiaElektronicznaForm != nullptr && LicencjaForm != nullptr;
}

int RunProgram(int argc, char** argv) {
  // Before the toolkit starts: a run from cron has no display.
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i] ? argv[i] : "");
  // The usage needs neither a display nor a port: it is printed and that is
  // all.
  if (HelpRequested(given)) {
    const QByteArray usage = app::Qs(kCommandLineUsage).toUtf8();
    std::fwrite(usage.constData(), 1, static_cast<std::size_t>(usage.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const DisplayChoice display =
      ChooseDisplay([](const char* name) { return std::getenv(name); }, given, &LocalSocketAnswers);
  if (display == DisplayChoice::Missing) {
    app::NoteLine(kDisplayNeeded);
    return 2;
  }
  const bool offscreen = display == DisplayChoice::Offscreen;
  if (offscreen) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Parameters start an unattended run: quiet from the toolkit's start on.
  g_toolkitQuiet = !given.empty() && !given.front().empty();
  g_toolkitHandler = qInstallMessageHandler(&ProgramMessages);
  struct HandlerBack {
    ~HandlerBack() { qInstallMessageHandler(g_toolkitHandler); }
  } handlerBack;
  OdczytApplication application(argc, argv);
  // (Programs started from here choose their own platform.)
  if (offscreen) ::unsetenv("QT_QPA_PLATFORM");
  // The parameters as left once the toolkit took its own options out.
  SetProcessArguments(argc, argv);
  // Tests of the whole program run its clock faster (a whole number).
  if (const char* scale = std::getenv("ODCZYT_TIME_SCALE")) {
    int value = 0;
    const char* end = scale + std::strlen(scale);
    if (std::from_chars(scale, end, value).ptr == end && value > 0)
      platform::Clock::SetTimeScale(value);
  }
  QApplication::setApplicationName(app::Qs(app::text::kAppTitle));
  QApplication::setQuitOnLastWindowClosed(false);
  app::InstallPolishTranslations();
  // Output files named without a folder go where the user keeps documents.
  platform::SetUserFilesDirectory(app::DocumentsFolder().toStdString());

  // The command line decides before any window exists: parameters without a
  // usable port end the program here, saying why.
  {
    InputParamClass params;
    if (!ApplyCommandLine(params)) {
      app::NoteLine(params.reason);
      return 2;
    }
  }
  g_toolkitQuiet = UnattendedMode;
  // Only the toolkit's own options were given: an interactive start after
  // all, and there is no display for it.
  if (offscreen && !UnattendedMode) {
    app::NoteLine(kDisplayNeeded);
    return 2;
  }

  int loopStatus = 0;
  UnattendedPrompt quiet;
  SignalWatch signalWatch;
  platform::SetEventPump(&Pump);
  try {
    CreateProgramWindows();
    if (UnattendedMode) {
      platform::SetPrompt(&quiet);
      const bool through = CommandLineViaPrinter == 1;
      TakroForm->KEviaDr->setChecked(through);
      TakroForm->Job().viaPrinter = through;
    }
    // A work directory that takes no files: said once; the program goes on
    // with what works without it.
    if (const std::string problem = platform::WorkDirectoryProblem(); !problem.empty()) {
      const std::string text = std::string(kWorkDirUnwritable) +
                               platform::WorkDirectory().string() + " (" + problem + ").";
      if (UnattendedMode) {
        app::NoteLine(text);
      } else {
        platform::Prompt().Message(text, app::text::kMainCaption, platform::MessageKind::Warning);
      }
    }
    // A signal that came while the windows were built ends the program
    // here: a quit asked before the event loop runs would be lost.
    if (g_signal == 0) {
      // The welcome window shows from the running loop and shows the main
      // window once the start-up allows; its first show searches for the
      // device.
      QTimer::singleShot(0, [] {
        auto* welcome = static_cast<TPowitalneGlbForm*>(PowitalneGlbForm);
        if (welcome == nullptr) return;
        welcome->calls.showMain = [] {
          if (TakroForm == nullptr) return;
          qCDebug(lcStart) << "main window shown";
          TakroForm->show();
        };
        welcome->show();
      });
      loopStatus = QApplication::exec();
    }
  } catch (const std::exception& e) {
    ShowLastResort(e.what());
  } catch (...) {
    ShowLastResort("");
  }
  DestroyProgramWindows();
  platform::SetPrompt(nullptr);
  platform::SetEventPump(nullptr);
  // Ended by a signal with no end line said yet (it came while the windows
  // were built, or the run it stopped ended otherwise or not at all).
  if (UnattendedMode && g_signal != 0) app::NoteEndLine(SignalEndLine(g_signal));
  return ExitStatus(loopStatus);
}
