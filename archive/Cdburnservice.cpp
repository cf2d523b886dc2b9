/*
 * Stages files for a disc and writes them through an external writer program, moving through a
 * numbered state machine. Step advances as far as it can in one call, from finding the staging
 * folder through to naming a recorder, and leaves state 4 as the ready state. The save and copy
 * methods call Ready first, and CopyToBurnArea copies in fixed pieces, skipping files whose staged
 * bytes already match. Burn moves state 4 to 5 so that Step runs the write and resets the machine;
 * without a recorder it writes an ISO image through a ".part" file that is renamed into place.
 */
#include "archive/Cdburnservice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/Savedatawindow.h"
#include "device/Helpers.h"
#include "platform/WorkDir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWriter = "xorriso";

// Files are compared and copied in pieces of this size, never held whole.
constexpr std::size_t kPiece = 64 * 1024;

// A file open for reading, closed on leaving.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  std::int64_t Size() const {
    struct stat st {};
    // Gives -1 when fstat fails or the path is not a regular file; CopyToBurnArea rejects such a
    // source before any comparison.
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size)
                                                         : -1;
  }
  // Fills the buffer; fewer bytes only at the end of the file, -1 (errno
  // kept) when the file cannot be read.
  ssize_t Read(char* buffer, std::size_t size) {
    std::size_t got = 0;
    // Loops until the buffer is full, retrying interrupted reads, so a short count reliably means
    // end of file.
    while (got < size) {
      const ssize_t n = ::read(fd_, buffer + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
  }
  bool Rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
};

enum class Comparison { Same, Different, SourceUnreadable };

// Whether the staged file holds the source's bytes; a staged file that
// cannot be read counts as different.
Comparison CompareFiles(ReadOnlyFile& source, const fs::path& staged) {
  ReadOnlyFile other(staged);
  // Sizes are checked first, so in the loop both files reach their end on the same read.
  if (!other.IsOpen() || other.Size() != source.Size()) return Comparison::Different;
  std::vector<char> a(kPiece);
  std::vector<char> b(kPiece);
  for (;;) {
    const ssize_t n = source.Read(a.data(), a.size());
    if (n < 0) return Comparison::SourceUnreadable;
    const ssize_t m = other.Read(b.data(), b.size());
    if (m != n || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n)) != 0)
      return Comparison::Different;
    // A short read ends the comparison. For a file of exactly 128 KiB, two full pieces match, the
    // third read gives 0 from both, the zero-length memcmp passes, and the result is Same.
    if (static_cast<std::size_t>(n) < a.size()) return Comparison::Same;
  }
}

