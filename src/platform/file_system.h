// The file services of the program: opens, existence tests, deletion,
// directory search and free space.  Every path is a name as the user or the
// program wrote it: '\' and '/' both separate directories, a drive prefix such
// as "C:" is dropped, and every component is looked up case-blind (a-z only),
// an exact match preferred.
//
// Listings, searches and case-blind lookups may be answered from one reading
// of each directory, kept for the object's life: a directory is read again
// once it changed other than through this object, and a file this object
// makes or deletes is entered at once, so the next look finds it (or finds
// it gone) without reading again.  A change that another program makes in
// the very instant of one of this object's own can go unseen until the
// directory changes again; a new file is still never named over another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"

namespace zelt {

// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;       // as the directory holds it, without directory
  bool ordinary = false;  // a regular file (or a link to one), not hidden
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading and writing.  Fails (nullptr) when the
  // file is missing, a directory, or read-only: a file whose permission bits
  // grant no write access counts as read-only, also for root.
  virtual std::unique_ptr<FileHandle> open_existing(const std::string& path) = 0;

  // Opens an existing regular file for reading only; its permission bits
  // need not allow writing.  Fails (nullptr) when the file is missing, not a
  // regular file, or cannot be read.  Writes through the handle fail.
  virtual std::unique_ptr<FileHandle> open_for_reading(const std::string& path) = 0;

  // Starts the new file `path` (see NewFile).  Fails (nullptr) when its
  // directory is missing or not writable.
  virtual std::unique_ptr<NewFile> create_new(const std::string& path) = 0;

  // True when a file or directory of that name exists.
  virtual bool exists(const std::string& path) = 0;

  // Deletes a file.  Returns false when it could not be deleted: it is not
  // there, it is a directory, it is read-only (its permission bits grant no
  // write access: the owner's mark to keep it, also for root), or the system
  // refused.
  virtual bool remove(const std::string& path) = 0;

  // Why the latest remove of this object returned false, in a few lower-case
  // words as for last_open_failure ("read-only", "a directory", "permission
  // denied" for a directory that may not be written, or the system's own
  // words).  Empty when it removed the file, and when there was no file of
  // that name to remove: nothing is left that should have gone.
  virtual std::string last_remove_failure() const = 0;

  // Directory search: the names (without directory) of the ordinary files
  // whose names match the DOS wild-card pattern's last component, in the order
  // the directory lists them.  Directories, devices, FIFOs, sockets and hidden
  // files (names beginning with a dot) are never returned.
  virtual std::vector<std::string> find_files(const std::string& pattern) = 0;

  // Why the latest open_existing, open_for_reading or create_new of this
  // object failed, in a few lower-case words: "not found", "read-only", "a
  // directory", "not a regular file", "permission denied", "directory not
  // found", or the system's own words for a rarer cause.  Empty when the
  // latest of them succeeded.
  virtual std::string last_open_failure() const = 0;

  // Every entry of the directory `directory` ("" or a drive alone: the
  // current directory; '\' and '/' alike, looked up case-blind), "." and
  // ".." left out, hidden names included, in the order the directory lists
  // them.  Empty when the directory cannot be read.
  virtual std::vector<DirectoryEntry> list_directory(const std::string& directory) = 0;

  // The entries of the directory of `path` (as for list_directory) whose
  // names equal its last component case-blind: the exact name first when the
  // directory holds it, then the others in the order the directory lists
  // them.  Empty when there is none or the directory cannot be read.
  virtual std::vector<DirectoryEntry> matching_entries(const std::string& path) = 0;

  // Why the directory `directory` (as for list_directory) cannot be read, in
  // a few lower-case words ("directory not found", "not a directory",
  // "permission denied", or the system's own words); empty when it can.  An
  // empty listing of a directory that cannot be read is no empty directory.
  virtual std::string directory_failure(const std::string& directory) = 0;

  // Free space of the file system of the current directory, in bytes.
  virtual std::uint64_t free_bytes() = 0;

  // Closes every handle opened through this object that is still open; new
  // files that were not committed are removed.
  virtual void close_all() = 0;
};

// True when `words`, as last_open_failure or a handle's last_failure give
// them, say that a system call failed (an I/O error, a full disk, no
// memory), not that the file is missing, of another kind, or not permitted:
// a pass that ends for such a reason is not a file that is simply not there.
// "directory: why", the file's directory failing to be examined, is told by
// its why ("directory: permission denied" is no call failure).
inline bool is_call_failure(const std::string& words) {
  constexpr std::string_view kOfDirectory = "directory: ";
  std::string_view why = words;
  if (why.starts_with(kOfDirectory)) why.remove_prefix(kOfDirectory.size());
  for (const char* kind :
       {"", "not found", "directory not found", "permission denied", "read-only",
        "read-only file system", "directory not writable", "a directory", "not a directory",
        "not a regular file", "not a file name", "file name too long",
        "too many levels of symbolic links", "cannot be created"}) {
    if (why == kind) return false;
  }
  return true;
}

// The real file system of this machine.
std::unique_ptr<FileSystem> make_posix_file_system();

// Turns a program path into a POSIX path: drive prefix dropped, '\' made '/'.
// No case-blind lookup happens here.
std::string to_posix_path(const std::string& path);

}  // namespace zelt
