// The one writer of a step's new list, made from a nodediff or installed
// from a full list: created under a temporary name, written, given its
// final Ctrl-Z under /Z, and named only once complete and on disk.  Beside
// it the one way a step ends without its list, and what that ending counts
// for the run's exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/run.h"
#include "platform/file_handle.h"

namespace zelt {

// What a step that ends without its new list tells the run.
enum class StepEnd {
  // The week's list is there already, or another file took its name
  // meanwhile: nothing for /E.
  NOT_COUNTED,
  // A file of the step could not be opened, created or read: /E reports the
  // pass (Run::pass_skipped).
  FILE_UNUSABLE,
  // As FILE_UNUSABLE, because a system call failed (an I/O error, not a
  // missing file or a permission): the run is never a success then
  // (Run::call_failed too).
  CALL_FAILED,
};

// Ends the step without its new list: the error box `message` with `detail`,
// then every file of the run closed (a new list not yet committed is removed
// with it), and `end` noted on the run.  Returns false, the step's result.
bool abandon_step(Run& run, const char* message, const std::string& detail, StepEnd end);

// An open or create of `path` has just failed: abandons the step with
// `message` and the detail "path: why" (just "path" when the file system
// gave no reason), FILE_UNUSABLE, or CALL_FAILED when why says that a
// system call failed (is_call_failure).  Returns false.
bool abandon_refused(Run& run, const char* message, const std::string& path);

// A write to the new list at `path`, or its commit, failed for the reason
// `why` (the handle's last_failure; may be empty): shows the
// disk-write-error box (siren, key wait; "path: why" is its detail, the path
// alone without a reason) and ends the run with EXIT_WRITE_ERROR.  The
// unfinished new file goes as the run's files close.
[[noreturn]] void end_on_write_error(Run& run, const std::string& path,
                                     const std::string& why = {});

// A new list being written.  It appears under its name only at a commit
// that succeeds; abandoned or ended early in any other way it leaves no file
// under that name, since the run's files close on every ending.
class NewList {
 public:
  // Starts the new list `path` (FileSystem::create_new).  Null when it
  // cannot be created: the step is then abandoned with kCreateError
  // (abandon_refused).
  static std::unique_ptr<NewList> create(Run& run, const std::string& path);

  // The file being written, for a writer of its own (update/line_writer.h);
  // a write through it that fails is ended by write_failed.
  NewFile& file() { return *file_; }

  // Writes the `n` bytes at `data` behind what is there; a write that fails
  // or comes short ends the run (write_failed).
  void write(const std::uint8_t* data, std::size_t n);

  // A write to the list failed: ends the run by end_on_write_error, the
  // reason the file's last_failure.
  [[noreturn]] void write_failed();

  // Finishes the list: under /Z a final Ctrl-Z unless the bytes written end
  // in one already (`ends_in_ctrl_z`), then the commit.  The Ctrl-Z is not
  // checked: a list whose only missing byte is its final Ctrl-Z is complete
  // (its CRC leaves that byte out), and an I/O failure still shows at the
  // commit.  Returns true when the list is in place under its name and every
  // file of the run is closed.  False when another file took the name
  // meanwhile: nothing is replaced, and the step is abandoned with
  // kAlreadyExists ("path: appeared while it was written"), not counted.  A
  // commit that fails ends the run as write_failed does.
  bool commit(bool ends_in_ctrl_z = false);

 private:
  NewList(Run& run, std::string path, std::unique_ptr<NewFile> file);

  Run& run_;
  std::string path_;
  std::unique_ptr<NewFile> file_;
};

}  // namespace zelt
