#include "update/path_text.h"

#include <cstdio>

namespace {

constexpr std::size_t kConsideredChars = 80;
constexpr std::size_t kDirectoryChars = 65;
constexpr std::size_t kBaseNameChars = 8;
constexpr std::size_t kExtensionChars = 4;  // the dot and three characters

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Length of the drive prefix "X:" at the start of `path`, or 0.
std::size_t drive_length(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

}  // namespace

void rebuild_path(std::string& path) {
  std::size_t start = path.find_first_not_of(' ');
  std::string text = start == std::string::npos ? std::string() : path.substr(start);
  if (text.size() > kConsideredChars) text.resize(kConsideredChars);

  std::size_t drive_len = drive_length(text);
  std::string drive = text.substr(0, drive_len);
  std::string rest = text.substr(drive_len);

  std::size_t last_sep = rest.find_last_of("\\/");
  std::string directory =
      last_sep == std::string::npos ? std::string() : rest.substr(0, last_sep + 1);
  std::string component = last_sep == std::string::npos ? rest : rest.substr(last_sep + 1);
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
  if (field.empty() || field[0] == '~') return "NODELIST.";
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
  if (field.empty() || field[0] == '~') {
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

std::string nodediff_base_for_entry(const std::string& pattern, const std::string& entry) {
  std::size_t last_sep = pattern.find_last_of("\\/");
  std::string where = last_sep == std::string::npos ? pattern.substr(0, drive_length(pattern))
                                                    : pattern.substr(0, last_sep + 1);
  std::size_t dot = entry.rfind('.');
  return where + entry.substr(0, dot == std::string::npos ? entry.size() : dot + 1);
}

std::optional<int> day_from_entry(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot - 1 != 3) return std::nullopt;
  int value = 0;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    char c = name[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string day_text(int day) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", day);
  return digits;
}

int previous_day_of(int new_day, int run_year) {
  int day = new_day - 7;
  if (day < 0) day += run_year % 4 == 1 ? 366 : 365;
  return day;
}
