/*
 * Starts a program with posix_spawnp, its output and error joined into one pipe and its input
 * taken from /dev/null. It then reads that pipe until it closes, handling window events and the
 * abort flag on each pass, and finally reaps the child and turns its wait status into one number.
 * ProgramAvailable searches PATH the way the spawn does.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/UiBridge.h"

extern char** environ;

namespace platform {

namespace {

// Folds a wait status into one number: exit 7 gives 7, death by SIGTERM (15) gives 143, anything
// else -1.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::atomic<bool>* abort) {
  ProcessResult result;
  if (argv.empty()) {
    result.reason = "no program";
    return result;
  }
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of the started program; the dup2 actions give the child its own
  // copies, which stay open across exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.reason = std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent then drops its write end, so read returns 0 once the child and its descendants
  // close theirs; without that the loop below never ends.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    result.reason = std::strerror(spawned);
    return result;
  }
  result.started = true;
  bool open = true;
  bool killed = false;
  char chunk[4096];
  while (open) {
    // SIGTERM is sent at most once, and reading goes on until the pipe closes.
    if (abort != nullptr && abort->load() && !killed) {
      ::kill(pid, SIGTERM);
      killed = true;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    // The 50 ms timeout bounds how long abort and window events wait while the program prints
    // nothing.
    const int ready = ::poll(&p, 1, 50);
    if (ready > 0) {
      const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
      if (n > 0) {
        result.output.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        open = false;
      }
    }
    PumpPendingEvents();
  }
  ::close(pipeFds[0]);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = StatusOf(raw);
  return result;
}

bool ProgramAvailable(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= also visits an empty last entry, so "/usr/bin:" tries the current directory as well.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace platform
