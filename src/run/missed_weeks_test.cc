// Missed weeks through the real pass steps over an in-memory directory: a
// pass is a chain of weekly steps, each exactly a pass of its own week.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/test_run.h"
#include "update/path_text.h"
#include "update/weeks.h"

namespace {

// A run in the middle of its passes: the stream buffers are there.
const TestRunSetup kPasses{.stream_buffers = true};

// The list of week `day`: a header line that names the week, then one line.
std::string list_of(int day) { return "H" + day_text(day) + "\r\nL\r\n"; }

// The nodediff that makes list_of(day) from list_of(previous): its first line
// is the old header (so /Q proves the step started from the right list).
std::string diff_of(int day, int previous) {
  return "H" + day_text(previous) + "\r\nD1\r\nA1\r\nH" + day_text(day) + "\r\nC1\r\n";
}

struct Week {
  char kind;  // 'L' a nodelist, 'D' a nodediff, 'R' a read-only nodelist
  int day;
};

// A directory in the order given; a nodediff of day d is made for the week
// before d under the year rule of a run in `year`.
void fill(TestRun& t, const std::vector<Week>& weeks, int year = 2026) {
  t.run.run_date.year = year;
  for (const Week& w : weeks) {
    if (w.kind == 'D') {
      t.disk.add("NODEDIFF." + day_text(w.day), diff_of(w.day, previous_day_of(w.day, year)));
    } else {
      t.disk.add("NODELIST." + day_text(w.day), list_of(w.day)).read_only = w.kind == 'R';
    }
  }
}

// Runs every pass of the run as the options stand.
std::optional<int> run_all(TestRun& t) {
  RealPassSteps steps;
  return exit_code_of([&] { run_passes(t.run, steps); });
}

// The names of the directory's nodelists, sorted.
std::vector<std::string> lists(TestRun& t) {
  std::vector<std::string> names;
  for (const MemoryDisk::Entry& e : t.disk.entries) {
    if (e.path.rfind("NODELIST.", 0) == 0) names.push_back(e.path);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ChainCase {
  const char* name;
  std::vector<Week> directory;
  std::vector<int> made;  // the lists the run makes, each checked byte for byte
  std::vector<std::string> boxes;
  int year = 2026;
};

TEST(MissedWeeks, ChainsOfWeeklySteps) {
  const std::string exists = "error_box Nodelist already exists, continuing to next pass";
  const std::string no_previous =
      "error_box Error loading Previous NodeList, continuing to next pass";
  const std::vector<ChainCase> cases = {
      {"one missing week, the newest nodediff last",
       {{'L', 338}, {'D', 345}, {'D', 352}},
       {345, 352},
       {}},
      {"one missing week, the older nodediff last",
       {{'L', 338}, {'D', 352}, {'D', 345}},
       {345, 352},
       {}},
      {"three missing weeks",
       {{'L', 324}, {'D', 352}, {'D', 331}, {'D', 345}, {'D', 338}},
       {331, 338, 345, 352},
       {}},
      {"a gap in the middle: no chain", {{'L', 331}, {'D', 338}, {'D', 352}}, {}, {no_previous}},
      {"a gap, the older part still made forward", {{'L', 331}, {'D', 352}, {'D', 338}}, {338}, {}},
      {"forward from a list already there",
       {{'L', 338}, {'L', 345}, {'D', 352}, {'D', 345}},
       {352},
       {exists}},
      {"a read-only list already there cannot start the next step",
       {{'L', 338}, {'R', 345}, {'D', 352}, {'D', 345}},
       {},
       {exists, no_previous}},
      {"last week's list read-only: no search",
       {{'L', 338}, {'R', 345}, {'D', 345}, {'D', 352}},
       {},
       {no_previous}},
      {"into the new year (2025 has 365 days)", {{'L', 355}, {'D', 4}, {'D', 362}}, {362, 4}, {}},
      {"back across the new year", {{'L', 355}, {'D', 362}, {'D', 4}, {'D', 11}}, {362, 4, 11}, {}},
      {"back across the new year after a leap year (run in 2025)",
       {{'L', 362}, {'D', 3}, {'D', 10}},
       {3, 10},
       {},
       2025},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPasses);
    t.run.options.quick_crc = 1;
    fill(t, c.directory, c.year);
    const std::vector<std::string> before = lists(t);
    EXPECT_EQ(run_all(t), std::nullopt);
    std::vector<std::string> expected = before;
    for (int day : c.made) {
      expected.push_back("NODELIST." + day_text(day));
      const MemoryDisk::Entry* made = t.disk.find("NODELIST." + day_text(day));
      ASSERT_NE(made, nullptr) << day;
      EXPECT_EQ(made->data, list_of(day)) << day;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lists(t), expected);
    EXPECT_EQ(t.screens.calls_starting("error_box"), c.boxes);
    EXPECT_TRUE(t.disk.removed.empty());
    EXPECT_EQ(t.disk.open_handles, 0);
  }
}

TEST(MissedWeeks, EachStepShowsItsNamesAndErasesOnlyItsOwnInputs) {
  TestRun t(kPasses);
  t.run.options.erase_old = 1;
  fill(t, {{'L', 338}, {'D', 352}, {'D', 345}});
  EXPECT_EQ(run_all(t), std::nullopt);
  EXPECT_EQ(t.disk.removed, (std::vector<std::string>{"NODELIST.338", "NODEDIFF.345",
                                                      "NODELIST.345", "NODEDIFF.352"}));
  EXPECT_EQ(lists(t), std::vector<std::string>{"NODELIST.352"});
  EXPECT_EQ(t.screens.calls_starting("show_pass_names"),
            (std::vector<std::string>{"show_pass_names NODELIST.338|NODEDIFF.345|NODELIST.345",
                                      "show_pass_names NODELIST.345|NODEDIFF.352|NODELIST.352"}));
}

TEST(MissedWeeks, LooksBackAtMostAYear) {
  // Day 364 of 2026 and a nodediff for every week back to day 0 (52 weeks);
  // the week before day 0 is day 358 of 2025 (53 weeks back).
  for (int start : {0, 358}) {
    SCOPED_TRACE(start);
    TestRun t(kPasses);
    std::vector<Week> weeks = {{'L', start}};
    for (int day = 0; day <= 364; day += 7) weeks.push_back({'D', day});  // 364's last
    fill(t, weeks);
    EXPECT_EQ(run_all(t), std::nullopt);
    if (start == 0) {
      EXPECT_NE(t.disk.find("NODELIST.364"), nullptr);
      EXPECT_EQ(lists(t).size(), 53u);  // day 0 and the 52 weeks after it
    } else {
      EXPECT_EQ(lists(t), std::vector<std::string>{"NODELIST.358"});
    }
  }
}

TEST(FollowingDays, WrapIntoTheNextYearByTheRunsYearRule) {
  EXPECT_EQ(following_days(345, 2026), (std::vector<int>{352}));
  EXPECT_EQ(following_days(0, 2026), (std::vector<int>{7}));
  // 2026 follows a 365-day year, 2025 a 366-day one.
  EXPECT_EQ(following_days(361, 2026), (std::vector<int>{368, 3}));
  EXPECT_EQ(following_days(361, 2025), (std::vector<int>{368, 2}));
  EXPECT_EQ(following_days(362, 2025), (std::vector<int>{369, 3}));
  for (int year : {2025, 2026}) {
    for (int day = 0; day <= 366; ++day) {
      for (int next : following_days(day, year)) EXPECT_EQ(previous_day_of(next, year), day);
    }
  }
}

}  // namespace
