// Case-blind name lookup on a POSIX file system, shared by the file services
// and the program search.  Paths here are POSIX paths (see to_posix_path).
#pragma once

#include <string>
#include <vector>

#include "platform/directory_cache.h"

namespace zelt {

// Joins a directory ("" is the current directory) and a name.
std::string join_path(const std::string& dir, const std::string& name);

// Splits a path at its last '/': "a/b/c" gives "a/b" and "c", "/c" gives "/"
// and "c", "c" gives "" and "c".
void split_path(const std::string& path, std::string& dir, std::string& name);

// The entries of directory `dir` ("" is the current directory) whose names
// equal `name` case-blind: the exact name first when it exists, then the
// others in the order the directory lists them.  Empty when there is none or
// the directory cannot be read.  With `readings`, the other names come from
// its reading of `dir` and each is seen to be there (lstat) before it is
// given, so that a stale reading never gives a name that is gone; without
// it, `dir` is read afresh.
std::vector<std::string> case_blind_entries(const std::string& dir, const std::string& name,
                                            DirectoryCache* readings = nullptr);

// Resolves every component of `path` case-blind, an exact match preferred (for
// a directory component, a match that is a directory); a component with no
// match is kept as written, so the result names what a later call would find
// missing.  "." and ".." are kept.  An exact name costs one lstat; the others
// are looked up as case_blind_entries does, with `readings` when given.
std::string resolve_case_blind(const std::string& path, DirectoryCache* readings = nullptr);

}  // namespace zelt
