// Fuzzes the name handling: DOS wild-card matching and case-blind comparison
// against plain models written here, and the path texts of a pass
// (rebuild_path, the day number of an entry and the nodediff base).
//
// Input: two texts separated by the first NUL byte (a pattern or path, and a
// file name).
//
// rebuild_path must stay within its limits (80 characters at most, never
// longer than the path without its leading blanks; directory 65 characters
// plus its separator, base name 8, extension with its dot 4), give back a path
// whose parts fit unchanged, and be idempotent on its own output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/calendar.h"
#include "platform/dos_names.h"
#include "update/path_text.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// An invariant that must hold; a breach is reported with its line and ends
// the run as a finding.
#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// One part (base or extension) of a DOS name, matched by walking both texts:
// '*' takes the rest; '?' takes one character, or none once the name's part
// is used up; any other character must equal the name's next one, a-z folded.
bool model_part(const std::string& pattern, const std::string& name) {
  std::size_t n = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (n < name.size()) ++n;
      continue;
    }
    if (n >= name.size() || upper(p) != upper(name[n])) return false;
    ++n;
  }
  return n == name.size();
}

void model_split(const std::string& text, std::string& base, std::string& ext) {
  std::size_t dot = text.rfind('.');
  base = dot == std::string::npos ? text : text.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

bool model_matches(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  model_split(pattern, pb, pe);
  model_split(name, nb, ne);
  return model_part(pb, nb) && model_part(pe, ne);
}

bool model_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The parts of a path as rebuild_path cuts them.
struct Parts {
  std::string drive, directory, base, extension;
};

Parts parts_of(const std::string& path) {
  Parts p;
  std::size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  p.drive = path.substr(0, drive);
  std::string rest = path.substr(drive);
  std::size_t sep = rest.find_last_of("\\/");
  p.directory = sep == std::string::npos ? std::string() : rest.substr(0, sep + 1);
  std::string component = sep == std::string::npos ? rest : rest.substr(sep + 1);
  std::size_t dot = component.rfind('.');
  p.base = dot == std::string::npos ? component : component.substr(0, dot);
  p.extension = dot == std::string::npos ? std::string() : component.substr(dot);
  return p;
}

void check_rebuild(const std::string& input) {
  std::string path = input;
  rebuild_path(path);
  std::size_t lead = input.find_first_not_of(' ');
  std::size_t meant = lead == std::string::npos ? 0 : input.size() - lead;
  require(path.size() <= 80 && path.size() <= meant);
  Parts p = parts_of(path);
  require(p.directory.size() <= 66 && p.base.size() <= 8 && p.extension.size() <= 4);
  std::string again = path;
  rebuild_path(again);
  require(again == path);

  Parts in = parts_of(input);
  if (lead == 0 && input.size() <= 80 && in.directory.size() <= 65 && in.base.size() <= 8 &&
      in.extension.size() <= 4) {
    require(path == input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::size_t nul = all.find('\0');
  const std::string first = all.substr(0, nul);
  const std::string second = nul == std::string::npos ? std::string() : all.substr(nul + 1);

  require(dos_name_matches(first, second) == model_matches(first, second));
  require(names_equal_case_blind(first, second) == model_equal(first, second));
  // A name without wild cards matches itself whatever the case.
  if (first.find_first_of("*?") == std::string::npos) require(dos_name_matches(first, first));

  check_rebuild(first);
  check_rebuild(second);

  // The day number of a directory entry, whose digits name it again.
  std::optional<int> day = day_from_entry(second);
  if (day) {
    require(*day >= 0 && *day <= 999);
    require(second.size() >= 4 && second[second.size() - 4] == '.' &&
            second.compare(second.size() - 3, 3, day_text(*day)) == 0);
  }
  // The nodelist and nodediff fields of a slot.
  for (const std::string& field : {first, second}) {
    std::string nodelist = resolve_nodelist_field(field);
    require(!nodelist.empty());
    require(nodelist.size() <= std::max<std::size_t>(field.size() + 1, 9));
    NodediffField nodediff = resolve_nodediff_field(field);
    require(!nodediff.pattern.empty());
    require(nodediff.base_from_entry == nodediff.base.empty());
    if (!nodediff.base_from_entry) {
      // The pattern finds every nodediff that base and day digits name.
      std::size_t cut = nodediff.base.find_last_of("\\/");
      std::size_t pattern_cut = nodediff.pattern.find_last_of("\\/");
      std::string name = nodediff.base.substr(cut == std::string::npos ? 0 : cut + 1) + "352";
      std::string pattern =
          nodediff.pattern.substr(pattern_cut == std::string::npos ? 0 : pattern_cut + 1);
      require(dos_name_matches(pattern, name));
    }
  }

  int year = static_cast<int>(size % 200) + 1900;
  for (int d : {1, 6, 7, 8, 364, 365, 366}) {
    if (d > days_in_year(year)) continue;
    const WeekKey previous = days_before({year, d}, 7);
    require(previous.day >= 1 && previous.day <= days_in_year(previous.year));
    require(days_between(previous, {year, d}) == 7);
  }
  return 0;
}
