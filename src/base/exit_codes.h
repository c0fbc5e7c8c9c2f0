// The process exit codes of zelt.  No other code comes from the program's own
// paths (a signal ends the process with that signal's usual status).
#pragma once

namespace zelt {

enum ExitCode : int {
  EXIT_OK = 0,               // all passes done, the help or version shown, or the lists checked
                             // broke no rule of severity error
  EXIT_NO_NODEDIFF = 1,      // no nodediff file, or none with a day number
  EXIT_NOT_CHECKED = 1,      // --check: a file could not be read or is not a list
  EXIT_OUTPUT_LOST = 2,      // the help or version text could not be written
  EXIT_NO_MEMORY = 3,        // a buffer could not be allocated
  EXIT_WRITE_ERROR = 4,      // writing the new nodelist failed
  EXIT_PASS_SKIPPED = 5,     // /E: a pass could not open or create a file
  EXIT_COMPILER_FAILED = 6,  // a nodelist compiler could not be started
  EXIT_CRC_FAILURE = 7,      // quick check or CRC verification failed; --check: a CRC differs
  EXIT_NO_DISK_SPACE = 8,    // /D found too little free space
  EXIT_LIST_ERRORS = 9,      // --check: a list broke rules (errors, its CRC right)
};

// Thrown by end_process and caught at the top of the run, which closes every
// file, releases the stream buffers, gives the screen back and ends with the
// code (run/driver.h); main returns it.  Ending the run by unwinding keeps
// every ending testable: a test calls the code that ends the run and catches
// ProcessEnd instead of losing its process.
struct ProcessEnd {
  ExitCode code;
};

// Ends the run with `code`: the caller has shown what ends it (an error box,
// the disk-write-error box) and leaves; the files it holds close as they are
// unwound, and the top of the run does the rest.
[[noreturn]] inline void end_process(ExitCode code) { throw ProcessEnd{code}; }

}  // namespace zelt
