// The file services on POSIX: DOS-style names (drive prefix, backslashes,
// case-blind lookup) over open(2), link(2), readdir(3) and statvfs(3).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/posix_paths.h"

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

long read_fd(int fd, void* buffer, std::size_t n) {
  if (fd < 0) return -1;
  for (;;) {
    ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

// Writes as much as the file takes: the full count, a short count when the
// disk fills or the file-size limit is reached, -1 when nothing was written.
long write_fd(int fd, const void* data, std::size_t n) {
  if (fd < 0) return -1;
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd, bytes + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (done == 0 && n > 0) return -1;
  return static_cast<long>(done);
}

bool seek_fd(int fd, std::int64_t offset, int whence) {
  if (fd < 0) return false;
  if (whence == SEEK_SET && offset < 0) return false;
  if (whence == SEEK_END && offset > 0) return false;
  return lseek(fd, static_cast<off_t>(offset), whence) >= 0;
}

bool at_eof_fd(int fd) {
  if (fd < 0) return true;
  struct stat st;
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || fstat(fd, &st) != 0) return true;
  return position >= st.st_size;
}

bool writable_bits(mode_t mode) { return (mode & 0222) != 0; }

// An existing file opened for reading and writing.
class PosixFile : public FileHandle {
 public:
  PosixFile(int fd, std::shared_ptr<OpenHandles> handles) : fd_(fd), handles_(std::move(handles)) {
    handles_->push_back(this);
  }
  ~PosixFile() override { close(); }
  // The descriptor has one owner: a copy would close it twice.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  long read(void* buffer, std::size_t n) override { return read_fd(fd_, buffer, n); }
  long write(const void* data, std::size_t n) override { return write_fd(fd_, data, n); }
  bool seek_from_start(std::int64_t offset) override { return seek_fd(fd_, offset, SEEK_SET); }
  bool seek_from_end(std::int64_t offset) override { return seek_fd(fd_, offset, SEEK_END); }
  bool at_eof() override { return at_eof_fd(fd_); }

  void close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    forget(*handles_, this);
  }

 protected:
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_;
  std::shared_ptr<OpenHandles> handles_;
};

// A new file written under a hidden temporary name in its directory and
// given its real name only by a successful commit, never over another file.
class PosixNewFile : public NewFile {
 public:
  PosixNewFile(int fd, std::string temp_path, int temp_slot, std::string dir, std::string name,
               std::shared_ptr<OpenHandles> handles)
      : fd_(fd),
        temp_path_(std::move(temp_path)),
        dir_(std::move(dir)),
        name_(std::move(name)),
        handles_(std::move(handles)),
        temp_slot_(temp_slot) {
    handles_->push_back(this);
  }
  ~PosixNewFile() override { close(); }
  // The descriptor and the temporary file have one owner.
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  long read(void* buffer, std::size_t n) override { return read_fd(fd_, buffer, n); }

  long write(const void* data, std::size_t n) override {
    long put = write_fd(fd_, data, n);
    // A file that lost bytes is never published, whatever the caller does.
    if (put < 0 || static_cast<std::size_t>(put) < n) write_failed_ = true;
    return put;
  }

  long write_optional(const void* data, std::size_t n) override { return write_fd(fd_, data, n); }

  bool seek_from_start(std::int64_t offset) override { return seek_fd(fd_, offset, SEEK_SET); }
  bool seek_from_end(std::int64_t offset) override { return seek_fd(fd_, offset, SEEK_END); }
  bool at_eof() override { return at_eof_fd(fd_); }

  void close() override {
    if (fd_ < 0) return;
    close_fd();
    discard_temp();
  }

