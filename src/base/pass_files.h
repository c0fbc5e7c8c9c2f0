// The files of one step of a pass, as resolved from its slot of the pass
// table: a week's list made from the week before with its nodediff, or a
// week's full list installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zelt {

// The steps a pass decided on and what it found in its directories; kept by
// the nodelist update (update/pass_plan.h) and carried from step to step.
class PassPlan;

struct PassFiles {
  std::string previous_nodelist_path;  // last week's nodelist, read
  // The step's input: this week's nodediff, applied to the previous list,
  // or this week's full list (full_list), installed; plain, or the archive
  // that holds it (input_archived).
  std::string input_path;
  std::string new_nodelist_path;  // this week's nodelist, written
  std::int16_t new_day = 0;       // from the nodediff's extension, 0-999
  std::int16_t previous_day = 0;  // the day of the previous list's week
  int new_year = 0;               // the year the pass placed new_day's week in
  // True when input_path names an archive (NODEDIFF.Z52) that holds the
  // nodediff or full list of new_day; the pass reads that member, unpacked.
  bool input_archived = false;
  // True when input_path is this week's full list, not a nodediff, which
  // the step installs as the new list after checking its CRC;
  // previous_nodelist_path is then the older list that /K erases with it.
  bool full_list = false;
  // True when the pass chose this step by itself (a missed week, or one of
  // several candidates): the nodediff is applied only when its first line
  // equals the previous list's, and is otherwise passed over untouched.
  bool check_belongs = false;
  // When not empty the step cannot run: its names are shown, then an error
  // box with this message and `skip_detail`.  `skip_counts` marks a skip
  // that /E reports.
  std::string skip_message;
  std::string skip_detail;
  bool skip_counts = false;
  // The skip names a file that a failing system call kept the pass from
  // using (a read error): the run is never a success then (Run::call_failed).
  bool skip_call_failed = false;
  // The pass's plan; null for files made by hand (tests of one step).
  std::shared_ptr<PassPlan> plan;
};

}  // namespace zelt
