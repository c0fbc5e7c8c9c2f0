/*
 * Simulates a disk over the `entries` vector. Opening a file gives a Handle on a copy of its data;
 * creating one gives a Created, which gathers its bytes privately and adds an entry only when
 * commit succeeds. Both report to the disk's counters, and the disk keeps plain pointers to them
 * in `live_` so that close_all can reach them. Paths are compared through key, while the stored
 * spelling is kept for results.
 */
#include "update/memory_disk.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The path as compared: drive dropped, '/' made '\', a-z folded.
std::string key(const std::string& path) {
  // "c:/nl/a.1" and "\NL\A.1" both give "\NL\A.1".
  std::string out = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  for (char& c : out) c = c == '/' ? '\\' : fold(c);
  return out;
}

// Folded and with its final '\', so two results can be compared directly; empty for a bare name.
std::string directory_of(const std::string& path) {
  std::string k = key(path);
  std::size_t sep = k.rfind('\\');
  return sep == std::string::npos ? std::string() : k.substr(0, sep + 1);
}

std::string name_of(const std::string& path) {
  std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

// Reads from its own copy of the data, so changing or removing the entry does not disturb an open
// handle. The disk must outlive its handles, since the destructor calls back into it.
class MemoryDisk::Handle : public NewFile {
 public:
  Handle(MemoryDisk& disk, std::string data, long fail_after)
      : disk_(disk), data_(std::move(data)), fail_after_(fail_after) {
    ++disk_.open_handles;
  }
  ~Handle() override {
    close();
    disk_.forget(this);
  }

  long read(void* buffer, std::size_t n) override {
    if (closed_) return -1;
    // Tested before the end of the data, so a limit equal to the file's size gives an error there
    // instead of an end of file. With 10 bytes and a limit of 4, a read of 8 returns 4 and the
    // next returns -1.
    if (fail_after_ >= 0 && pos_ >= static_cast<std::size_t>(fail_after_)) return -1;
    if (pos_ >= data_.size()) return 0;
    std::size_t take = std::min(n, data_.size() - pos_);
    if (fail_after_ >= 0) take = std::min(take, static_cast<std::size_t>(fail_after_) - pos_);
    std::memcpy(buffer, data_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  long write(const void*, std::size_t) override { return -1; }  // inputs are read only here
  bool seek_from_start(std::int64_t offset) override {
    if (closed_ || offset < 0) return false;
    // A position past the end is accepted; without a read limit, reads there return 0.
    pos_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool seek_from_end(std::int64_t offset) override {
    if (closed_) return false;
    // The offset is added to the size: -10 in a file of 100 bytes gives position 90.
    pos_ = static_cast<std::size_t>(static_cast<std::int64_t>(data_.size()) + offset);
    return true;
  }
  bool at_eof() override { return pos_ >= data_.size(); }
  void close() override {
    // Closing twice must lower the count only once, as the destructor closes too.
    if (closed_) return;
    closed_ = true;
    --disk_.open_handles;
  }
  long write_optional(const void* bytes, std::size_t n) override { return write(bytes, n); }
  Commit commit() override { return Commit::FAILED; }

 protected:
  MemoryDisk& disk_;
  std::string data_;
  std::size_t pos_ = 0;
  long fail_after_;
  bool closed_ = false;
};

// A new file that stays out of `entries` until commit; closing or destroying it earlier drops its
// bytes.
class MemoryDisk::Created : public MemoryDisk::Handle {
 public:
  Created(MemoryDisk& disk, std::string path) : Handle(disk, {}, -1), path_(std::move(path)) {
    ++disk_.uncommitted_files;
  }
  ~Created() override { discard(); }

  long write(const void* bytes, std::size_t n) override {
    if (closed_) return -1;
    ++disk_.write_calls;
    std::size_t take = n;
    if (disk_.write_budget >= 0) {
      // The budget is shared by all new files of the disk. With 10 left, a write of 8 stores 8,
      // the next stores 2, and the one after fails; a write of no bytes still succeeds.
      take = std::min(n, static_cast<std::size_t>(disk_.write_budget));
      disk_.write_budget -= static_cast<long>(take);
      if (take == 0 && n > 0) return -1;
    }
    data_.append(static_cast<const char*>(bytes), take);
    return static_cast<long>(take);
  }
  void close() override {
    Handle::close();
    discard();
  }
  Commit commit() override {
    if (closed_) return Commit::FAILED;
    // The base close, so that the file still counts as uncommitted until one of the outcomes below
    // settles it.
    Handle::close();
    if (disk_.commit_fails) {
      discard();
      return Commit::FAILED;
    }
    // Puts a rival entry in place, which the lookup below then finds as it would any other file.
    if (disk_.name_taken_at_commit) disk_.add(path_, "appeared meanwhile");
    if (disk_.find(path_) != nullptr) {
      discard();
      return Commit::NAME_TAKEN;
    }
    disk_.add(path_, data_);
    discard();
    return Commit::DONE;
  }

 private:
  void discard() {
    // `pending_` lets commit, close and the destructor all call this while the file is counted off
    // once.
    if (pending_) --disk_.uncommitted_files;
    pending_ = false;
  }
  std::string path_;
  bool pending_ = true;
};

// The reference points into `entries` and holds only until the vector next grows or loses an
// element; the same goes for the pointer from find. Duplicate names are not refused, and find
// returns the first.
MemoryDisk::Entry& MemoryDisk::add(const std::string& path, const std::string& data) {
  Entry entry;
  entry.path = path;
  entry.data = data;
  entries.push_back(entry);
  return entries.back();
}

MemoryDisk::Entry* MemoryDisk::find(const std::string& path) {
  std::string k = key(path);
  for (Entry& e : entries) {
    if (key(e.path) == k) return &e;
  }
  return nullptr;
}

std::unique_ptr<FileHandle> MemoryDisk::open_existing(const std::string& path) {
  Entry* e = find(path);
  // Refusing read-only files is what sets this apart from open_for_reading.
  if (e == nullptr || e->directory || e->read_only) return nullptr;
  auto handle = std::make_unique<Handle>(*this, e->data, e->fail_reads_after);
  // Not owned: the caller owns the handle, whose destructor takes it off the list.
  live_.push_back(handle.get());
  return handle;
}

std::unique_ptr<FileHandle> MemoryDisk::open_for_reading(const std::string& path) {
  Entry* e = find(path);
  if (e == nullptr || e->directory) return nullptr;
  auto handle = std::make_unique<Handle>(*this, e->data, e->fail_reads_after);
  live_.push_back(handle.get());
  return handle;
}

std::unique_ptr<NewFile> MemoryDisk::create_new(const std::string& path) {
  std::string dir = directory_of(path);
  // The directory needs an entry of its own, looked up without its final '\'; a bare name needs
  // none. A name already in use is not refused here but at commit.
  if (!dir.empty() && find(dir.substr(0, dir.size() - 1)) == nullptr) return nullptr;
  auto handle = std::make_unique<Created>(*this, path);
  live_.push_back(handle.get());
  return handle;
}

bool MemoryDisk::exists(const std::string& path) { return find(path) != nullptr; }

bool MemoryDisk::remove(const std::string& path) {
  std::string k = key(path);
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return key(e.path) == k && !e.directory; });
  if (it == entries.end()) return false;
  // Recorded first, because the erase invalidates `it`.
  removed.push_back(it->path);
  entries.erase(it);
  return true;
}

std::vector<std::string> MemoryDisk::find_files(const std::string& pattern) {
  std::string dir = directory_of(pattern);
  std::string wanted = name_of(pattern);
  std::vector<std::string> names;
  for (const Entry& e : entries) {
    if (e.directory || directory_of(e.path) != dir) continue;
    std::string name = name_of(e.path);
    // Gives bare names in stored spelling and entry order, leaving out those that begin with a
    // dot.
    if (!name.empty() && name[0] != '.' && dos_name_matches(wanted, name)) names.push_back(name);
  }
  return names;
}

void MemoryDisk::close_all() {
  std::vector<Handle*> open = live_;
  // The call is virtual, so new files also drop their uncommitted bytes. The handle objects stay
  // alive with their owners and remain listed until destroyed.
  for (Handle* h : open) h->close();
}

void MemoryDisk::forget(Handle* handle) {
  live_.erase(std::remove(live_.begin(), live_.end(), handle), live_.end());
}
