#include "update/path_text.h"

#include <cstdio>

#include "text/ascii.h"
#include "text/path_parts.h"

namespace zelt {

namespace {

constexpr std::size_t kConsideredChars = 80;
constexpr std::size_t kDirectoryChars = 65;
constexpr std::size_t kBaseNameChars = 8;
constexpr std::size_t kExtensionChars = 4;  // the dot and three characters

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void rebuild_path(std::string& path) {
  std::size_t start = path.find_first_not_of(' ');
  std::string text = start == std::string::npos ? std::string() : path.substr(start);
  if (text.size() > kConsideredChars) text.resize(kConsideredChars);

  std::size_t drive_len = drive_length(text);
  std::string drive = text.substr(0, drive_len);
  std::string rest = text.substr(drive_len);

  const std::size_t name_at = after_last_separator(rest);
  std::string directory = rest.substr(0, name_at);
  std::string component = rest.substr(name_at);
  if (directory.size() > kDirectoryChars) directory.resize(kDirectoryChars);

  std::size_t dot = component.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : component.substr(dot);
  std::string base = dot == std::string::npos ? component : component.substr(0, dot);
  if (extension.size() > kExtensionChars) extension.resize(kExtensionChars);
  if (base.size() > kBaseNameChars) base.resize(kBaseNameChars);

  path = drive;
  path += directory;
  if (!directory.empty() && !is_separator(directory.back())) path += '\\';
  path += base;
  path += extension;
}

std::string resolve_nodelist_field(const std::string& field) {
  if (field_not_given(field)) return "NODELIST.";
  std::string resolved = field;
  // A field longer than a path field holds is kept whole, so that the pass
  // refuses it; rebuilding would cut it into the name of another file.
  if (resolved.size() > kMaxPathChars) return resolved;
  if (resolved.find('.') != std::string::npos) {
    rebuild_path(resolved);
  } else {
    resolved += '.';
  }
  return resolved;
}

NodediffField resolve_nodediff_field(const std::string& field) {
  NodediffField out;
  if (field_not_given(field)) {
    out.pattern = "NODEDIFF.*";
    out.base = "NODEDIFF.";
  } else if (field.find('.') != std::string::npos) {
    out.pattern = field;
    if (field.size() <= kMaxPathChars) rebuild_path(out.pattern);
    out.base_from_entry = true;
  } else {
    out.base = field + ".";
    out.pattern = out.base + "*";
  }
  return out;
}

std::optional<int> day_from_entry(std::string_view name) {
  const DotSplit parts = split_at_last_dot(name);
  if (!parts.has_dot) return std::nullopt;
  return three_digits(parts.extension);
}

std::string day_text(int day) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", day);
  return digits;
}

}  // namespace zelt
