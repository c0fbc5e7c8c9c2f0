#include "testing/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/dos_names.h"
#include "text/path_parts.h"

namespace zelt {

namespace {

std::string directory_of(const std::string& path) {
  const std::string k = path_key(path);
  return k.substr(0, after_last_separator(k));
}

// Cuts `take` down to what `budget` still allows.
void limit(std::size_t& take, long budget) {
  if (budget >= 0) take = std::min(take, static_cast<std::size_t>(budget));
}

void spend(long& budget, std::size_t bytes) {
  if (budget >= 0) budget -= static_cast<long>(bytes);
}

}  // namespace

// A handle on a stored file, or on a new file that becomes one at commit.
class MemoryDisk::Handle : public NewFile {
 public:
  Handle(MemoryDisk& disk, Entry& entry, bool writable)
      : disk_(disk), entry_(&entry), reads_left_(entry.reads_before_failure), writable_(writable) {
    ++disk_.open_handles;
  }
  Handle(MemoryDisk& disk, std::string path)
      : disk_(disk), own_(std::make_unique<Entry>()), pending_(true) {
    own_->path = std::move(path);
    ++disk_.open_handles;
    ++disk_.uncommitted_files;
  }
  ~Handle() override {
    if (!closed_) {
      closed_ = true;
      --disk_.open_handles;
    }
    discard();
    disk_.forget(this);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  long read(void* buffer, std::size_t n) override {
    if (closed_ || reads_left_ == 0) {
      failure_ = closed_ ? "closed" : "input/output error";
      return -1;
    }
    if (reads_left_ > 0) --reads_left_;
    const Entry& f = file();
    const long fail_after = f.fail_reads_after;
    if (fail_after >= 0 && pos_ >= static_cast<std::size_t>(fail_after)) {
      failure_ = "input/output error";
      return -1;
    }
    if (pos_ >= f.data.size()) return 0;
    std::size_t take = std::min(n, f.data.size() - pos_);
    if (fail_after >= 0) take = std::min(take, static_cast<std::size_t>(fail_after) - pos_);
    std::memcpy(buffer, f.data.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }

  long write(const void* bytes, std::size_t n) override {
    if (closed_ || !writable_) {
      failure_ = closed_ ? "closed" : "read-only";
      return -1;
    }
    ++disk_.write_calls;
    Entry& f = file();
    if (f.log_writes) f.writes.emplace_back(static_cast<const char*>(bytes), n);
    std::size_t take = n;
    limit(take, disk_.write_budget);
    limit(take, f.write_budget);
    spend(disk_.write_budget, take);
    spend(f.write_budget, take);
    if (take < n) failure_ = "no space left on device";
    if (take == 0 && n > 0) return -1;
    if (pos_ > f.data.size()) f.data.resize(pos_, '\0');
    if (pos_ + take > f.data.size()) f.data.resize(pos_ + take);
    std::memcpy(f.data.data() + pos_, bytes, take);
    pos_ += take;
    return static_cast<long>(take);
  }

  long write_optional(const void* bytes, std::size_t n) override { return write(bytes, n); }

  bool sync() override {
    if (closed_ || disk_.sync_fails) {
      failure_ = closed_ ? "closed" : "its sync failed: input/output error";
      return false;
    }
    ++disk_.syncs;
    return true;
  }

  std::string last_failure() const override { return failure_; }

  bool seek_from_start(std::int64_t offset) override {
    if (closed_ || offset < 0) return false;
    pos_ = static_cast<std::size_t>(offset);
    return true;
  }

  bool seek_from_end(std::int64_t offset) override {
    if (closed_) return false;
    std::int64_t target = static_cast<std::int64_t>(file().data.size()) + offset;
    if (target < 0) return false;
    pos_ = static_cast<std::size_t>(target);
    return true;
  }

  bool at_eof() override { return pos_ >= file().data.size(); }
  std::int64_t size() override {
    return closed_ ? -1 : static_cast<std::int64_t>(file().data.size());
  }
  std::int64_t modified() override { return closed_ ? -1 : file().modified; }

  void close() override {
    if (closed_) return;
    closed_ = true;
    --disk_.open_handles;
    if (entry_ != nullptr) ++entry_->closes;
    discard();
  }

  Commit commit() override {
    if (closed_ || !pending_) return Commit::FAILED;
    closed_ = true;
    --disk_.open_handles;
    if (disk_.commit_fails || disk_.sync_fails) {
      failure_ = "its sync failed: input/output error";
      discard();
      return Commit::FAILED;
    }
    if (disk_.name_taken_at_commit) disk_.add(own_->path, "appeared meanwhile");
    if (disk_.find(own_->path) != nullptr) {
      discard();
      return Commit::NAME_TAKEN;
    }
    disk_.store(own_->path, own_->data);
    discard();
    return Commit::DONE;
  }

  bool on(const Entry& entry) const { return entry_ == &entry; }

  // The stored file is being removed: this handle keeps its bytes alone.
  void detach() {
    own_ = std::make_unique<Entry>(*entry_);
    entry_ = nullptr;
  }

 private:
  Entry& file() { return entry_ != nullptr ? *entry_ : *own_; }

  // A new file that will not be committed any more.
  void discard() {
    if (pending_) --disk_.uncommitted_files;
    pending_ = false;
  }

  MemoryDisk& disk_;
  Entry* entry_ = nullptr;      // the stored file, or
  std::unique_ptr<Entry> own_;  // the new (or removed) file's own bytes
  bool pending_ = false;        // a new file not yet committed or discarded
  std::size_t pos_ = 0;
  int reads_left_ = -1;
  bool writable_ = true;
  bool closed_ = false;
  std::string failure_;
};

MemoryDisk::Entry& MemoryDisk::add(const std::string& path, const std::string& data) {
  read_.erase(directory_of(path));
  return store(path, data);
}

MemoryDisk::Entry& MemoryDisk::store(const std::string& path, const std::string& data) {
  Entry entry;
  entry.path = path;
  entry.data = data;
  entries.push_back(entry);
  return entries.back();
}

MemoryDisk::Entry* MemoryDisk::find(const std::string& path) {
  std::string k = path_key(path);
  Entry* found = nullptr;
  for (Entry& e : entries) {
    if (path_key(e.path) != k) continue;
    // The exact name first, as the real file system prefers it.
    if (name_part(e.path) == name_part(path)) return &e;
    if (found == nullptr) found = &e;
  }
  return found;
}

const std::string& MemoryDisk::bytes(const std::string& path) {
  Entry* e = find(path);
  if (e == nullptr) throw std::out_of_range("no file " + path + " on the memory disk");
  return e->data;
}

std::unique_ptr<FileHandle> MemoryDisk::open_existing(const std::string& path) {
  Entry* e = find(path);
  if (e == nullptr) return refuse("not found");
  if (e->directory) return refuse("a directory");
  if (e->read_only) return refuse("read-only");
  failure_.clear();
  ++opens;
  auto handle = std::make_unique<Handle>(*this, *e, true);
  live_.push_back(handle.get());
  return handle;
}

std::unique_ptr<FileHandle> MemoryDisk::open_for_reading(const std::string& path) {
  Entry* e = find(path);
  if (e == nullptr) return refuse("not found");
  if (e->directory) return refuse("a directory");
  failure_.clear();
  ++opens;
  ++read_opens;
  auto handle = std::make_unique<Handle>(*this, *e, false);
  live_.push_back(handle.get());
  return handle;
}

std::unique_ptr<NewFile> MemoryDisk::create_new(const std::string& path) {
  if (!create_refusal.empty()) {
    failure_ = create_refusal;
    return nullptr;
  }
  std::string dir = directory_of(path);
  if (!dir.empty() && find(dir.substr(0, dir.size() - 1)) == nullptr) {
    failure_ = "directory not found";
    return nullptr;
  }
  failure_.clear();
  auto handle = std::make_unique<Handle>(*this, path);
  live_.push_back(handle.get());
  return handle;
}

std::unique_ptr<FileHandle> MemoryDisk::refuse(const char* words) {
  failure_ = words;
  return nullptr;
}

bool MemoryDisk::exists(const std::string& path) { return find(path) != nullptr; }

bool MemoryDisk::remove(const std::string& path) {
  remove_failure_.clear();
  Entry* named = find(path);
  if (named == nullptr) return false;
  if (named->directory || named->read_only) {
    remove_failure_ = named->directory ? "a directory" : "read-only";
    return false;
  }
  auto it =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return &e == named; });
  for (Handle* h : live_) {
    if (h->on(*it)) h->detach();
  }
  removed.push_back(it->path);
  entries.erase(it);
  return true;
}

void MemoryDisk::note_reading(const std::string& dir) {
  if (read_.insert(dir).second) ++listings;
}

std::vector<DirectoryEntry> MemoryDisk::list_directory(const std::string& directory) {
  std::string dir = path_key(directory);
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  note_reading(dir);
  std::vector<DirectoryEntry> found;
  if (unreadable(dir)) return found;
  for (const Entry& e : entries) {
    if (directory_of(e.path) != dir) continue;
    const std::string name(name_part(e.path));
    found.push_back({name, !e.directory && !name.empty() && name[0] != '.'});
  }
  return found;
}

std::vector<DirectoryEntry> MemoryDisk::matching_entries(const std::string& path) {
  const std::string dir = directory_of(path);
  const std::string name(name_part(path));
  note_reading(dir);
  std::vector<DirectoryEntry> found;
  if (name.empty()) return found;
  const std::string wanted = path_key(name);
  for (const Entry& e : entries) {
    const std::string entry_name(name_part(e.path));
    if (directory_of(e.path) != dir || path_key(entry_name) != wanted) continue;
    const DirectoryEntry entry{entry_name, !e.directory && entry_name[0] != '.'};
    // The exact name first, the others in order.
    if (entry_name == name) {
      found.insert(found.begin(), entry);
    } else {
      found.push_back(entry);
    }
  }
  return found;
}

bool MemoryDisk::unreadable(const std::string& directory_key) const {
  for (const std::string& d : unreadable_directories) {
    if (directory_of(d + "x") == directory_key) return true;
  }
  return false;
}

std::string MemoryDisk::directory_failure(const std::string& directory) {
  return unreadable(directory_of(directory + "x")) ? "permission denied" : "";
}

std::vector<std::string> MemoryDisk::find_files(const std::string& pattern) {
  std::string dir = directory_of(pattern);
  note_reading(dir);
  if (unreadable(dir)) return {};
  std::string wanted(name_part(pattern));
  std::vector<std::string> names;
  for (const Entry& e : entries) {
    if (e.directory || directory_of(e.path) != dir) continue;
    std::string name(name_part(e.path));
    if (!name.empty() && name[0] != '.' && dos_name_matches(wanted, name)) names.push_back(name);
  }
  return names;
}

void MemoryDisk::close_all() {
  ++close_all_calls;
  std::vector<Handle*> open = live_;
  for (Handle* h : open) h->close();
}

void MemoryDisk::forget(Handle* handle) {
  live_.erase(std::remove(live_.begin(), live_.end(), handle), live_.end());
}

}  // namespace zelt
