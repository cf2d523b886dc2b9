#include "tests/sim/PtyHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/Clock.h"
#include "platform/WorkDir.h"

namespace sim {
namespace fs = std::filesystem;

namespace {

// Real milliseconds for one wait of the harness loop (10 clock ms).
int PollSliceMs() {
  const double real = 10.0 / platform::Clock::TimeScale();
  return std::max(1, static_cast<int>(std::lround(real)));
}

double ClockNowMs() { return static_cast<double>(platform::Clock::MonotonicMs()); }

// A write within this many clock milliseconds of the line falling idle
// continues the stream (two poll slices of the harness loop).
constexpr double kStreamSlackMs = 20.0;

}  // namespace

// --- PtyDevice -------------------------------------------------------------

class PtyDevice::Impl : public Line {
 public:
  Impl(std::shared_ptr<DeviceModel> model, int comNumber)
      : model_(std::move(model)), comNumber_(comNumber) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      const int e = errno;
      ::close(master_);
      throw std::system_error(e, std::generic_category(), "grantpt/unlockpt");
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
      const int e = errno;
      ::close(master_);
      throw std::system_error(e, std::generic_category(), "ptsname_r");
    }
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The harness holds the program's end open too, so the pair lives and
    // its settings stay put however often the program opens and closes it.
    holder_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (holder_ < 0) {
      const int e = errno;
      ::close(master_);
      throw std::system_error(e, std::generic_category(), "open pty");
    }
    MakeRaw();

    const fs::path dir = platform::WorkSubdirectory("ports");
    link_ = dir / ("com" + std::to_string(comNumber_));
    std::error_code ec;
    fs::remove(link_, ec);
    fs::create_symlink(slavePath_, link_, ec);
    if (ec) {
      ::close(holder_);
      ::close(master_);
      throw std::system_error(ec, "link " + link_.string());
    }
    thread_ = std::thread([this] { Run(); });
  }

  ~Impl() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::error_code ec;
    if (fs::is_symlink(link_, ec) && fs::read_symlink(link_, ec) == fs::path(slavePath_)) {
      fs::remove(link_, ec);
    }
    ::close(holder_);
    ::close(master_);
  }

  void MakeRaw() {
    termios t{};
    if (::tcgetattr(holder_, &t) != 0) return;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(holder_, TCSANOW, &t);
  }

  // Puts the line into the usual interactive settings (echo, line editing,
  // CR/LF translation, XON/XOFF), as a freshly plugged port might be.
  void MakeCooked() {
    termios t{};
    if (::tcgetattr(holder_, &t) != 0) return;
    t.c_iflag = ICRNL | IXON | ISTRIP | BRKINT | IMAXBEL;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS7 | CREAD;
    ::tcsetattr(holder_, TCSANOW, &t);
  }

  // Line
  void Write(std::string_view bytes) override {
    const int baud = lineRate_.load();
    if (baud <= 0) {
      SendAll(bytes);
      return;
    }
    // A byte is on the wire 10 bits long; it is handed over when its last
    // bit would have arrived. Writes follow on from the previous one when
    // the line is still busy, and also when it fell idle only for the
    // harness's own turn (a device streaming a long answer keeps its
    // transmitter fed; the simulator's sleeps and polls are no pause of it).
    const double msPerByte = 10000.0 / baud;
    const size_t chunk = std::max<size_t>(1, static_cast<size_t>(4.0 / msPerByte));
    const double now = ClockNowMs();
    double t = now - lineFreeAt_ <= kStreamSlackMs ? lineFreeAt_ : now;
    size_t pos = 0;
    while (pos < bytes.size() && !stop_) {
      const size_t n = std::min(chunk, bytes.size() - pos);
      t += static_cast<double>(n) * msPerByte;
      const double wait = t - ClockNowMs();
      if (wait >= 1.0) platform::Clock::Sleep(static_cast<int>(wait));
      SendAll(bytes.substr(pos, n));
      pos += n;
    }
    lineFreeAt_ = t;
  }

  void Pause(int ms) override {
    const std::int64_t until = platform::Clock::MonotonicMs() + ms;
    while (!stop_) {
      const std::int64_t left = until - platform::Clock::MonotonicMs();
      if (left <= 0) break;
      platform::Clock::Sleep(static_cast<int>(std::min<std::int64_t>(left, 10)));
    }
  }

  void SendAll(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size() && !stop_) {
      const ssize_t w = ::write(master_, bytes.data() + pos, bytes.size() - pos);
      if (w > 0) {
        pos += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      // Full (the program is not reading) or momentarily unusable: wait
      // for room without spinning.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
      if (p.revents & (POLLERR | POLLNVAL)) ::usleep(2000);
    }
  }

  void Run() {
    std::vector<char> buf(65536);
    std::int64_t idleAnchor = platform::Clock::MonotonicMs();
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      const int r = ::poll(&p, 1, PollSliceMs());
      if (r < 0 && errno != EINTR) {
        ::usleep(2000);
        continue;
      }
      bool got = false;
      if (r > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(master_, buf.data(), buf.size());
        if (n > 0) {
          got = true;
          const std::string_view chunk(buf.data(), static_cast<size_t>(n));
          {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(chunk);
          }
          model_->OnReceive(chunk, *this);
          idleAnchor = platform::Clock::MonotonicMs();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          ::usleep(2000);  // EIO while the other end is closed: wait calmly
        }
      } else if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        ::usleep(2000);
      }
      if (!got && platform::Clock::MonotonicMs() - idleAnchor >= 10) {
        model_->OnIdle(*this);
        idleAnchor = platform::Clock::MonotonicMs();
      }
    }
  }

  std::shared_ptr<DeviceModel> model_;
  int comNumber_;
  int master_ = -1;
  int holder_ = -1;
  std::string slavePath_;
  fs::path link_;
  std::atomic<bool> stop_{false};
  std::atomic<int> lineRate_{0};
  double lineFreeAt_ = 0;  // harness thread only
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

PtyDevice::PtyDevice(std::shared_ptr<DeviceModel> model, int comNumber)
    : impl_(std::make_unique<Impl>(std::move(model), comNumber)) {}

PtyDevice::~PtyDevice() = default;

std::string PtyDevice::PortName() const { return "COM" + std::to_string(impl_->comNumber_); }

std::string PtyDevice::DevicePath() const { return impl_->slavePath_; }

bool PtyDevice::OpenedByTheProgram() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name == std::to_string(impl_->holder_)) continue;
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError).string() == impl_->slavePath_) return true;
  }
  return false;
}

void PtyDevice::SetLineRate(int baud) { impl_->lineRate_ = baud; }

std::string PtyDevice::Received() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return impl_->received_;
}

void PtyDevice::ClearReceived() {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->received_.clear();
}

bool PtyDevice::WaitReceived(std::size_t count, int timeoutMs) const {
  const std::int64_t until = platform::Clock::MonotonicMs() + timeoutMs;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(impl_->mutex_);
      if (impl_->received_.size() >= count) return true;
    }
    if (platform::Clock::MonotonicMs() >= until) return false;
    platform::Clock::Sleep(5);
  }
}

void PtyDevice::SetCookedLine() { impl_->MakeCooked(); }

}  // namespace sim
