// Binary file handles: the raw byte channel under every stream of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelt {

class FileHandle {
 public:
  virtual ~FileHandle() = default;

  // Reads up to `n` bytes at the current position.  Returns the count read,
  // 0 at end of file, or -1 when the read failed.
  virtual long read(void* buffer, std::size_t n) = 0;

  // Writes `n` bytes at the current position, unbuffered.  Returns the count
  // written (short when the disk is full) or -1 when nothing could be written.
  virtual long write(const void* data, std::size_t n) = 0;

  // Flushes what was written through the handle to the disk (fsync).  False
  // when that failed: the bytes may not survive a crash.
  virtual bool sync() = 0;

  // Moves the position to `offset` bytes from the start of the file.
  virtual bool seek_from_start(std::int64_t offset) = 0;

  // Moves the position to `offset` bytes from the end (offset <= 0).
  virtual bool seek_from_end(std::int64_t offset) = 0;

  // True when the position is at or behind the end of the file.
  virtual bool at_eof() = 0;

  // The file's size in bytes, or -1 when it cannot be told; for reading a
  // whole file into a buffer of the right size at once.
  virtual std::int64_t size() { return -1; }

  // When the file's contents were last changed, in nanoseconds since the
  // epoch, or -1 when it cannot be told; of two issues of one week, the
  // newer is chosen.
  virtual std::int64_t modified() { return -1; }

  // Closes the handle; later calls do nothing.  Every other operation on a
  // closed handle fails.
  virtual void close() = 0;

  // Why the latest read, write, sync or seek of this handle that failed (or
  // came short) did, in a few lower-case words, the system's own where it
  // gave them ("no space left on device", "input/output error"); for a new
  // file also why its commit failed.  Empty while nothing failed.
  virtual std::string last_failure() const = 0;
};

// A file being written that appears under its name only when it is complete:
// the bytes go to a temporary file in the target's directory, and commit()
// flushes them to disk and gives the file its name.  A NewFile closed or
// destroyed without a successful commit is removed.
class NewFile : public FileHandle {
 public:
  enum class Commit {
    DONE,        // the file is durably on disk under its name
    NAME_TAKEN,  // a file of that name appeared meanwhile; nothing replaced
    FAILED,      // flushing to disk failed (a write error)
  };

  // Writes like write(), but a short count does not keep the file from being
  // committed: for bytes the file is complete without (the final Ctrl-Z of
  // a list).  Returns the count written or -1.
  virtual long write_optional(const void* data, std::size_t n) = 0;

  // Flushes, syncs and names the file, then syncs its directory so that the
  // name survives a crash; the handle is closed afterwards whatever the
  // result, and the temporary is gone unless DONE.  FAILED also when the
  // directory cannot be opened for its sync or its sync fails (the name is
  // then taken back); last_failure says what failed and why.
  virtual Commit commit() = 0;
};

}  // namespace zelt
