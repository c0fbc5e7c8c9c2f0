// Finding and running external programs (the nodelist compilers).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelt {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;

  // Looks for a regular file named `name` (case-blind) in the current
  // directory, then in each directory of PATH in order.  Returns its path.
  virtual std::optional<std::string> find_program(const std::string& name) = 0;

  // Runs `program` with the argument text `arguments` through the command
  // processor named by COMSPEC, as `COMSPEC -c LINE`, and waits for it.  The
  // program's path is quoted in LINE for a POSIX shell.  Returns false only
  // when the run cannot be issued: COMSPEC unset or empty, LINE longer than
  // the system accepts, or no child process; the child's exit status is never
  // examined.
  virtual bool run(const std::string& program, const std::string& arguments) = 0;

  // Why the latest run could not be issued, in a few lower-case words
  // ("COMSPEC is unset or empty", "the command line is longer than the
  // system accepts", "no process: " and the system's words); empty when it
  // was issued.
  virtual std::string last_run_failure() const = 0;
};

// Reads the environment through `getenv`-like lookups; `before` and `after`
// run around the child (the terminal is handed over and taken back there).
struct PosixProgramHooks {
  std::function<void()> before;
  std::function<void()> after;
};
std::unique_ptr<ProgramRunner> make_posix_program_runner(PosixProgramHooks hooks);

// Quotes `text` for a POSIX shell so that it is one word taken literally.
std::string shell_quote(const std::string& text);

}  // namespace zelt
