#include "update/directory_listing.h"

#include "text/path_parts.h"

namespace zelt {

std::string DirectoryListing::directory_of(const std::string& path) {
  return path.substr(0, directory_length(path));
}

std::vector<std::string> DirectoryListing::ordinary_files(const std::string& directory) {
  std::vector<DirectoryEntry> entries = files_.list_directory(directory);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (DirectoryEntry& entry : entries) {
    if (entry.ordinary) names.push_back(std::move(entry.name));
  }
  return names;
}

std::optional<std::string> DirectoryListing::find(const std::string& path, bool ordinary_only) {
  const std::string dir = directory_of(path);
  if (path.size() == dir.size()) return std::nullopt;
  for (const DirectoryEntry& entry : files_.matching_entries(path)) {
    if (!ordinary_only || entry.ordinary) return dir + entry.name;
  }
  return std::nullopt;
}

}  // namespace zelt
