// Taking a DOS-style path apart as every layer does: a drive "X:", a
// directory up to the last '\' or '/', the file name, the name's stem and
// extension at its last dot, and the key by which two paths are compared.  Header-only and pure (no
// file system), so that src/archive/ uses the same rules as the rest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/ascii.h"

namespace zelt {

// The length of the drive prefix "X:" at the start of `path` (any byte before
// the colon), or 0.
constexpr std::size_t drive_length(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The index just after the last '\' or '/' of `path`, or 0 when it has none.
constexpr std::size_t after_last_separator(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// The length of the directory part of `path`: through its last separator,
// else its drive ("A:NODELIST.345"), else 0.
constexpr std::size_t directory_length(std::string_view path) {
  const std::size_t after = after_last_separator(path);
  return after != 0 ? after : drive_length(path);
}

// The file name of `path`: what follows its directory part.
constexpr std::string_view name_part(std::string_view path) {
  return path.substr(directory_length(path));
}

// `path` as paths are compared: its drive dropped, '/' made '\', the letters
// a-z folded ("c:/fido\in" gives "\FIDO\IN").
inline std::string path_key(std::string_view path) {
  std::string key(path.substr(drive_length(path)));
  for (char& c : key) c = c == '/' ? '\\' : fold_a_z(c);
  return key;
}

// A name split at its last dot.
struct DotSplit {
  std::string_view stem;       // before the last dot; the whole name without one
  std::string_view extension;  // after the last dot; empty without one
  bool has_dot = false;
};

constexpr DotSplit split_at_last_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

}  // namespace zelt
