#include "platform/posix_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos_names.h"
#include "platform/system_calls.h"

namespace zelt {

// An empty `dir` means the current directory, and "/" gets no second slash.
std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// "/x" splits into "/" and "x", "a/" into "a" and an empty name.
void split_path(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

namespace {

bool path_present(const std::string& path) {
  struct stat st;
  return retry_interrupted([&] { return lstat(path.c_str(), &st); }) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return retry_interrupted([&] { return stat(path.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

// Case variants other than `name` itself, in directory order.  A listing
// that a signal interrupts is read again from its start.
void add_other_variants(const std::string& dir, const std::string& name,
                        std::vector<std::string>& found) {
  const std::size_t before = found.size();
  for (;;) {
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) {
      if (errno == EINTR) continue;
      return;
    }
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
      std::string entry_name = entry->d_name;
      if (entry_name != name && names_equal_case_blind(entry_name, name)) {
        found.push_back(entry_name);
      }
      errno = 0;
    }
    const bool interrupted = errno == EINTR;
    closedir(listing);
    if (!interrupted) return;
    found.resize(before);
  }
}

}  // namespace

std::vector<std::string> case_blind_entries(const std::string& dir, const std::string& name,
                                            DirectoryCache* readings) {
  std::vector<std::string> found;
  if (name.empty()) return found;
  if (path_present(join_path(dir, name))) found.push_back(name);
  const DirectoryCache::Reading* reading = readings ? readings->read(dir) : nullptr;
  if (reading == nullptr) {
    add_other_variants(dir, name, found);
    return found;
  }
  // The reading may be older than the directory, so each variant is checked on disk before it is
  // reported.
  for (std::size_t i : reading->matching(name)) {
    const std::string other(reading->name(i));
    if (other != name && path_present(join_path(dir, other))) found.push_back(other);
  }
  return found;
}

std::string resolve_case_blind(const std::string& path, DirectoryCache* readings) {
  std::vector<std::string> components;
  std::size_t start = 0;
  // Empty pieces are skipped, so "a//b" gives "a" and "b".
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }

  std::string result = (!path.empty() && path[0] == '/') ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    std::string chosen = component;
    if (component != "." && component != "..") {
      std::string exact = join_path(result, component);
      // The common case, an exact name, costs one lstat and no directory read.
      bool exact_fits = path_present(exact) && (last || is_directory(exact));
      if (!exact_fits) {
        std::vector<std::string> variants = case_blind_entries(result, component, readings);
        if (!variants.empty()) {
          chosen = variants.front();
          if (!last) {
            for (const std::string& variant : variants) {
              // Prefers the first variant that can be descended into; without one, the first
              // variant stands.
              if (is_directory(join_path(result, variant))) {
                chosen = variant;
                break;
              }
            }
          }
        }
      }
    }
    // A component without a match is kept as written, so the result may name something that does
    // not exist.
    result = join_path(result, chosen);
  }
  if (!components.empty() && path.back() == '/') result += '/';
  return result;
}

}  // namespace zelt
