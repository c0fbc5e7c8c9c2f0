#include "update/weeks.h"

#include <string>

#include "update/path_text.h"

namespace {

constexpr std::size_t kDayDigits = 3;

// A step's path without its three day digits.
std::string without_day(const std::string& path) {
  return path.substr(0, path.size() >= kDayDigits ? path.size() - kDayDigits : 0);
}

// Points `files` at the step that makes the list of `day` from the list of
// `previous_day`, the list names given by their prefixes.
void set_step(PassFiles& files, const std::string& previous_list, int previous_day,
              const std::string& diff_base, const std::string& new_prefix, int day) {
  files.previous_nodelist_path = previous_list;
  files.nodediff_path = diff_base + day_text(day);
  files.new_nodelist_path = new_prefix + day_text(day);
  files.previous_day = static_cast<std::int16_t>(previous_day);
  files.new_day = static_cast<std::int16_t>(day);
}

}  // namespace

bool nodediff_present(Run& run, const std::string& path) {
  return !run.platform.files.find_files(path).empty();
}

bool find_chain_start(Run& run, PassFiles& files) {
  const std::string list_prefix = without_day(files.previous_nodelist_path);
  const std::string diff_base = without_day(files.nodediff_path);
  const std::string new_prefix = without_day(files.new_nodelist_path);
  // `week` is the earliest week reached whose list is missing; its own
  // nodediff is needed to build it from the week before.
  int week = files.previous_day;
  for (int back = 2; back <= kMaxMissedWeeks; ++back) {
    if (!nodediff_present(run, diff_base + day_text(week))) return false;
    const int earlier = previous_day_of(week, run.run_date.year);
    const std::string earlier_list = list_prefix + day_text(earlier);
    if (run.platform.files.exists(earlier_list)) {
      set_step(files, earlier_list, earlier, diff_base, new_prefix, week);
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
    if (!nodediff_present(run, diff_base + day_text(next))) continue;
    set_step(files, made_list, files.new_day, diff_base, without_day(made_list), next);
    return true;
  }
  return false;
}
