// The file services on POSIX: DOS-style names (drive prefix, backslashes,
// case-blind lookup) over open(2), link(2), readdir(3) and statvfs(3).
// Every listing, search and case-blind lookup is served from one reading of
// each directory (DirectoryCache), which the files this object makes and
// deletes are entered in.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/posix_paths.h"
#include "platform/system_calls.h"

namespace zelt {

std::string to_posix_path(const std::string& path) {
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    start = 2;
  }
  std::string result = path.substr(start);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

namespace {

// The handles of one file system that are still open, for close_all.  Shared
// with the handles so that either may go first.
using OpenHandles = std::vector<FileHandle*>;

void forget(OpenHandles& handles, FileHandle* handle) {
  handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

// The words of a failure for the system's error number `error`: its own
// words in lower case ("no space left on device").
std::string system_words(int error) {
  std::string words = strerror(error);
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') {
    words[0] = static_cast<char>(words[0] - 'A' + 'a');
  }
  return words;
}

// Reads up to `n` bytes; -1 with `error` set when the read failed.
long read_fd(int fd, void* buffer, std::size_t n, int& error) {
  if (fd < 0) {
    error = EBADF;
    return -1;
  }
  const ssize_t got = retry_interrupted([&] { return ::read(fd, buffer, n); });
  if (got < 0) error = errno;
  return static_cast<long>(got);
}

// Writes as much as the file takes: the full count, a short count when the
// disk fills or the file-size limit is reached, -1 when nothing was written;
// `error` tells why a count came short.
long write_fd(int fd, const void* data, std::size_t n, int& error) {
  if (fd < 0) {
    error = EBADF;
    return -1;
  }
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = retry_interrupted([&] { return ::write(fd, bytes + done, n - done); });
    if (put < 0) {
      error = errno;
      break;
    }
    if (put == 0) {
      error = ENOSPC;  // the file takes no more
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (done == 0 && n > 0) return -1;
  return static_cast<long>(done);
}

// Flushes `fd` to the disk; false with `error` set when that failed.
bool sync_fd(int fd, int& error) {
  if (fd < 0) {
    error = EBADF;
    return false;
  }
  if (retry_interrupted([&] { return ::fsync(fd); }) == 0) return true;
  error = errno;
  return false;
}

bool seek_fd(int fd, std::int64_t offset, int whence, int& error) {
  if (fd < 0) {
    error = EBADF;
    return false;
  }
  if ((whence == SEEK_SET && offset < 0) || (whence == SEEK_END && offset > 0)) {
    error = EINVAL;
    return false;
  }
  if (lseek(fd, static_cast<off_t>(offset), whence) >= 0) return true;
  error = errno;
  return false;
}

int fstat_fd(int fd, struct stat& st) {
  return retry_interrupted([&] { return ::fstat(fd, &st); });
}

bool at_eof_fd(int fd) {
  if (fd < 0) return true;
  struct stat st;
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || fstat_fd(fd, st) != 0) return true;
  return position >= st.st_size;
}

std::int64_t size_fd(int fd) {
  struct stat st;
  if (fd < 0 || fstat_fd(fd, st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t modified_fd(int fd) {
  struct stat st;
  if (fd < 0 || fstat_fd(fd, st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int stat_path(const std::string& path, struct stat& st) {
  return retry_interrupted([&] { return ::stat(path.c_str(), &st); });
}

int lstat_path(const std::string& path, struct stat& st) {
  return retry_interrupted([&] { return ::lstat(path.c_str(), &st); });
}

int open_path(const std::string& path, int flags, mode_t mode = 0) {
  return retry_interrupted([&] { return ::open(path.c_str(), flags, mode); });
}

// Deletes the file `path`, the entry `name` of the directory `dir`, and
// keeps `readings` true to it: the name erased from the directory's reading
// when the file went, the reading forgotten when the unlink failed.  False
// then, errno as the unlink left it.
bool unlink_entry(DirectoryCache& readings, const std::string& dir, const std::string& name,
                  const std::string& path) {
  readings.before_change(dir);
  if (retry_interrupted([&] { return ::unlink(path.c_str()); }) == 0) {
    readings.erased(dir, name);
    return true;
  }
  const int error = errno;
  readings.forget(dir);
  errno = error;
  return false;
}

bool writable_bits(mode_t mode) { return (mode & 0222) != 0; }

// An existing file opened for reading only.
class PosixFile : public FileHandle {
 public:
  PosixFile(int fd, std::shared_ptr<OpenHandles> handles) : fd_(fd), handles_(std::move(handles)) {
    handles_->push_back(this);
  }
  ~PosixFile() override { close(); }
  // The descriptor has one owner: a copy would close it twice.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  long read(void* buffer, std::size_t n) override { return note(read_fd(fd_, buffer, n, error_)); }
  long write(const void* data, std::size_t n) override {
    return note(write_fd(fd_, data, n, error_), n);
  }
  bool sync() override { return note(sync_fd(fd_, error_)); }
  bool seek_from_start(std::int64_t offset) override {
    return note(seek_fd(fd_, offset, SEEK_SET, error_));
  }
  bool seek_from_end(std::int64_t offset) override {
    return note(seek_fd(fd_, offset, SEEK_END, error_));
  }
  bool at_eof() override { return at_eof_fd(fd_); }
  std::int64_t size() override { return size_fd(fd_); }
  std::int64_t modified() override { return modified_fd(fd_); }
  std::string last_failure() const override { return failure_; }

  void close() override {
    if (fd_ < 0) return;
    close_descriptor(fd_);
    fd_ = -1;
    forget(*handles_, this);
  }

 private:
  // Keeps the words of the latest failure: a count below `wanted` (a read
  // of -1, a write that came short) or false is one.
  long note(long count, std::size_t wanted = 0) {
    if (count < 0 || static_cast<std::size_t>(count) < wanted) failure_ = system_words(error_);
    return count;
  }
  bool note(bool done) {
    if (!done) failure_ = system_words(error_);
    return done;
  }

  int fd_;
  int error_ = 0;
  std::string failure_;
  std::shared_ptr<OpenHandles> handles_;
};

// The marker in the name of every hidden temporary of this program:
// ".NODELIST.352.zelt-<pid>-<token>-<n>".
constexpr char kTempMarker[] = ".zelt-";

// Creates a fresh hidden temporary file for `name` in `dir` and returns its
// descriptor (-1 on failure), its path and its slot in the table of files
// removed on interruption.  Hidden (leading dot) so that no directory search
// of this program or a sysop's "ls" mistakes the unfinished file for a
// nodelist or a nodediff.  The descriptor holds an exclusive flock(2) for as
// long as it is open, which tells a later run that the file's owner lives.
// The file is entered in the reading of `dir`.
int open_named_temp(const std::string& dir, const std::string& name, std::string& temp_path,
                    int& slot, DirectoryCache& readings) {
  static unsigned counter = 0;
  // Keeps temporaries apart even between processes of the same id in
  // different containers sharing a directory.
  static const unsigned token = std::random_device()();
  std::string stem = "." + name.substr(0, 64) + kTempMarker + std::to_string(getpid()) + "-" +
                     std::to_string(token) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = join_path(dir, stem + std::to_string(counter++));
    // Registered before it exists, so that no interruption can come between
    // the file's creation and its registration.
    slot = register_temp_file(temp_path.c_str());
    readings.before_change(dir);
    int fd = open_path(temp_path, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      readings.entered(dir, temp_path.substr(temp_path.rfind('/') + 1), DT_REG);
      retry_interrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); });
      return fd;
    }
    int error = errno;
    unregister_temp_file(slot);
    slot = -1;
    if (error != EEXIST) {
      errno = error;  // for the caller's reason
      return -1;
    }
  }
  errno = EEXIST;  // no free temporary name
  return -1;
}

// The process id in a temporary's name, or 0 when the name is no temporary
// of this program.
pid_t temp_owner(const std::string& name) {
  if (name.empty() || name[0] != '.') return 0;
  const std::size_t at = name.rfind(kTempMarker);
  if (at == std::string::npos) return 0;
  long pid = 0;
  std::size_t i = at + sizeof kTempMarker - 1;
  for (; i < name.size() && is_digit(name[i]); ++i) {
    pid = pid * 10 + (name[i] - '0');
    if (pid > 1 << 30) return 0;
  }
  return i < name.size() && name[i] == '-' ? static_cast<pid_t>(pid) : 0;
}

// Removes the hidden temporaries that runs killed by SIGKILL or a power cut
// left in `dir`: a temporary goes when its owner's process is gone and no
// process holds its lock.  A live run's file is never touched (it holds the
// lock; an older run without the lock is still seen alive by its id).  The
// names come from the reading of `dir`; each is opened and checked before it
// goes, so a stale reading only leaves a temporary for a later run.
void remove_dead_temporaries(const std::string& dir, DirectoryCache& readings) {
  const DirectoryCache::Reading* reading = readings.read(dir);
  if (reading == nullptr) return;
  std::vector<std::string> dead;
  for (std::size_t i = 0; i < reading->size(); ++i) {
    if (reading->gone(i) || reading->name(i)[0] != '.') continue;
    const std::string name(reading->name(i));
    const pid_t owner = temp_owner(name);
    if (owner <= 0 || owner == getpid()) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    dead.push_back(name);
  }
  for (const std::string& name : dead) {
    const std::string path = join_path(dir, name);
    int fd = open_path(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat_fd(fd, held) == 0 && S_ISREG(held.st_mode) &&
        retry_interrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
        lstat_path(path, named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      unlink_entry(readings, dir, name, path);
    }
    close_descriptor(fd);
  }
}

// True when `dir` holds an entry whose name equals `name` case-blind, as its
// reading shows (see DirectoryCache for what a stale one can do).
bool name_taken(DirectoryCache& readings, const std::string& dir, const std::string& name) {
  const DirectoryCache::Reading* reading = readings.read(dir);
  if (reading == nullptr) return !case_blind_entries(dir, name).empty();
  return reading->holds_case_blind(name);
}

// A new file that appears under its name only by a successful commit, never
// over another file.  Where the file system allows it the file has no name
// at all until then (O_TMPFILE): a SIGKILL or a power cut at any moment
// leaves nothing behind.  Elsewhere it is written under a hidden temporary
// name in its directory, and a later run removes what a killed run left.
class PosixNewFile : public NewFile {
 public:
  // `temp_path` empty: `fd` is an unnamed O_TMPFILE file.
  PosixNewFile(int fd, std::string temp_path, int temp_slot, std::string dir, std::string name,
               std::shared_ptr<OpenHandles> handles, std::shared_ptr<DirectoryCache> readings)
      : fd_(fd),
        temp_path_(std::move(temp_path)),
        dir_(std::move(dir)),
        name_(std::move(name)),
        handles_(std::move(handles)),
        readings_(std::move(readings)),
        temp_slot_(temp_slot) {
    handles_->push_back(this);
  }
  ~PosixNewFile() override { close(); }
  // The descriptor and the temporary file have one owner.
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  long read(void* buffer, std::size_t n) override {
    int error = 0;
    const long got = read_fd(fd_, buffer, n, error);
    if (got < 0) fail("read", error);
    return got;
  }

  long write(const void* data, std::size_t n) override {
    int error = 0;
    long put = write_fd(fd_, data, n, error);
    // A file that lost bytes is never published, whatever the caller does.
    if (put < 0 || static_cast<std::size_t>(put) < n) {
      write_failed_ = true;
      fail("", error);
    }
    return put;
  }

  long write_optional(const void* data, std::size_t n) override {
    int error = 0;
    return write_fd(fd_, data, n, error);
  }

  bool sync() override {
    int error = 0;
    return sync_fd(fd_, error) || fail("its sync", error);
  }

  bool seek_from_start(std::int64_t offset) override {
    int error = 0;
    return seek_fd(fd_, offset, SEEK_SET, error) || fail("seek", error);
  }
  bool seek_from_end(std::int64_t offset) override {
    int error = 0;
    return seek_fd(fd_, offset, SEEK_END, error) || fail("seek", error);
  }
  bool at_eof() override { return at_eof_fd(fd_); }
  std::int64_t size() override { return size_fd(fd_); }
  std::int64_t modified() override { return modified_fd(fd_); }
  std::string last_failure() const override { return failure_; }

  void close() override {
    if (fd_ < 0) return;
    close_fd();
    discard_temp();
  }

  Commit commit() override {
    if (fd_ < 0) {
      if (failure_.empty()) failure_ = "already closed";
      return Commit::FAILED;
    }
    int error = 0;
    bool flushed = !write_failed_ && (sync_fd(fd_, error) || fail("its sync", error));
    if (flushed && temp_path_.empty()) {
      // A name that differs only in case counts as taken, as it would on DOS.
      if (name_taken(*readings_, dir_, name_)) {
        close_fd();
        return Commit::NAME_TAKEN;
      }
      const std::string final_path = join_path(dir_, name_);
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      readings_->before_change(dir_);
      if (retry_interrupted([&] {
            return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_path.c_str(), AT_SYMLINK_FOLLOW);
          }) == 0) {
        readings_->entered(dir_, name_, DT_REG);
        const bool closed = close_fd();
        return finish_naming(final_path, closed);
      }
      if (errno == EEXIST) {
        close_fd();
        return Commit::NAME_TAKEN;
      }
      readings_->forget(dir_);
      // No /proc, or no links on this file system: the bytes move to a
      // hidden temporary that is named the other way.
      flushed = move_to_named_temp();
    }
    // close(2) may report a delayed write error of its own (NFS).
    flushed = close_fd() && flushed;
    if (!flushed) {
      discard_temp();
      return Commit::FAILED;
    }
    Commit result = give_name();
    if (result != Commit::DONE) discard_temp();
    return result;
  }

 private:
  // Keeps why the file cannot be committed: `what` failed ("" for a write)
  // with the system's error `error`; false.
  bool fail(const std::string& what, int error) {
    if (failure_.empty()) failure_ = (what.empty() ? "" : what + " failed: ") + system_words(error);
    return false;
  }

  bool close_fd() {
    const bool closed = close_descriptor(fd_) || fail("closing it", errno);
    fd_ = -1;
    forget(*handles_, this);
    return closed;
  }

  void discard_temp() {
    if (!temp_gone_ && !temp_path_.empty()) {
      unlink_entry(*readings_, dir_, temp_name(), temp_path_);
    }
    temp_gone_ = true;
    if (temp_slot_ >= 0) unregister_temp_file(temp_slot_);
    temp_slot_ = -1;
  }

  // Copies the unnamed file into a fresh hidden temporary, synced, which
  // takes its place; false (the unnamed file kept) when that fails.
  bool move_to_named_temp() {
    std::string path;
    int slot = -1;
    int fd = open_named_temp(dir_, name_, path, slot, *readings_);
    if (fd < 0) return fail("creating its temporary", errno);
    int error = 0;
    bool copied = lseek(fd_, 0, SEEK_SET) == 0 || fail("seek", errno);
    char buffer[64 * 1024];
    while (copied) {
      const long got = read_fd(fd_, buffer, sizeof buffer, error);
      if (got <= 0) {
        copied = got == 0 || fail("reading it back", error);
        break;
      }
      copied = write_fd(fd, buffer, static_cast<std::size_t>(got), error) == got ||
               fail("copying it", error);
    }
    copied = copied && (sync_fd(fd, error) || fail("its sync", error));
    close_descriptor(fd_);
    fd_ = fd;
    temp_path_ = path;
    temp_slot_ = slot;
    return copied;
  }

  // The name is given: make it durable, or take it back.
  Commit finish_naming(const std::string& final_path, bool closed) {
    temp_gone_ = true;
    if (temp_slot_ >= 0) unregister_temp_file(temp_slot_);
    temp_slot_ = -1;
    if (!closed || !sync_directory()) {
      // The name may not survive a crash; take it back rather than report a
      // file that is not durably there.
      unlink_entry(*readings_, dir_, name_, final_path);
      return Commit::FAILED;
    }
    return Commit::DONE;
  }

  // Links the finished file under its name.  link(2) refuses an existing name
  // and leaves the temporary in place until the name is there, so an
  // interruption at any moment leaves either no file or the whole file.
  Commit give_name() {
    // A name that differs only in case counts as taken, as it would on DOS.
    if (name_taken(*readings_, dir_, name_)) return Commit::NAME_TAKEN;
    std::string final_path = join_path(dir_, name_);
    readings_->before_change(dir_);
    if (retry_interrupted([&] { return link(temp_path_.c_str(), final_path.c_str()); }) == 0) {
      readings_->entered(dir_, name_, DT_REG);
      unlink_entry(*readings_, dir_, temp_name(), temp_path_);
    } else if (errno == EEXIST) {
      return Commit::NAME_TAKEN;
    } else if (!rename_without_replacing(final_path)) {
      const int error = errno;
      readings_->forget(dir_);
      if (error == EEXIST) return Commit::NAME_TAKEN;
      fail("naming it", error);
      return Commit::FAILED;
    } else {
      // The rename took the temporary's name and gave the file's at once.
      readings_->forget(dir_);
    }
    return finish_naming(final_path, true);
  }

  // For file systems without hard links (FAT, some network shares): an
  // exclusive rename where the file system has one, else a plain rename(2)
  // once the name is seen to be free (a file appearing in that instant
  // would be replaced; no other way exists there).  Sets errno and returns
  // false when the name is taken or the rename failed.
  bool rename_without_replacing(const std::string& final_path) {
    if (!unsupported(errno)) return false;
#ifdef RENAME_NOREPLACE
    if (retry_interrupted([&] {
          return renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, final_path.c_str(),
                           RENAME_NOREPLACE);
        }) == 0) {
      return true;
    }
    if (!unsupported(errno) && errno != EINVAL) return false;
#endif
    struct stat st;
    if (name_taken(*readings_, dir_, name_) || lstat_path(final_path, st) == 0) {
      errno = EEXIST;
      return false;
    }
    return retry_interrupted([&] { return rename(temp_path_.c_str(), final_path.c_str()); }) == 0;
  }

  // The errors of a file system that lacks an operation.
  static bool unsupported(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
  }

  // The temporary's name in its directory.
  std::string temp_name() const { return temp_path_.substr(temp_path_.rfind('/') + 1); }

  // Makes the new name durable: the directory that holds it is synced.  A
  // directory that cannot be opened for it, or whose sync fails, fails the
  // commit: a name that a crash may take back is not in place.  A file
  // system that has no sync for directories (EINVAL, ENOTSUP) counts as
  // synced.
  bool sync_directory() {
    const std::string shown = dir_.empty() ? "." : dir_;
    const int dir_fd = open_path(shown, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail("opening its directory " + shown + " to sync it", errno);
    int error = 0;
    const bool synced = sync_fd(dir_fd, error) || error == EINVAL || error == ENOTSUP ||
                        error == EROFS || fail("the sync of its directory " + shown, error);
    close_descriptor(dir_fd);
    return synced;
  }

  int fd_;
  std::string temp_path_;
  std::string dir_;
  std::string name_;
  std::shared_ptr<OpenHandles> handles_;
  std::shared_ptr<DirectoryCache> readings_;
  int temp_slot_;
  bool temp_gone_ = false;
  bool write_failed_ = false;
  std::string failure_;  // what last_failure answers
};

// The words of last_open_failure for the system's error number `error`.
std::string failure_words(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "not found";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "a directory";
    default:
      break;
  }
  return system_words(error);
}

// A regular file (or a link to one) that is not hidden: what a listing calls
// ordinary.  A link is followed at the moment of asking, not as read.
bool is_ordinary_file(const std::string& dir, const DirectoryCache::Reading& reading,
                      std::size_t i) {
  if (reading.gone(i) || reading.name(i)[0] == '.') return false;
  const unsigned char type = reading.type(i);
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st;
  return stat_path(join_path(dir, std::string(reading.name(i))), st) == 0 && S_ISREG(st.st_mode);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<FileHandle> open_existing(const std::string& path) override {
    return open_regular(path, O_RDWR);
  }

  std::unique_ptr<FileHandle> open_for_reading(const std::string& path) override {
    return open_regular(path, O_RDONLY);
  }

  std::unique_ptr<NewFile> create_new(const std::string& path) override {
    std::string dir, name;
    if (!writable_directory_of(path, dir, name)) return nullptr;

    if (cleaned_.insert(dir).second) remove_dead_temporaries(dir, *readings_);
#ifdef O_TMPFILE
    int unnamed = open_path(dir.empty() ? "." : dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
      failure_.clear();
      return std::make_unique<PosixNewFile>(unnamed, "", -1, dir, name, handles_, readings_);
    }
#endif
    std::string temp_path;
    int slot = -1;
    int fd = open_named_temp(dir, name, temp_path, slot, *readings_);
    if (fd < 0) {
      // The directory is there: a refusal here is the directory's.
      const int error = errno;
      fail(error == EACCES || error == EPERM ? "directory not writable" : failure_words(error));
      return nullptr;
    }
    failure_.clear();
    return std::make_unique<PosixNewFile>(fd, temp_path, slot, dir, name, handles_, readings_);
  }

  std::string last_open_failure() const override { return failure_; }

  bool exists(const std::string& path) override {
    std::string real = resolve_case_blind(to_posix_path(path), readings_.get());
    struct stat st;
    return !real.empty() && lstat_path(real, st) == 0;
  }

  bool remove(const std::string& path) override {
    remove_failure_.clear();
    std::string real = resolve_case_blind(to_posix_path(path), readings_.get());
    if (real.empty()) return false;
    struct stat st;
    if (lstat_path(real, st) != 0) {
      // Gone already: nothing is left that should have gone.
      if (errno != ENOENT && errno != ENOTDIR) remove_failure_ = failure_words(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) return refuse_removal("a directory");
    // As on DOS, a read-only file is protected from deletion.
    if (S_ISREG(st.st_mode) && !writable_bits(st.st_mode)) return refuse_removal("read-only");
    std::string dir, name;
    split_path(real, dir, name);
    if (!unlink_entry(*readings_, dir, name, real)) {
      const int error = errno;
      if (error == ENOENT) return false;
      return refuse_removal(failure_words(error));
    }
    return true;
  }

  std::string last_remove_failure() const override { return remove_failure_; }

  std::vector<DirectoryEntry> list_directory(const std::string& directory) override {
    const std::string dir = resolved_directory(to_posix_path(directory));
    std::vector<DirectoryEntry> found;
    const DirectoryCache::Reading* reading = readings_->read(dir);
    if (reading == nullptr) return found;
    found.reserve(reading->size());
    for (std::size_t i = 0; i < reading->size(); ++i) {
      if (reading->gone(i)) continue;
      found.push_back({std::string(reading->name(i)), is_ordinary_file(dir, *reading, i)});
    }
    return found;
  }

  std::vector<DirectoryEntry> matching_entries(const std::string& path) override {
    std::string dir, name;
    split_path(to_posix_path(path), dir, name);
    dir = resolved_directory(dir);
    std::vector<DirectoryEntry> found;
    const DirectoryCache::Reading* reading = name.empty() ? nullptr : readings_->read(dir);
    if (reading == nullptr) return found;
    for (std::size_t i : reading->matching(name)) {
      found.push_back({std::string(reading->name(i)), is_ordinary_file(dir, *reading, i)});
    }
    return found;
  }

  std::vector<std::string> find_files(const std::string& pattern) override {
    std::string dir, name_pattern;
    split_path(to_posix_path(pattern), dir, name_pattern);
    dir = resolved_directory(dir);
    std::vector<std::string> found;
    const DirectoryCache::Reading* reading = readings_->read(dir);
    if (reading == nullptr) return found;
    for (std::size_t i = 0; i < reading->size(); ++i) {
      if (reading->gone(i) || reading->name(i)[0] == '.') continue;
      const std::string name(reading->name(i));
      if (dos_name_matches(name_pattern, name) && is_ordinary_file(dir, *reading, i)) {
        found.push_back(name);
      }
    }
    return found;
  }

  std::string directory_failure(const std::string& directory) override {
    const std::string dir = resolved_directory(to_posix_path(directory));
    if (readings_->read(dir) != nullptr) return {};
    const std::string path = dir.empty() ? "." : dir;
    struct stat st;
    if (stat_path(path, st) != 0) {
      return errno == ENOENT || errno == ENOTDIR ? "directory not found" : failure_words(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "not a directory";
    const int fd = open_path(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure_words(errno);
    close_descriptor(fd);
    return "cannot be read to its end";
  }

  std::uint64_t free_bytes() override {
    struct statvfs info;
    if (retry_interrupted([&] { return statvfs(".", &info); }) != 0) return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
  }

  void close_all() override {
    // Each close removes the handle from the list.
    OpenHandles still_open = *handles_;
    for (FileHandle* handle : still_open) handle->close();
  }

 private:
  // Splits `path` into its (case-blind resolved) directory and its name;
  // false when the name cannot be a file's or the directory is not there.
  bool writable_directory_of(const std::string& path, std::string& dir, std::string& name) {
    split_path(to_posix_path(path), dir, name);
    if (name.empty() || name == "." || name == "..") return fail("not a file name");
    dir = resolved_directory(dir);
    struct stat st;
    if (stat_path(dir.empty() ? "." : dir, st) != 0) {
      // A directory that is there but cannot be examined is not a missing one.
      return fail(errno == ENOENT || errno == ENOTDIR ? "directory not found"
                                                      : "directory: " + failure_words(errno));
    }
    if (!S_ISDIR(st.st_mode)) return fail("directory not found");
    return true;
  }

  // A directory ("" the current one) resolved case-blind.
  std::string resolved_directory(const std::string& dir) {
    return dir.empty() ? dir : resolve_case_blind(dir, readings_.get());
  }

  // Keeps `words` for last_open_failure; false.
  bool fail(std::string words) {
    failure_ = std::move(words);
    return false;
  }

  // Opens a regular file with `access` (O_RDWR or O_RDONLY).  For reading
  // and writing the file must also have a write bit: a read-only file is
  // protected as on DOS, also from root.
  std::unique_ptr<FileHandle> open_regular(const std::string& path, int access) {
    std::string real = resolve_case_blind(to_posix_path(path), readings_.get());
    if (real.empty()) return refuse("not found");
    const bool for_writing = access == O_RDWR;
    // Why `st` cannot be opened with `access`; nullptr when it can.
    auto unusable = [for_writing](const struct stat& st) -> const char* {
      if (S_ISDIR(st.st_mode)) return "a directory";
      if (!S_ISREG(st.st_mode)) return "not a regular file";
      if (for_writing && !writable_bits(st.st_mode)) return "read-only";
      return nullptr;
    };
    struct stat st;
    if (stat_path(real, st) != 0) return refuse(failure_words(errno));
    if (const char* why = unusable(st)) return refuse(why);
    // O_NONBLOCK: should the name have become a FIFO meanwhile, the open does
    // not wait for a writer; the fstat below then refuses it.
    int fd = open_path(real, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(failure_words(errno));
    std::string why;
    if (fstat_fd(fd, st) != 0) {
      why = "cannot be examined: " + system_words(errno);
    } else if (const char* unfit = unusable(st)) {
      why = unfit;
    } else {
      const int flags = retry_interrupted([&] { return fcntl(fd, F_GETFL); });
      if (flags < 0 ||
          retry_interrupted([&] { return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) != 0) {
        why = "cannot be read: " + system_words(errno);
      }
    }
    if (!why.empty()) {
      close_descriptor(fd);
      return refuse(why);
    }
    failure_.clear();
    return std::make_unique<PosixFile>(fd, handles_);
  }

  // Keeps `words` for last_open_failure; no handle.
  std::unique_ptr<FileHandle> refuse(std::string words) {
    failure_ = std::move(words);
    return nullptr;
  }

  // Keeps `words` for last_remove_failure; false.
  bool refuse_removal(std::string words) {
    remove_failure_ = std::move(words);
    return false;
  }

  std::shared_ptr<OpenHandles> handles_ = std::make_shared<OpenHandles>();
  // The one reading of each directory, shared with the new files it names.
  std::shared_ptr<DirectoryCache> readings_ = std::make_shared<DirectoryCache>();
  // The directories whose dead temporaries this run has removed.
  std::set<std::string> cleaned_;
  std::string failure_;         // what last_open_failure answers
  std::string remove_failure_;  // what last_remove_failure answers
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<PosixFileSystem>(); }

}  // namespace zelt
