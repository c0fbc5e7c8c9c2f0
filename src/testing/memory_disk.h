// The in-memory file system of the tests.  Files keep the order in which they
// were added (the directory order of a search); names are compared as the
// program's own file system compares them (drive prefix dropped, '/' and '\'
// alike, a-z case-blind).  Handles read and write the stored bytes, so a test
// sees at once what the code under test wrote.  The faults the tests need:
// read-only files, reads that fail after a number of bytes or of read calls,
// new files that cannot be created, writes that stop at a byte budget,
// commits that fail or find their name taken, and the free space the /D test
// reads.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zelt {

class MemoryDisk : public FileSystem {
 public:
  struct Entry {
    std::string path;  // as stored: "NODELIST.123", "C:\NL\NODEDIFF.130"
    std::string data;
    bool read_only = false;  // open_existing and remove refuse it (open_for_reading does
                             // not), as for a file nobody may write
    bool directory = false;  // found by exists and as a directory of new files, never opened
    // What a handle's modified() answers (nanoseconds since the epoch).
    std::int64_t modified = 0;
    // Reads through a handle fail once this many bytes have been read;
    // negative: never.
    long fail_reads_after = -1;
    // Read calls that succeed on each new handle before every later one
    // fails; negative: all succeed.
    int reads_before_failure = -1;
    // Bytes that writes to this file may still store; a write beyond it comes
    // short.  Negative: no limit.
    long write_budget = -1;
    // Handles on this file that were closed (by close, close_all or commit),
    // not merely dropped.
    int closes = 0;
    // When set, the bytes of every write to this file are kept in `writes`,
    // one element a write.
    bool log_writes = false;
    std::vector<std::string> writes;
  };

  // The files, in directory order.
  std::list<Entry> entries;

  // Bytes that writes to new files may still store, over all of them;
  // negative: no limit.
  long write_budget = -1;
  // A commit that fails as a flush to disk would.
  bool commit_fails = false;
  // Every sync through a handle fails (the disk reports an I/O error).
  bool sync_fails = false;
  // Syncs that succeeded through any handle.
  int syncs = 0;
  // A file of the new file's name appears between create_new and commit.
  bool name_taken_at_commit = false;
  // When not empty, every create_new fails with these words as its
  // last_open_failure ("input/output error": a failing system call).
  std::string create_refusal;
  // Directories (as directory parts are stored: "" or "../in/") that cannot
  // be read: their listings and searches are empty, and directory_failure
  // says "permission denied".
  std::set<std::string> unreadable_directories;
  // What free_bytes answers.
  std::uint64_t free = 1u << 30;

  // What happened, for the tests to look at.
  int opens = 0;              // handles given by open_existing and open_for_reading
  int read_opens = 0;         // of those, the ones for reading only
  int write_calls = 0;        // writes through any handle
  int open_handles = 0;       // handles not yet closed
  int uncommitted_files = 0;  // created, neither committed nor removed yet
  int close_all_calls = 0;
  // Directories read, as the real file system reads them: a directory counts
  // at its first listing, search or lookup, and again only after a file was
  // added to it by `add` (another process, to the code under test); what its
  // handles commit and `remove` deletes is entered without reading again.
  int listings = 0;
  std::vector<std::string> removed;  // paths deleted by remove, in order

  // Adds a file behind the others and returns it, as another process would
  // make it.
  Entry& add(const std::string& path, const std::string& data);
  // The entry of that name (the exact spelling first, else the first
  // case-blind one), or nullptr.
  Entry* find(const std::string& path);
  // The bytes of the file `path`, which must exist.
  const std::string& bytes(const std::string& path);

  std::unique_ptr<FileHandle> open_existing(const std::string& path) override;
  // Writes through the handle fail.
  std::unique_ptr<FileHandle> open_for_reading(const std::string& path) override;
  std::unique_ptr<NewFile> create_new(const std::string& path) override;
  bool exists(const std::string& path) override;
  // Refuses a directory and a read-only file, as the real one does.
  bool remove(const std::string& path) override;
  // "read-only" or "a directory"; empty after a removal or a missing file.
  std::string last_remove_failure() const override { return remove_failure_; }
  std::vector<std::string> find_files(const std::string& pattern) override;
  // Every entry whose directory is `directory`, hidden ones included; a
  // directory entry is not ordinary.  Counted in `listings`.
  std::vector<DirectoryEntry> list_directory(const std::string& directory) override;
  std::vector<DirectoryEntry> matching_entries(const std::string& path) override;
  std::uint64_t free_bytes() override { return free; }
  // "not found", "a directory", "read-only" or "directory not found".
  std::string last_open_failure() const override { return failure_; }
  std::string directory_failure(const std::string& directory) override;
  void close_all() override;

  // A handle; it registers itself here while it lives.
  class Handle;

 private:
  friend class Handle;
  void forget(Handle* handle);
  // Adds a file this object made (no new reading of its directory follows).
  Entry& store(const std::string& path, const std::string& data);
  // Counts a reading of the directory `dir` (as directory_of gives it) when
  // it is not read yet or changed by `add` since.
  void note_reading(const std::string& dir);
  std::set<std::string> read_;  // directories read and not changed by `add` since
  // True when the directory of that key is among unreadable_directories.
  bool unreadable(const std::string& directory_key) const;
  // Keeps `words` for last_open_failure; no handle.
  std::unique_ptr<FileHandle> refuse(const char* words);
  std::vector<Handle*> live_;
  std::string failure_;
  std::string remove_failure_;
};

}  // namespace zelt
