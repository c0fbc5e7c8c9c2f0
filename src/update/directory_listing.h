// One listing of each directory a pass looks at, read once and reused by the
// search for nodediffs and lists, the catch-up of missed weeks and the naming
// of new files; a file the pass makes or erases is entered here too.  Paths
// are the program's own ("C:\NL\NODEDIFF.*"): a drive prefix dropped, '\'
// and '/' alike, names compared case-blind (a-z), an exact match preferred.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

class DirectoryListing {
 public:
  explicit DirectoryListing(FileSystem& files) : files_(files) {}

  // The directory part of `path`, separator (or drive colon) included:
  // "C:\NL\NODEDIFF.*" gives "C:\NL\", "NODEDIFF.*" gives "".
  static std::string directory_of(const std::string& path);
  // The name part of `path`, after its directory.
  static std::string name_of(const std::string& path);

  // The ordinary files of `directory` (as directory_of gives it), in the
  // order the directory lists them.
  std::vector<std::string> ordinary_files(const std::string& directory);

  // The path of the entry that `path` names, its name spelt as the
  // directory holds it (an exact match first, else the first case-blind
  // one); nullopt when there is none.  `ordinary_only`: regular files only.
  std::optional<std::string> find(const std::string& path, bool ordinary_only = false);

  // True when an entry of any kind has that name (case-blind).
  bool exists(const std::string& path) { return find(path).has_value(); }

  // Enters a regular file the pass made, or takes out one it erased.
  void add(const std::string& path);
  void remove(const std::string& path);

  // How many directories were read from the file system.
  int directories_read() const { return directories_read_; }

 private:
  // One directory as read, with the files the pass entered or took out.
  struct Directory {
    std::vector<DirectoryEntry> entries;  // in the order the directory lists them
    std::vector<bool> present;            // false for an entry the pass erased
    // The positions of the entries of each name folded (a-z), in order, so
    // that a lookup among thousands of files takes no walk through them.
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;

    void enter(DirectoryEntry entry);
  };

  Directory& directory(const std::string& directory);

  FileSystem& files_;
  // Keyed by the directory folded (see directory_of).
  std::map<std::string, Directory> directories_;
  int directories_read_ = 0;
};