// "/media/x\040y" -> "/media/x y" (the escapes of /proc/mounts).
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, so "\040" becomes byte 32, a
    // space. Any other backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string octal = field.substr(i + 1, 3);
      if (octal.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(octal, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::string FirstListedDevice(const std::string& devicesOutput) {
  // Takes the text between the first "-dev '" and the next quote; output with no such mark or no
  // closing quote gives an empty string.
  const std::string mark = "-dev '";
  const std::size_t at = devicesOutput.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t from = at + mark.size();
  const std::size_t end = devicesOutput.find('\'', from);
  if (end == std::string::npos) return {};
  return devicesOutput.substr(from, end - from);
}

CD_BurnService::CD_BurnService(platform::UiWindow* owner, Runner runner)
    : owner_(owner), runner_(std::move(runner)) {}

platform::ProcessResult CD_BurnService::Run(const std::vector<std::string>& argv) const {
  // A runner given at construction or through SetRunner replaces real process launches.
  return runner_ ? runner_(argv) : platform::RunProcess(argv);
}

int CD_BurnService::Fail(int code) {
  lastResult_ = code;
  return code;
}

std::vector<std::string> CD_BurnService::WriteCommand(const std::string& device) const {
  return {kWriter,   "-local_charset", "UTF-8", "-joliet", "on", "-compliance",
          "joliet_long_names", "-outdev", device, "-map", stagingFolder_, "/", "-commit"};
}

// States that break fall through to the next state within the same call. Only a failure, state 3,
// state 4 or the end of a write returns.
int CD_BurnService::Step() {
  for (;;) {
    switch (state_) {
      case 0: {
        std::error_code ec;
        std::string folder;
        try {
          folder = platform::WorkSubdirectory("cd").string();
        } catch (const std::exception&) {
          folder.clear();
        }
        // A thrown exception from the work-directory lookup counts as a missing folder, like a
        // path that is not a directory.
        if (folder.empty() || !fs::is_directory(folder, ec)) return Fail(kSaveNoFolder);
        stagingFolder_ = folder;
        state_ = 1;
        break;
      }
      case 1: {
        const platform::ProcessResult r = Run({kWriter, "-version"});
        if (!r.started || r.exitStatus != 0) return Fail(kSaveNoWriter);
        state_ = 2;
        break;
      }
      case 2: {
        const platform::ProcessResult r = Run({kWriter, "-devices"});
        // The exit status of the device listing is not checked; output that names no device just
        // means there is no recorder.
        if (!r.started) return Fail(kSaveNoDrive);
        foundDevice_ = FirstListedDevice(r.output);
        hasRecorder_ = !foundDevice_.empty();
        state_ = 3;
        break;
      }
      case 3:
        // Without a recorder the state stays 3 and returns 1, so Ready is true and Burn falls
        // through to the image path.
        if (!hasRecorder_) return 1;
        if (foundDevice_.empty()) return Fail(kSaveNoDriveLetter);
        recorderDrive_ = foundDevice_;
        state_ = 4;
        return 1;
      case 4:
        // State 4 holds until Burn sets state 5.
        return 1;
      case 5: {
        const platform::ProcessResult r = Run(WriteCommand(recorderDrive_));
        if (!r.started || r.exitStatus != 0) return Fail(kSaveBurnFailed);
        state_ = 6;
        break;
      }
      case 6:
        state_ = 7;
        break;
      case 7:
        // A new disc may be in the drive next time: everything is found again.
        state_ = 0;
        recorderDrive_.clear();
        foundDevice_.clear();
        hasRecorder_ = false;
        return 1;
      // Any other value, such as one set through SetState, restarts the sequence at 0.
      default:
        state_ = 0;
        break;
    }
  }
}

bool CD_BurnService::Ready() { return state_ == 4 || Step() == 1; }

std::string CD_BurnService::BurnAreaPath() {
  if (stagingFolder_.empty()) Step();
  return stagingFolder_;
}

std::string CD_BurnService::RecorderDrive() {
  if (recorderDrive_.empty()) Step();
  return recorderDrive_;
}

std::string CD_BurnService::RecorderMountPoint() {
  const std::string drive = RecorderDrive();
  if (drive.empty()) return {};
  std::error_code ec;
  // Canonical paths let a symlink such as "/dev/cdrom" match the mount source "/dev/sr0". When
  // resolution fails, only the exact string comparison is used.
  const fs::path device = fs::weakly_canonical(drive, ec);
  std::ifstream mounts("/proc/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string source;
    std::string target;
    if (!(fields >> source >> target)) continue;
    std::error_code ec2;
    const fs::path mounted = fs::weakly_canonical(Unescape(source), ec2);
    if (source == drive || (!ec && !ec2 && mounted == device)) return Unescape(target);
  }
  return {};
}

int CD_BurnService::SaveWindowToStaging(const std::string& fileName) {
  const bool ready = Ready();
  // An empty staging folder means state 0 failed, and lastResult_ already holds that failure.
  if (stagingFolder_.empty()) return lastResult_;
  if (!ready) {
    // The save's own result is dropped so the readiness failure stays the reported result.
    SaveDataWindowToFile(owner_, stagingFolder_, fileName, std::string());
    return lastResult_;
  }
  // A ready service still in state 3 has no recorder, so no mount point is passed.
  const std::string drive = state_ == 4 ? RecorderMountPoint() : std::string();
  lastResult_ = SaveDataWindowToFile(owner_, stagingFolder_, fileName, drive);
  return lastResult_;
}

int CD_BurnService::SaveWindowToStagingFolder(const std::string& name,
                                              const std::vector<std::string>& lines) {
  const bool ready = Ready();
  if (stagingFolder_.empty()) return lastResult_;
  if (!ready) {
    SaveDataWindowToBurnArea(lines, stagingFolder_, name, std::string());
    return lastResult_;
  }
  const std::string drive = state_ == 4 ? RecorderMountPoint() : std::string();
  lastResult_ = SaveDataWindowToBurnArea(lines, stagingFolder_, name, drive);
  return lastResult_;
}

int CD_BurnService::CopyToBurnArea(const std::string& source, const std::string& name) {
  Ready();
  if (stagingFolder_.empty()) return lastResult_;
  const std::string relative = SafeRelativeName(name);
  // A name that SafeRelativeName rejects is never joined to the staging folder.
  if (relative.empty()) return kSaveFileFailed;
  const fs::path target = fs::path(stagingFolder_) / relative;
  if (!CreateDirectoryTree(target.parent_path().string())) return kSaveNoFolder;
  ReadOnlyFile in(source);
  if (!in.IsOpen() || in.Size() < 0) return kSaveFileFailed;
  std::error_code ec;
  if (fs::exists(target, ec)) {
    const Comparison same = CompareFiles(in, target);
    if (same == Comparison::SourceUnreadable) return kSaveFileFailed;
    if (same == Comparison::Same) return kSaveOk;
    if (!ConfirmReplaceStaged("\\" + Utf8TextToCp1250(relative))) return kSaveDeclined;
    // CompareFiles read the source forward, so the copy must start again from offset 0.
    if (!in.Rewind()) return kSaveFileFailed;
  }
  const bool copied = platform::ReplaceFileWith(target, [&in](const platform::ByteSink& sink) {
    std::vector<char> piece(kPiece);
    for (;;) {
      const ssize_t n = in.Read(piece.data(), piece.size());
      // The callback reports a read failure as an errno value, falling back to EIO when errno is
      // 0.
      if (n < 0) return errno != 0 ? errno : EIO;
      if (n > 0 && !sink(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return 0;
      // A short read marks the end of the source, so the copy is complete.
      if (static_cast<std::size_t>(n) < piece.size()) return 0;
    }
  });
  return copied ? kSaveOk : kSaveFileFailed;
}

int CD_BurnService::WriteImage() {
  const fs::path image(imagePath_);
  const fs::path partial = image.string() + ".part";
  std::error_code ec;
  // A leftover partial image from an earlier run is removed before the writer starts.
  fs::remove(partial, ec);
  if (!image.parent_path().empty() && !CreateDirectoryTree(image.parent_path().string()))
    return Fail(kSaveBurnFailed);
  const platform::ProcessResult r = Run(WriteCommand("stdio:" + partial.string()));
  // A writer that exits cleanly but produces an empty or missing file still counts as failed.
  if (!r.started || r.exitStatus != 0 || FileSizeOf(partial.string()) <= 0) {
    fs::remove(partial, ec);
    return Fail(kSaveBurnFailed);
  }
  // The image name only appears after a complete write, so a failed write never leaves a partial
  // file under it.
  fs::rename(partial, image, ec);
  if (ec) {
    fs::remove(partial, ec);
    return Fail(kSaveBurnFailed);
  }
  return 1;
}

int CD_BurnService::Burn() {
  // A write that failed is tried again as a write (not as a new sequence
  // that would then find the service ready but not in state 4).
  if (state_ == 5) state_ = 4;
  // When Step fails, its failure code is already stored in lastResult_ and is returned.
  if (state_ != 4 && Step() != 1) return lastResult_;
  if (state_ == 4) {
    state_ = 5;
    // Step runs the write in state 5, then passes through 6 and 7, clears the found drive and
    // returns 1, or returns kSaveBurnFailed.
    return Step();
  }
  // An image is written only when both the staging folder and an image path are known.
  if (!stagingFolder_.empty() && !imagePath_.empty()) return WriteImage();
  return Fail(kSaveNoRecorder);
}
