// Finding and running the nodelist compilers on POSIX: a case-blind search of
// the current directory and PATH, and `COMSPEC -c LINE` run by fork and exec.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/posix_paths.h"
#include "platform/programs.h"
#include "platform/system_calls.h"

extern char** environ;

namespace zelt {

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return retry_interrupted([&] { return stat(path.c_str(), &st); }) == 0 && S_ISREG(st.st_mode);
}

std::string current_directory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

// True when execve can take `comspec -c line` with the current environment:
// the total under ARG_MAX and, on Linux, each string under its per-string
// limit of 32 pages.
bool command_fits(const std::string& comspec, const std::string& line) {
  long arg_max = sysconf(_SC_ARG_MAX);
  if (arg_max <= 0) arg_max = 131072;
  std::size_t needed = comspec.size() + 1 + 3 + line.size() + 1 + 4 * sizeof(char*);
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    needed += std::strlen(*variable) + 1 + sizeof(char*);
  }
  if (needed > static_cast<std::size_t>(arg_max)) return false;
#ifdef __linux__
  long page = sysconf(_SC_PAGESIZE);
  std::size_t string_max = static_cast<std::size_t>(page > 0 ? page : 4096) * 32;
  if (line.size() + 1 > string_max || comspec.size() + 1 > string_max) return false;
#endif
  return true;
}

// The directories of PATH in order; an empty entry is the current directory.
std::vector<std::string> path_directories() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return dirs;
  std::string entries = path;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = entries.find(':', start);
    if (colon == std::string::npos) colon = entries.size();
    dirs.push_back(entries.substr(start, colon - start));
    if (colon == entries.size()) break;
    start = colon + 1;
  }
  return dirs;
}

// The first executable regular file `name` (exact case) along PATH.
std::optional<std::string> find_in_path(const std::string& name) {
  for (const std::string& dir : path_directories()) {
    std::string candidate = join_path(dir.empty() ? "." : dir, name);
    if (is_regular_file(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

class PosixProgramRunner : public ProgramRunner {
 public:
  explicit PosixProgramRunner(PosixProgramHooks hooks) : hooks_(std::move(hooks)) {}

  std::optional<std::string> find_program(const std::string& name) override {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::vector<std::string> dirs = {""};  // the current directory first
    for (std::string& dir : path_directories()) dirs.push_back(std::move(dir));
    for (const std::string& dir : dirs) {
      for (const std::string& entry : case_blind_entries(dir, name)) {
        std::string found = join_path(dir, entry);
        if (!is_regular_file(found)) continue;
        if (dir.empty()) return join_path(current_directory(), entry);
        return found;
      }
    }
    return std::nullopt;
  }

  bool run(const std::string& program, const std::string& arguments) override {
    failure_.clear();
    const char* comspec_value = std::getenv("COMSPEC");
    if (comspec_value == nullptr || comspec_value[0] == '\0') {
      return fail("COMSPEC is unset or empty");
    }
    std::string comspec = comspec_value;
    // A bare name ("sh") is looked up along PATH as a shell would.
    if (comspec.find('/') == std::string::npos) {
      if (std::optional<std::string> found = find_in_path(comspec)) comspec = *found;
    }
    std::string line = shell_quote(program) + arguments;
    if (!command_fits(comspec, line))
      return fail("the command line is longer than the system accepts");

    // Everything the child needs is made before fork: between fork and exec
    // it calls only async-signal-safe functions.
    char dash_c[] = "-c";
    char* argv[] = {comspec.data(), dash_c, line.data(), nullptr};
    // The child reports a failed exec through this pipe; a successful exec
    // closes it unseen.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail(std::string("no process: ") + strerror(errno));

    // As system(3) does: while the compiler runs, Ctrl-C and Ctrl-\ are the
    // compiler's to handle, not a reason for this program to end.
    struct sigaction ignore, saved_int, saved_quit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int);
    sigaction(SIGQUIT, &ignore, &saved_quit);

    if (hooks_.before) hooks_.before();
    pid_t child = fork();
    const int fork_error = errno;
    if (child == 0) {
      ::close(report[0]);
      sigaction(SIGINT, &saved_int, nullptr);
      sigaction(SIGQUIT, &saved_quit, nullptr);
      prepare_child_signals();
      execve(argv[0], argv, environ);
      int error = errno;
      ssize_t ignored = ::write(report[1], &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
    close_descriptor(report[1]);
    bool issued = child > 0;
    if (!issued) failure_ = std::string("no process: ") + strerror(fork_error);
    if (issued) {
      int exec_error = 0;
      const ssize_t got =
          retry_interrupted([&] { return ::read(report[0], &exec_error, sizeof exec_error); });
      // Too long a command line is a run that cannot be issued; a command
      // processor that cannot be started is not examined, as on DOS.
      if (got == static_cast<ssize_t>(sizeof exec_error) && exec_error == E2BIG) {
        issued = false;
        failure_ = "the command line is longer than the system accepts";
      }
      int status;
      retry_interrupted([&] { return waitpid(child, &status, 0); });
    }
    close_descriptor(report[0]);
    if (hooks_.after) hooks_.after();
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    return issued;
  }

  std::string last_run_failure() const override { return failure_; }

 private:
  // Keeps `words` for last_run_failure; false.
  bool fail(std::string words) {
    failure_ = std::move(words);
    return false;
  }

  PosixProgramHooks hooks_;
  std::string failure_;  // what last_run_failure answers
};

}  // namespace

std::unique_ptr<ProgramRunner> make_posix_program_runner(PosixProgramHooks hooks) {
  return std::make_unique<PosixProgramRunner>(std::move(hooks));
}

}  // namespace zelt
