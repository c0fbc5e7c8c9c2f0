#include "update/directory_listing.h"

#include <utility>

#include "text/ascii.h"
#include "text/path_parts.h"

namespace {

// The directory as compared: drive dropped, '/' made '\', a-z folded.
std::string directory_key(const std::string& directory) {
  std::string out = path_key(directory);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

// A name as compared: a-z folded.
std::string folded_name(std::string name) {
  for (char& c : name) c = fold_a_z(c);
  return name;
}

}  // namespace

std::string DirectoryListing::directory_of(const std::string& path) {
  return path.substr(0, directory_length(path));
}

std::string DirectoryListing::name_of(const std::string& path) {
  return path.substr(directory_of(path).size());
}

void DirectoryListing::Directory::enter(DirectoryEntry entry) {
  by_name[folded_name(entry.name)].push_back(entries.size());
  entries.push_back(std::move(entry));
  present.push_back(true);
}

DirectoryListing::Directory& DirectoryListing::directory(const std::string& directory) {
  const std::string key = directory_key(directory);
  auto it = directories_.find(key);
  if (it != directories_.end()) return it->second;
  ++directories_read_;
  Directory& read = directories_[key];
  for (DirectoryEntry& entry : files_.list_directory(directory)) read.enter(std::move(entry));
  return read;
}

std::vector<std::string> DirectoryListing::ordinary_files(const std::string& path) {
  const Directory& d = directory(path);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    if (d.present[i] && d.entries[i].ordinary) names.push_back(d.entries[i].name);
  }
  return names;
}

std::optional<std::string> DirectoryListing::find(const std::string& path, bool ordinary_only) {
  const std::string dir = directory_of(path);
  const std::string name = name_of(path);
  if (name.empty()) return std::nullopt;
  const Directory& d = directory(dir);
  auto same = d.by_name.find(folded_name(name));
  if (same == d.by_name.end()) return std::nullopt;
  const DirectoryEntry* chosen = nullptr;
  for (std::size_t i : same->second) {
    const DirectoryEntry& entry = d.entries[i];
    if (!d.present[i] || (ordinary_only && !entry.ordinary)) continue;
    if (entry.name == name) {
      chosen = &entry;
      break;
    }
    if (chosen == nullptr) chosen = &entry;
  }
  if (chosen == nullptr) return std::nullopt;
  return dir + chosen->name;
}

void DirectoryListing::add(const std::string& path) {
  Directory& d = directory(directory_of(path));
  const std::string name = name_of(path);
  auto same = d.by_name.find(folded_name(name));
  if (same != d.by_name.end()) {
    for (std::size_t i : same->second) {
      if (d.entries[i].name != name) continue;
      if (!d.present[i]) d.entries[i].ordinary = true;
      d.present[i] = true;
      return;
    }
  }
  d.enter({name, true});
}

void DirectoryListing::remove(const std::string& path) {
  Directory& d = directory(directory_of(path));
  const std::string name = name_of(path);
  auto same = d.by_name.find(folded_name(name));
  if (same == d.by_name.end()) return;
  for (std::size_t i : same->second) {
    if (d.entries[i].name == name) d.present[i] = false;
  }
}