  Commit commit() override {
    if (fd_ < 0) return Commit::FAILED;
    bool flushed = !write_failed_ && fsync(fd_) == 0;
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
  bool close_fd() {
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    forget(*handles_, this);
    return closed;
  }

  void discard_temp() {
    if (!temp_gone_) unlink(temp_path_.c_str());
    temp_gone_ = true;
    unregister_temp_file(temp_slot_);
    temp_slot_ = -1;
  }

  // Links the finished file under its name.  link(2) refuses an existing name
  // and leaves the temporary in place until the name is there, so an
  // interruption at any moment leaves either no file or the whole file.
  Commit give_name() {
    // A name that differs only in case counts as taken, as it would on DOS.
    if (!case_blind_entries(dir_, name_).empty()) return Commit::NAME_TAKEN;
    std::string final_path = join_path(dir_, name_);
    if (link(temp_path_.c_str(), final_path.c_str()) == 0) {
      unlink(temp_path_.c_str());
    } else if (errno == EEXIST) {
      return Commit::NAME_TAKEN;
    } else if (!rename_without_replacing(final_path)) {
      return errno == EEXIST ? Commit::NAME_TAKEN : Commit::FAILED;
    }
    temp_gone_ = true;
    unregister_temp_file(temp_slot_);
    temp_slot_ = -1;
    if (!sync_directory()) {
      // The name may not survive a crash; take it back rather than report a
      // file that is not durably there.
      unlink(final_path.c_str());
      return Commit::FAILED;
    }
    return Commit::DONE;
  }

  // For file systems without hard links (FAT, some network shares): an
  // exclusive rename where the file system has one, else a plain rename(2)
  // once the name is seen to be free (a file appearing in that instant
  // would be replaced; no other way exists there).  Sets errno and returns
  // false when the name is taken or the rename failed.
  bool rename_without_replacing(const std::string& final_path) {
    if (!unsupported(errno)) return false;
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) ==
        0) {
      return true;
    }
    if (!unsupported(errno) && errno != EINVAL) return false;
#endif
    struct stat st;
    if (!case_blind_entries(dir_, name_).empty() || lstat(final_path.c_str(), &st) == 0) {
      errno = EEXIST;
      return false;
    }
    return rename(temp_path_.c_str(), final_path.c_str()) == 0;
  }

  // The errors of a file system that lacks an operation.
  static bool unsupported(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
  }

  bool sync_directory() {
    int dir_fd = open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory we may write but not read cannot be synced; the name stands.
    if (dir_fd < 0) return true;
    bool synced = fsync(dir_fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    ::close(dir_fd);
    return synced;
  }

  int fd_;
  std::string temp_path_;
  std::string dir_;
  std::string name_;
  std::shared_ptr<OpenHandles> handles_;
  int temp_slot_;
  bool temp_gone_ = false;
  bool write_failed_ = false;
};

// A scratch file under a hidden name, removed when closed or destroyed.
class PosixTempFile : public PosixFile {
 public:
  PosixTempFile(int fd, std::string temp_path, int temp_slot, std::shared_ptr<OpenHandles> handles)
      : PosixFile(fd, std::move(handles)),
        temp_path_(std::move(temp_path)),
        temp_slot_(temp_slot) {}
  // The base's destructor would close only the descriptor.
  ~PosixTempFile() override { close(); }

  void close() override {
    if (!is_open()) return;
    PosixFile::close();
    unlink(temp_path_.c_str());
    unregister_temp_file(temp_slot_);
    temp_slot_ = -1;
  }

 private:
  std::string temp_path_;
  int temp_slot_;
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
  std::string words = strerror(error);
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
    words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}

