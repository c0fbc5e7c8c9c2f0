// What /R listens to: the lines of a week's new list as the nodediff's
// commands meet them, and the weeks whose lists are in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelt {

// Receives every line the command loop reads, beside its write: a line of
// last week's list copied into the new one, a line of last week's list
// dropped, a line of the nodediff added to the new list.  Each line is
// without its line feed and is only valid during the call.
class ListChanges {
 public:
  virtual ~ListChanges() = default;
  virtual void copied(std::string_view line) = 0;
  virtual void deleted(std::string_view line) = 0;
  virtual void added(std::string_view line) = 0;
};

// The run's report of what changed, one section per week whose list the run
// made or installed.  A week is begun when its nodediff's commands start and
// kept when its list is in place (and verified under /C); a week begun and
// not ended (the pass was abandoned) is dropped by the next begin.
class RunReport {
 public:
  virtual ~RunReport() = default;
  // Starts recording the week whose new list is `new_list_path` (day
  // `new_day`); the lines of that list are to be passed to the result.
  virtual ListChanges& begin_week(const std::string& new_list_path, std::int16_t new_day) = 0;
  // The week begun last has its list in place: its section is kept.  Does
  // nothing when no week is being recorded.
  virtual void end_week() = 0;
  // The week begun last will not be kept (its list could not be read whole).
  virtual void drop_week() = 0;
};

}  // namespace zelt
