#include "platform/directory_cache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "platform/system_calls.h"
#include "text/ascii.h"

namespace zelt {

namespace {

// FNV-1a over the name folded (a-z), its bits mixed once more so that the
// low ones, which pick the slot, depend on every character.
std::uint32_t folded_hash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(fold_a_z(c));
    h *= 16777619u;
  }
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// System calls refuse an empty path, so the empty key is turned into ".". The pointer may point
// into `dir` and lasts no longer than that string.
const char* system_path(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

int stat_directory(const std::string& dir, struct stat& st) {
  return retry_interrupted([&] { return stat(system_path(dir), &st); });
}

bool dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool DirectoryCache::read_entries(const std::string& dir, Reading& reading) {
#ifdef __linux__
  // getdents64(2) in large blocks: one call for thousands of entries, no
  // copy of each entry as readdir(3) makes.
  const int fd =
      retry_interrupted([&] { return open(system_path(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return false;
  std::vector<char> block(256 * 1024);
  for (;;) {
    const ssize_t got =
        retry_interrupted([&] { return getdents64(fd, block.data(), block.size()); });
    if (got <= 0) {
      close_descriptor(fd);
      return got == 0;
    }
    for (ssize_t at = 0; at < got;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(block.data() + at);
      at += entry->d_reclen;
      if (!dot_or_dot_dot(entry->d_name)) reading.append(entry->d_name, entry->d_type);
    }
  }
#else
  DIR* listing = nullptr;
  do {
    listing = opendir(system_path(dir));
  } while (listing == nullptr && errno == EINTR);
  if (listing == nullptr) return false;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    if (!dot_or_dot_dot(entry->d_name)) reading.append(entry->d_name, entry->d_type);
    errno = 0;
  }
  const bool whole = errno == 0;
  closedir(listing);
  return whole;
#endif
}

std::string DirectoryCache::key(const std::string& dir) {
  // "a//" becomes "a", and "./" becomes "." and then "". Other spellings of one directory, such as
  // "./a" and "a", stay separate keys with separate readings.
  std::string k = dir;
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  if (k == ".") k.clear();
  return k;
}

std::string_view DirectoryCache::Reading::name(std::size_t i) const {
  // The view points into names_, so appending another name can invalidate it.
  return std::string_view(names_).substr(entries_[i].at, entries_[i].size);
}

std::uint32_t DirectoryCache::Reading::first_of(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  // The probe ends because place keeps free slots in the table. Names are compared only when the
  // full 32-bit hashes agree, since different names can share a hash.
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint64_t slot = slots_[s];
    if (slot == 0) return kNone;
    const std::uint32_t held = static_cast<std::uint32_t>(slot);
    if (slot >> 32 == hash && names_equal_case_blind(this->name(held - 1), name)) return held - 1;
  }
}

void DirectoryCache::Reading::grow() {
  std::vector<std::uint64_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  // Slots carry their hash, so they move without reading any name. Each stands for a different
  // folded name, so a free slot is all that has to be found.
  for (std::uint64_t slot : slots_) {
    if (slot == 0) continue;
    std::size_t s = static_cast<std::uint32_t>(slot >> 32) & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = slot;
  }
  slots_.swap(slots);
}

void DirectoryCache::Reading::append(std::string_view name, unsigned char type) {
  Entry e;
  e.at = static_cast<std::uint32_t>(names_.size());
  e.size = static_cast<std::uint32_t>(name.size());
  e.hash = folded_hash(name);
  e.next_same = kNone;
  e.type = type;
  names_.append(name);
  entries_.push_back(e);
}

void DirectoryCache::Reading::place(std::uint32_t i) {
  // At most two slots in three in use, so that a probe ends soon.
  if ((folded_names_ + 1) * 3 > slots_.size() * 2) grow();
  // Taken after the possible growth, since the mask depends on the table's size. With 64 slots,
  // the check for a 43rd folded name gives 129 > 128 and doubles the table first.
  const std::uint32_t hash = entries_[i].hash;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint64_t slot = slots_[s];
    if (slot == 0) {
      slots_[s] = static_cast<std::uint64_t>(hash) << 32 | (i + 1);
      ++folded_names_;
      return;
    }
    std::uint32_t last = static_cast<std::uint32_t>(slot) - 1;
    if (slot >> 32 == hash && names_equal_case_blind(name(last), name(i))) {
      while (entries_[last].next_same != kNone) last = entries_[last].next_same;
      // Linking at the tail keeps the chain in entry order, while the slot goes on naming the
      // first entry.
      entries_[last].next_same = i;
      return;
    }
  }
}

void DirectoryCache::Reading::index() {
  // For 100 entries the size goes 64, 128, 256, where 512 is no longer below 300. The same
  // two-thirds limit holds in place, so no growth happens during the loop.
  std::size_t size = 64;
  while (size * 2 < entries_.size() * 3) size *= 2;
  slots_.assign(size, 0);
  folded_names_ = 0;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) place(i);
}

void DirectoryCache::Reading::enter(std::string_view name, unsigned char type) {
  append(name, type);
  place(static_cast<std::uint32_t>(entries_.size() - 1));
}

std::vector<std::size_t> DirectoryCache::Reading::matching(std::string_view name) const {
  std::vector<std::size_t> found;
  bool exact = false;
  for (std::uint32_t i = first_of(name, folded_hash(name)); i != kNone; i = entries_[i].next_same) {
    if (entries_[i].gone) continue;
    if (!exact && this->name(i) == name) {
      // With README, readme and Readme at positions 0, 1 and 2, looking for "readme" gives 1, 0,
      // 2.
      found.insert(found.begin(), i);
      exact = true;
    } else {
      found.push_back(i);
    }
  }
  return found;
}

bool DirectoryCache::Reading::holds_case_blind(std::string_view name) const {
  for (std::uint32_t i = first_of(name, folded_hash(name)); i != kNone; i = entries_[i].next_same) {
    if (!entries_[i].gone) return true;
  }
  return false;
}

DirectoryCache::Reading* DirectoryCache::current(const std::string& directory) {
  const std::string dir = key(directory);
  auto it = held_.find(dir);
  if (it == held_.end()) return nullptr;
  Reading& r = *it->second.reading;
  struct stat st;
  if (stat_directory(dir, st) == 0 && st.st_dev == r.dev_ && st.st_ino == r.ino_ &&
      same_time(st.st_mtim, r.mtime_) && same_time(st.st_ctim, r.ctime_)) {
    return &r;
  }
  held_.erase(it);
  return nullptr;
}

const DirectoryCache::Reading* DirectoryCache::read(const std::string& directory) {
  const std::string dir = key(directory);
  if (const Reading* held = current(dir)) return held;
  // The times are taken before the entries: a change while they are read
  // makes the reading stale at once, never one that passes for current.
  struct stat st;
  if (stat_directory(dir, st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto reading = std::make_unique<Reading>();
  // Room for the entries at once, by the directory's size: on tmpfs 20
  // bytes an entry, on most others more (a guess, never a limit).
  const std::size_t guess =
      static_cast<std::size_t>(std::min<off_t>(st.st_size / 20, off_t{1} << 18));
  reading->entries_.reserve(guess);
  reading->names_.reserve(guess * 12);
  if (!read_entries(dir, *reading)) return nullptr;
  reading->index();
  ++readings_;
  reading->dev_ = st.st_dev;
  reading->ino_ = st.st_ino;
  reading->mtime_ = st.st_mtim;
  reading->ctime_ = st.st_ctim;
  Held& held = held_[dir];
  held.reading = std::move(reading);
  held.current_before_change = false;
  return held.reading.get();
}

void DirectoryCache::before_change(const std::string& dir) {
  // A stale reading is erased by current, so the flag is set only on one that matched the
  // directory just now.
  if (current(dir) != nullptr) held_[key(dir)].current_before_change = true;
}

std::map<std::string, DirectoryCache::Held>::iterator DirectoryCache::checked_before_change(
    const std::string& dir) {
  auto it = held_.find(key(dir));
  // The end iterator also comes back when nothing is held; callers then have nothing to patch.
  if (it == held_.end() || it->second.current_before_change) return it;
  held_.erase(it);
  return held_.end();
}

void DirectoryCache::after_change(std::map<std::string, Held>::iterator held) {
  Reading& r = *held->second.reading;
  struct stat st;
  if (stat_directory(held->first, st) != 0 || st.st_dev != r.dev_ || st.st_ino != r.ino_) {
    held_.erase(held);
    return;
  }
  r.mtime_ = st.st_mtim;
  r.ctime_ = st.st_ctim;
  held->second.current_before_change = false;
}

void DirectoryCache::entered(const std::string& dir, const std::string& name, unsigned char type) {
  auto it = checked_before_change(dir);
  if (it == held_.end()) return;
  Reading& r = *it->second.reading;
  bool revived = false;
  // The chain holds all case variants, so the exact spelling is compared as well. Reviving a gone
  // entry keeps names made and deleted repeatedly from growing the reading.
  for (std::uint32_t i = r.first_of(name, folded_hash(name)); i != Reading::kNone;
       i = r.entries_[i].next_same) {
    if (r.entries_[i].gone && r.name(i) == name) {
      r.entries_[i].gone = false;
      r.entries_[i].type = type;
      revived = true;
      break;
    }
  }
  if (!revived) r.enter(name, type);
  after_change(it);
}

void DirectoryCache::erased(const std::string& dir, const std::string& name) {
  auto it = checked_before_change(dir);
  if (it == held_.end()) return;
  Reading& r = *it->second.reading;
  for (std::uint32_t i = r.first_of(name, folded_hash(name)); i != Reading::kNone;
       i = r.entries_[i].next_same) {
    // Case variants of the name stay listed. The entry keeps its place in the chain, as later
    // entries are reached through it.
    if (r.name(i) == name) r.entries_[i].gone = true;
  }
  after_change(it);
}

}  // namespace zelt
