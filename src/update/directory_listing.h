// The directories a pass looks at, for the search for nodediffs and lists,
// the catch-up of missed weeks and the naming of new files.  Every answer
// comes from the file system's one reading of each directory (see
// FileSystem), so a pass with many weeks reads a directory of thousands of
// files once, and finds a file it made (and misses one it erased) at the next
// step.  Paths are the program's own ("C:\NL\NODEDIFF.*"): a drive prefix
// dropped, '\' and '/' alike, names compared case-blind (a-z), an exact match
// preferred.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zelt {

class DirectoryListing {
 public:
  explicit DirectoryListing(FileSystem& files) : files_(files) {}

  // The directory part of `path`, separator (or drive colon) included:
  // "C:\NL\NODEDIFF.*" gives "C:\NL\", "NODEDIFF.*" gives "".
  static std::string directory_of(const std::string& path);

  // The ordinary files of `directory` (as directory_of gives it), in the
  // order the directory lists them.
  std::vector<std::string> ordinary_files(const std::string& directory);
  // The ordinary files whose names match the DOS wild-card pattern's last
  // component (as FileSystem::find_files), in the order the directory lists
  // them.
  std::vector<std::string> matching_files(const std::string& pattern) {
    return files_.find_files(pattern);
  }

  // The path of the entry that `path` names, its name spelt as the
  // directory holds it (an exact match first, else the first case-blind
  // one); nullopt when there is none.  `ordinary_only`: regular files only.
  std::optional<std::string> find(const std::string& path, bool ordinary_only = false);

  // True when an entry of any kind has that name (case-blind).
  bool exists(const std::string& path) { return find(path).has_value(); }

 private:
  FileSystem& files_;
};

}  // namespace zelt