bool is_ordinary_file(const std::string& dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  return stat(join_path(dir, entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

    std::string temp_path;
    int slot = -1;
    int fd = open_temp(dir, name, temp_path, slot);
    if (fd < 0) return nullptr;
    failure_.clear();
    return std::make_unique<PosixNewFile>(fd, temp_path, slot, dir, name, handles_);
  }

  std::unique_ptr<FileHandle> create_temporary(const std::string& beside_path) override {
    std::string dir, name;
    if (!writable_directory_of(beside_path, dir, name)) return nullptr;
    std::string temp_path;
    int slot = -1;
    int fd = open_temp(dir, name, temp_path, slot);
    if (fd < 0) return nullptr;
    failure_.clear();
    return std::make_unique<PosixTempFile>(fd, temp_path, slot, handles_);
  }

  std::string last_open_failure() const override { return failure_; }

  bool exists(const std::string& path) override {
    std::string real = resolve_case_blind(to_posix_path(path));
    struct stat st;
    return !real.empty() && lstat(real.c_str(), &st) == 0;
  }

  bool remove(const std::string& path) override {
    std::string real = resolve_case_blind(to_posix_path(path));
    struct stat st;
    if (real.empty() || lstat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // As on DOS, a read-only file is protected from deletion.
    if (S_ISREG(st.st_mode) && !writable_bits(st.st_mode)) return false;
    return unlink(real.c_str()) == 0;
  }

  std::vector<std::string> find_files(const std::string& pattern) override {
    std::string dir, name_pattern;
    split_path(to_posix_path(pattern), dir, name_pattern);
    if (!dir.empty()) dir = resolve_case_blind(dir);
    std::vector<std::string> found;
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return found;
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      if (!dos_name_matches(name_pattern, entry->d_name)) continue;
      if (is_ordinary_file(dir, *entry)) found.emplace_back(entry->d_name);
    }
    closedir(listing);
    return found;
  }

  std::uint64_t free_bytes() override {
    struct statvfs info;
    if (statvfs(".", &info) != 0) return 0;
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
    if (!dir.empty()) dir = resolve_case_blind(dir);
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return fail("directory not found");
    }
    return true;
  }

  // Keeps `words` for last_open_failure; false.
  bool fail(std::string words) {
    failure_ = std::move(words);
    return false;
  }

  // Creates a fresh temporary file for `name` in `dir` and returns its
  // descriptor (-1 on failure), its path and its slot in the table of files
  // removed on interruption.  Hidden (leading dot) so that no directory
  // search of this program or a sysop's "ls" mistakes the unfinished file
  // for a nodelist or a nodediff.
  int open_temp(const std::string& dir, const std::string& name, std::string& temp_path,
                int& slot) {
    std::string stem = "." + name.substr(0, 64) + ".zelt-" + std::to_string(getpid()) + "-" +
                       std::to_string(temp_token_) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp_path = join_path(dir, stem + std::to_string(temp_counter_++));
      // Registered before it exists, so that no interruption can come between
      // the file's creation and its registration.  The name holds this
      // process's id and a random token: nothing else has a claim to it.
      slot = register_temp_file(temp_path.c_str());
      int fd = open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      int error = errno;
      unregister_temp_file(slot);
      slot = -1;
      if (error != EEXIST) {
        // The directory is there: a refusal here is the directory's.
        fail(error == EACCES || error == EPERM ? "directory not writable" : failure_words(error));
        return -1;
      }
    }
    fail("no free temporary name");
    return -1;
  }

  // Opens a regular file with `access` (O_RDWR or O_RDONLY).  For reading
  // and writing the file must also have a write bit: a read-only file is
  // protected as on DOS, also from root.
  std::unique_ptr<FileHandle> open_regular(const std::string& path, int access) {
    std::string real = resolve_case_blind(to_posix_path(path));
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
    if (stat(real.c_str(), &st) != 0) return refuse(failure_words(errno));
    if (const char* why = unusable(st)) return refuse(why);
    // O_NONBLOCK: should the name have become a FIFO meanwhile, the open does
    // not wait for a writer; the fstat below then refuses it.
    int fd = open(real.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(failure_words(errno));
    const char* why = fstat(fd, &st) != 0 ? "cannot be examined" : unusable(st);
    if (why == nullptr && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      why = "cannot be read";
    }
    if (why != nullptr) {
      ::close(fd);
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

  std::shared_ptr<OpenHandles> handles_ = std::make_shared<OpenHandles>();
  unsigned temp_counter_ = 0;
  // Keeps temporaries apart even between processes of the same id in
  // different containers sharing a directory.
  unsigned temp_token_ = std::random_device()();
  std::string failure_;  // what last_open_failure answers
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<PosixFileSystem>(); }
