#include "tests/support/process_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The processes whose environment holds `entry` (exactly, as one of its NUL-separated entries).
// A zombie shows an empty environment: it has ended and is not counted.
std::vector<pid_t> marked(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    std::ifstream env("/proc/" + std::string(e->d_name) + "/environ", std::ios::binary);
    std::string item;
    while (std::getline(env, item, '\0'))
      if (item == entry) {
        found.push_back(static_cast<pid_t>(pid));
        break;
      }
  }
  ::closedir(proc);
  return found;
}

// Signals every marked process until none is left or `ms` have passed; whether none is left.
bool endMarked(const std::string& entry, int sig, int ms) {
  for (int waited = 0;; waited += 20) {
    const std::vector<pid_t> left = marked(entry);
    if (left.empty()) return true;
    if (waited >= ms) return false;
    for (pid_t pid : left) ::kill(pid, sig);
    const timespec step{0, 20'000'000};
    ::nanosleep(&step, nullptr);
  }
}

// A mount point of /proc/self/mountinfo, its octal escapes (a space is \040) undone.
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// What is mounted under `folder`, the deepest first. A FUSE daemon that was killed leaves its
// mount behind, and nothing under it can be removed until it goes.
void unmountUnder(const std::string& folder) {
  std::vector<std::string> points;
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    point = unescaped(point);
    if (point.rfind(folder + "/", 0) == 0) points.push_back(point);
  }
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (::umount2(it->c_str(), MNT_DETACH) == 0) continue;
    // Without the right to unmount, the FUSE helper may (it lets the mount's owner do it).
    const pid_t helper = ::fork();
    if (helper == 0) {
      ::execlp("fusermount3", "fusermount3", "-u", "-z", it->c_str(), static_cast<char*>(nullptr));
      ::execlp("fusermount", "fusermount", "-u", "-z", it->c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (helper > 0) ::waitpid(helper, nullptr, 0);
  }
}

[[noreturn]] void guard(int endOfProgram, const std::string& entry, const std::string& runFolder) {
  // Nothing of the program's stays open here (ctest reads its output until every writer is gone).
  std::vector<int> open;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(fds)) {
      const int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != endOfProgram) open.push_back(fd);
    }
    ::closedir(fds);
  }
  for (int fd : open) ::close(fd);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd : {0, 1, 2}) ::dup2(null, fd);
  if (null > 2) ::close(null);
  if (::chdir("/") != 0) ::_exit(1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_IGN);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
  for (char byte;;) {
    const ssize_t n = ::read(endOfProgram, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  // Asked to end first, as the program's own teardown would; then made to.
  if (!endMarked(entry, SIGTERM, 3000)) endMarked(entry, SIGKILL, 2000);
  unmountUnder(runFolder);
  std::error_code ec;
  std::filesystem::remove_all(runFolder, ec);
  ::_exit(0);
}

}  // namespace

namespace tarn::test {

void guardStartedProcesses(const std::string& runFolder) {
  // When ctest (or whatever started the program) goes, the program goes too, and with it the rest.
  const pid_t starter = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != starter) std::raise(SIGTERM);

  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::string mark =
      std::to_string(::getpid()) + "." + std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec);
  ::setenv(kGuardMark, mark.c_str(), 1);
  const std::string entry = std::string(kGuardMark) + "=" + mark;

  int ends[2];
  // The program holds the writing end alone (not the programs it starts): it reads EOF when
  // the program is gone.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    std::perror("test guard: pipe");
    return;
  }
  const pid_t first = ::fork();
  if (first == 0) {
    ::close(ends[1]);
    // A session of its own, and a parent that leaves at once: outside the program's tree, which
    // ctest kills whole at a timeout, and away from the terminal's Ctrl-C.
    ::setsid();
    if (::fork() == 0) guard(ends[0], entry, runFolder);
    ::_exit(0);
  }
  ::close(ends[0]);
  if (first < 0) {
    std::perror("test guard: fork");
    ::close(ends[1]);
    return;
  }
  ::waitpid(first, nullptr, 0);
}

}  // namespace tarn::test
