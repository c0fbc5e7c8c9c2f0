#include "update/weeks.h"

#include <string>

#include "update/archived_nodediff.h"
#include "update/path_text.h"

namespace {

constexpr std::size_t kDayDigits = 3;

// A step's path without its three day digits.
std::string without_day(const std::string& path) {
  return path.substr(0, path.size() >= kDayDigits ? path.size() - kDayDigits : 0);
}

// Points `files` at the step that makes the list of `day` from the list of
// `previous_day` with the nodediff `diff`, the new list named by its prefix.
void set_step(PassFiles& files, const std::string& previous_list, int previous_day,
              const WeekNodediff& diff, const std::string& new_prefix, int day) {
  files.previous_nodelist_path = previous_list;
  files.nodediff_path = diff.path;
  files.nodediff_archived = diff.archived;
  files.new_nodelist_path = new_prefix + day_text(day);
  files.previous_day = static_cast<std::int16_t>(previous_day);
  files.new_day = static_cast<std::int16_t>(day);
}

}  // namespace

std::optional<WeekNodediff> find_week_nodediff(Run& run, const std::string& diff_base, int day) {
  const std::string plain = diff_base + day_text(day);
  if (!run.platform.files.find_files(plain).empty()) return WeekNodediff{plain, false};
  const std::string last_two = day_text(day).substr(1);
  std::optional<WeekNodediff> found;
  for (const std::string& name : run.platform.files.find_files(diff_base + "?" + last_two)) {
    // A three-digit extension names a plain nodediff of another day.
    const char letter = name[name.size() - 3];
    if (!archive_extension(name) || (letter >= '0' && letter <= '9')) continue;
    const std::string path = diff_base + name.substr(name.size() - 3);
    if (archived_nodediff_day(run, path) == day) found = WeekNodediff{path, true};
  }
  return found;
}

bool find_chain_start(Run& run, PassFiles& files) {
  const std::string list_prefix = without_day(files.previous_nodelist_path);
  const std::string diff_base = without_day(files.nodediff_path);
  const std::string new_prefix = without_day(files.new_nodelist_path);
  // `week` is the earliest week reached whose list is missing; its own
  // nodediff is needed to build it from the week before.
  int week = files.previous_day;
  for (int back = 2; back <= kMaxMissedWeeks; ++back) {
    const std::optional<WeekNodediff> diff = find_week_nodediff(run, diff_base, week);
    if (!diff) return false;
    const int earlier = previous_day_of(week, run.run_date.year);
    const std::string earlier_list = list_prefix + day_text(earlier);
    if (run.platform.files.exists(earlier_list)) {
      set_step(files, earlier_list, earlier, *diff, new_prefix, week);
      return true;
    }
    week = earlier;
  }
  return false;
}

std::vector<int> following_days(int day, int run_year) {
  std::vector<int> days;
  for (int next : {day + 7, day + 7 - 365, day + 7 - 366}) {
    if (next >= 0 && next <= 999 && previous_day_of(next, run_year) == day) days.push_back(next);
  }
  return days;
}

bool following_week(Run& run, PassFiles& files) {
  if (!run.platform.files.exists(files.new_nodelist_path)) return false;
  const std::string diff_base = without_day(files.nodediff_path);
  const std::string made_list = files.new_nodelist_path;
  for (int next : following_days(files.new_day, run.run_date.year)) {
    const std::optional<WeekNodediff> diff = find_week_nodediff(run, diff_base, next);
    if (!diff) continue;
    set_step(files, made_list, files.new_day, *diff, without_day(made_list), next);
    return true;
  }
  return false;
}
