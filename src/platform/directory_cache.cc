#include "platform/directory_cache.h"

#include <dirent.h>

#include <cstring>

#include "platform/dos_text.h"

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

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_a_z(a[i]) != fold_a_z(b[i])) return false;
  }
  return true;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

const char* system_path(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

}  // namespace

std::string DirectoryCache::key(const std::string& dir) {
  std::string k = dir;
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  if (k == ".") k.clear();
  return k;
}

std::string_view DirectoryCache::Reading::name(std::size_t i) const {
  return std::string_view(names_).substr(entries_[i].at, entries_[i].size);
}

std::uint32_t DirectoryCache::Reading::first_of(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint32_t held = slots_[s];
    if (held == 0) return kNone;
    const Entry& e = entries_[held - 1];
    if (e.hash == hash && equal_folded(this->name(held - 1), name)) return held - 1;
  }
}

void DirectoryCache::Reading::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t held : slots_) {
    if (held == 0) continue;
    std::size_t s = entries_[held - 1].hash & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = held;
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
  const std::uint32_t first = first_of(name(i), entries_[i].hash);
  if (first != kNone) {
    std::uint32_t last = first;
    while (entries_[last].next_same != kNone) last = entries_[last].next_same;
    entries_[last].next_same = i;
    return;
  }
  // At most half the slots in use, so that a probe ends soon.
  if ((folded_names_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = entries_[i].hash & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = i + 1;
  ++folded_names_;
}

void DirectoryCache::Reading::index() {
  std::size_t size = 64;
  while (size < entries_.size() * 2) size *= 2;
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
  if (stat(system_path(dir), &st) == 0 && st.st_dev == r.dev_ && st.st_ino == r.ino_ &&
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
  if (stat(system_path(dir), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  DIR* listing = opendir(system_path(dir));
  if (listing == nullptr) return nullptr;
  auto reading = std::make_unique<Reading>();
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    reading->append(std::string_view(name, std::strlen(name)), entry->d_type);
  }
  closedir(listing);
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
  if (current(dir) != nullptr) held_[key(dir)].current_before_change = true;
}

void DirectoryCache::after_change(std::map<std::string, Held>::iterator held) {
  Reading& r = *held->second.reading;
  struct stat st;
  if (stat(system_path(held->first), &st) != 0 || st.st_dev != r.dev_ || st.st_ino != r.ino_) {
    held_.erase(held);
    return;
  }
  r.mtime_ = st.st_mtim;
  r.ctime_ = st.st_ctim;
  held->second.current_before_change = false;
}

void DirectoryCache::entered(const std::string& dir, const std::string& name, unsigned char type) {
  auto it = held_.find(key(dir));
  if (it == held_.end()) return;
  if (!it->second.current_before_change) {
    held_.erase(it);
    return;
  }
  Reading& r = *it->second.reading;
  bool revived = false;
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
  auto it = held_.find(key(dir));
  if (it == held_.end()) return;
  if (!it->second.current_before_change) {
    held_.erase(it);
    return;
  }
  Reading& r = *it->second.reading;
  for (std::uint32_t i = r.first_of(name, folded_hash(name)); i != Reading::kNone;
       i = r.entries_[i].next_same) {
    if (r.name(i) == name) r.entries_[i].gone = true;
  }
  after_change(it);
}
