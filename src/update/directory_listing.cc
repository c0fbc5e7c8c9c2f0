#include "update/directory_listing.h"

#include <algorithm>

#include "platform/dos_names.h"
#include "platform/dos_text.h"

namespace {

// The directory as compared: drive dropped, '/' made '\', a-z folded.
std::string directory_key(const std::string& directory) {
  std::string out = directory.size() >= 2 && directory[1] == ':' ? directory.substr(2) : directory;
  for (char& c : out) c = c == '/' ? '\\' : fold_a_z(c);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

}  // namespace

std::string DirectoryListing::directory_of(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos) return path.substr(0, sep + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return std::string();
}

std::string DirectoryListing::name_of(const std::string& path) {
  return path.substr(directory_of(path).size());
}

std::vector<DirectoryEntry>& DirectoryListing::entries_of(const std::string& directory) {
  const std::string key = directory_key(directory);
  auto it = directories_.find(key);
  if (it != directories_.end()) return it->second;
  ++directories_read_;
  return directories_.emplace(key, files_.list_directory(directory)).first->second;
}

std::vector<std::string> DirectoryListing::ordinary_files(const std::string& directory) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries_of(directory)) {
    if (entry.ordinary) names.push_back(entry.name);
  }
  return names;
}

std::optional<std::string> DirectoryListing::find(const std::string& path, bool ordinary_only) {
  const std::string directory = directory_of(path);
  const std::string name = name_of(path);
  if (name.empty()) return std::nullopt;
  const DirectoryEntry* chosen = nullptr;
  for (const DirectoryEntry& entry : entries_of(directory)) {
    if (ordinary_only && !entry.ordinary) continue;
    if (entry.name == name) {
      chosen = &entry;
      break;
    }
    if (chosen == nullptr && names_equal_case_blind(entry.name, name)) chosen = &entry;
  }
  if (chosen == nullptr) return std::nullopt;
  return directory + chosen->name;
}

void DirectoryListing::add(const std::string& path) {
  std::vector<DirectoryEntry>& entries = entries_of(directory_of(path));
  const std::string name = name_of(path);
  for (const DirectoryEntry& entry : entries) {
    if (entry.name == name) return;
  }
  entries.push_back({name, true});
}

void DirectoryListing::remove(const std::string& path) {
  std::vector<DirectoryEntry>& entries = entries_of(directory_of(path));
  const std::string name = name_of(path);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const DirectoryEntry& e) { return e.name == name; }),
                entries.end());
}
