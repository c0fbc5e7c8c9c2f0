// Missed weeks: a pass is a chain of weekly steps.  When last week's list is
// missing, the pass starts from the newest earlier list from which every
// week has its nodediff; after a step whose new list is in place, it goes on
// with the following week's nodediff when the directory holds it.  Each step
// is then one pass of its own week.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/pass_files.h"
#include "base/run.h"

// How far back a pass looks for a list to start from, in weeks.
constexpr int kMaxMissedWeeks = 52;

// A week's nodediff as found in its directory.
struct WeekNodediff {
  std::string path;       // the plain nodediff, or the archive that holds it
  bool archived = false;  // true for an archive
};

// The nodediff of day `day` whose path without its extension is
// `diff_base` ("C:\NL\NODEDIFF."): the plain file of that day (an ordinary
// file of that name, case-blind) when it is there; otherwise the last
// archive, in directory order, named with one character and the day's last
// two digits ("NODEDIFF.Z52") that holds the nodediff of exactly that day.
std::optional<WeekNodediff> find_week_nodediff(Run& run, const std::string& diff_base, int day);

// For a pass whose previous list (`files.previous_nodelist_path`) does not
// exist: looks back one week at a time, at most kMaxMissedWeeks weeks, for
// the newest earlier list of the same name whose every following week up to
// `files.new_day` has its nodediff.  When one is found, `files` becomes the
// first step of the chain (that list, the nodediff of the week after it, and
// that week's new list) and the result is true; otherwise `files` is
// unchanged.  A week without its nodediff ends the search.
bool find_chain_start(Run& run, PassFiles& files);

// The day numbers whose previous day is `day`, in the order they are tried:
// day + 7, and the first days of the next year that wrap back to `day`
// under the run's year rule.
std::vector<int> following_days(int day, int run_year);

// When the step's new list (`files.new_nodelist_path`) is in place and the
// nodediff's directory holds the following week's nodediff, moves `files`
// on to that week: the step's new list becomes its previous list.  Returns
// false, `files` unchanged, otherwise.
bool following_week(Run& run, PassFiles& files);
