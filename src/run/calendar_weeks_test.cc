// Weeks as calendar dates, through the real pass steps over an in-memory
// directory: the turn of the year (day 7 after day 365 or 366, a January
// list that arrives in December), a year-old list of last week's number, a
// clock that is wrong, nodediffs that span several weeks and are named by
// the last two digits of their day, and what /K erases when a list is
// installed over a gap.  The lists carry real headers (a weekday, a date, a
// day number and a right CRC), as a network's do; every case runs in both
// listing orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/path_text.h"

namespace {

const TestRunSetup kPasses{.stream_buffers = true};

// The month and day of the month of day `day` of `year`.
void month_and_day(int year, int day, int& month, int& day_of_month) {
  month = 12;
  while (month > 1 && day_of_year(year, month, 1) > day) --month;
  day_of_month = day - day_of_year(year, month, 1) + 1;
}

// The list of `net` for day `day` of `year`: a header of the usual form
// with its CRC right, then one line that names the day.
std::string list_of(int year, int day, const std::string& net = "Test") {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  int month = 0, dom = 0;
  month_and_day(year, day, month, dom);
  // 1 January 2023 was a Sunday.
  const int weekday = ((days_between({2023, 1}, {year, day}) % 7) + 7) % 7;
  const std::string body = ",1,Node_" + std::to_string(year) + "_" + day_text(day) + "\r\n";
  char header[160];
  std::snprintf(header, sizeof header,
                ";A %s Nodelist for %s, %s %d, %d -- Day number %s : %05u\r\n", net.c_str(),
                kWeekdays[weekday], kMonths[month - 1], dom, year, day_text(day).c_str(),
                static_cast<unsigned>(reference_crc(body)));
  return header + body;
}

std::string first_line(const std::string& list) { return list.substr(0, list.find('\n') + 1); }

// The nodediff from `from` to `to`: its first line is `from`'s header.
std::string diff_of(const std::string& from, const std::string& to) {
  return first_line(from) + "D2\r\nA2\r\n" + to;
}

std::string zip_of(const std::string& member, const std::string& data) {
  return stored_zip({{member, data}});
}

struct File {
  std::string name, data;
};

// A RunReport that keeps the names of the weeks whose sections were kept.
class KeptWeeks : public RunReport, public ListChanges {
 public:
  ListChanges& begin_week(const std::string& path, std::int16_t) override {
    begun_ = path;
    return *this;
  }
  void end_week() override {
    if (!begun_.empty()) kept.push_back(begun_);
    begun_.clear();
  }
  void drop_week() override { begun_.clear(); }
  void copied(std::string_view) override {}
  void deleted(std::string_view) override {}
  void added(std::string_view) override {}
  std::vector<std::string> kept;

 private:
  std::string begun_;
};

struct Outcome {
  std::optional<int> exit;
  std::map<std::string, std::string> files;  // the directory afterwards
  std::vector<std::string> boxes, details, kept;
  bool skipped = false;
};

struct Switches {
  std::string input = "~", nodediff = "~", output = "~";
  bool erase = true;
  bool quick = false;
};

Outcome run_over(const std::vector<File>& files, LocalTime date, const Switches& s, bool reversed) {
  TestRun t(kPasses);
  t.run.run_date = date;
  t.run.options.erase_old = s.erase;
  t.run.options.quick_crc = s.quick;
  t.run.options.verify_crc = 1;
  t.run.options.ctrl_z = 0;
  t.run.slots.input_nodelist[0] = s.input;
  t.run.slots.input_nodediff[0] = s.nodediff;
  t.run.slots.output_nodelist[0] = s.output;
  KeptWeeks report;
  t.run.report = &report;
  std::vector<File> order = files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const File& f : order) t.disk.add(f.name, f.data);
  const PassSteps steps;
  Outcome out;
  out.exit = exit_code_of([&] { run_passes(t.run, steps); });
  for (const MemoryDisk::Entry& e : t.disk.entries) out.files[e.path] = e.data;
  out.boxes = t.screens.calls_starting("error_box");
  out.details = t.screens.error_details;
  out.kept = report.kept;
  out.skipped = t.run.pass_skipped;
  EXPECT_EQ(t.disk.open_handles, 0);
  return out;
}

struct TurnCase {
  const char* name;
  std::vector<File> files;
  Switches switches;
  std::vector<LocalTime> dates;  // each run alone; the result is the same for all
  std::map<std::string, std::string> after;
};

// The run's clock of every case: the day after the list's date, two days
// before it (lists arrive early), a clock months off, one before the epoch of
// FidoNet and one years ahead.  The files name their dates, so none changes
// anything.
std::vector<LocalTime> clocks(LocalTime after, LocalTime before) {
  return {after, before, {1970, 1, 1}, {2024, 6, 1}, {2040, 3, 3}};
}

void check_turns(const std::vector<TurnCase>& cases) {
  for (const TurnCase& c : cases) {
    for (const LocalTime& date : c.dates) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", run on " + std::to_string(date.year) + "-" +
                     std::to_string(date.month) + "-" + std::to_string(date.day) +
                     (reversed ? ", reversed" : ""));
        const Outcome out = run_over(c.files, date, c.switches, reversed);
        EXPECT_EQ(out.exit, std::nullopt);
        EXPECT_EQ(out.files, c.after);
        EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
        EXPECT_FALSE(out.skipped);
      }
    }
  }
}

TEST(CalendarWeeks, DaySevenFollowsTheLastDayOfTheYearBefore) {
  const std::string l2021_365 = list_of(2021, 365, "fsxNet");
  const std::string l2022_007 = list_of(2022, 7, "fsxNet");
  const std::string l2032_359 = list_of(2032, 359);
  const std::string l2032_366 = list_of(2032, 366);
  const std::string l2033_007 = list_of(2033, 7);
  const std::string l2033_014 = list_of(2033, 14);
  const Switches inbound{"FSXNET", "../in/FSXDIFF.*", "FSXNET", true, true};
  const std::vector<TurnCase> cases = {
      {"2021/365 and the nodediff of 2022/007",
       {{"FSXNET.365", l2021_365}, {"../in/FSXDIFF.007", diff_of(l2021_365, l2022_007)}},
       inbound,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"FSXNET.007", l2022_007}}},
      {"2021/365 and the zipped full list of 2022/007",
       {{"FSXNET.365", l2021_365}, {"../in/FSXNET.Z07", zip_of("FSXNET.007", l2022_007)}},
       inbound,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"FSXNET.007", l2022_007}}},
      {"2032/366 (a leap year) and the nodediff of 2033/007",
       {{"NODELIST.366", l2032_366}, {"NODEDIFF.007", diff_of(l2032_366, l2033_007)}},
       {},
       clocks({2033, 1, 8}, {2033, 1, 5}),
       {{"NODELIST.007", l2033_007}}},
      {"a catch-up from 2032/359 through 2033/014",
       {{"NODELIST.359", l2032_359},
        {"NODEDIFF.366", diff_of(l2032_359, l2032_366)},
        {"NODEDIFF.007", diff_of(l2032_366, l2033_007)},
        {"NODEDIFF.014", diff_of(l2033_007, l2033_014)}},
       {},
       clocks({2033, 1, 15}, {2033, 1, 12}),
       {{"NODELIST.014", l2033_014}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AJanuaryWeekThatArrivesInDecember) {
  // The year before a January list is the year its files name, never the
  // clock's: 2025 is not a leap year, 2020 is.
  const std::string l2025_360 = list_of(2025, 360, "fsxNet");
  const std::string l2026_002 = list_of(2026, 2, "fsxNet");
  const std::string l2020_360 = list_of(2020, 360);
  const std::string l2021_001 = list_of(2021, 1);
  const Switches inbound{"FSXNET", "../in/FSXDIFF.*", "FSXNET", true, true};
  const std::vector<TurnCase> cases = {
      {"2025/360 and the nodediff of 2026/002",
       {{"FSXNET.360", l2025_360}, {"../in/FSXDIFF.002", diff_of(l2025_360, l2026_002)}},
       inbound,
       clocks({2026, 1, 3}, {2025, 12, 31}),
       {{"FSXNET.002", l2026_002}}},
      {"2025/360 and the zipped full list of 2026/002",
       {{"FSXNET.360", l2025_360}, {"../in/FSXNET.Z02", zip_of("FSXNET.002", l2026_002)}},
       inbound,
       clocks({2026, 1, 3}, {2025, 12, 31}),
       {{"FSXNET.002", l2026_002}}},
      {"2020/360 (a leap year) and the nodediff of 2021/001",
       {{"NODELIST.360", l2020_360}, {"NODEDIFF.001", diff_of(l2020_360, l2021_001)}},
       {},
       clocks({2021, 1, 2}, {2020, 12, 30}),
       {{"NODELIST.001", l2021_001}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, TheClockChangesNothingWhenTheFilesNameTheirDates) {
  // A Raspberry Pi after a boot without network: its clock says 1970, last
  // month, or a later year.  The zipped nodediff's first line is the list's
  // own header.
  const std::string l2024_362 = list_of(2024, 362, "fsxNet");
  const std::string l2025_003 = list_of(2025, 3, "fsxNet");
  const std::string l2025_010 = list_of(2025, 10, "fsxNet");
  const std::vector<TurnCase> cases = {
      {"2024/362 and the zipped nodediff of 2025/003",
       {{"FSXNET.362", l2024_362},
        {"../in/FSXDIFF.Z03", zip_of("FSXDIFF.003", diff_of(l2024_362, l2025_003))}},
       {"FSXNET", "../in/FSXDIFF.*", "FSXNET", true, true},
       {{2024, 12, 31}, {2024, 12, 20}, {1970, 1, 1}, {2027, 1, 4}, {2025, 1, 4}},
       {{"FSXNET.003", l2025_003}}},
      {"and the week after, from the list just made",
       {{"FSXNET.362", l2024_362},
        {"../in/FSXDIFF.Z03", zip_of("FSXDIFF.003", diff_of(l2024_362, l2025_003))},
        {"../in/FSXDIFF.Z10", zip_of("FSXDIFF.010", diff_of(l2025_003, l2025_010))}},
       {"FSXNET", "../in/FSXDIFF.*", "FSXNET", true, true},
       {{2024, 12, 31}, {1970, 1, 1}, {2027, 1, 4}, {2025, 1, 11}},
       {{"FSXNET.010", l2025_010}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AYearOldListOfLastWeeksNumberIsNotLastWeeks) {
  // After 53 weeks away, last year's NODELIST.358 and this year's
  // NODEDIFF.365, whose first line is this year's 358: never applied.
  const std::string old_358 = list_of(2025, 358);
  const std::string diff = diff_of(list_of(2026, 358), list_of(2026, 365));
  for (bool quick : {false, true}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(quick ? "/Q" : "no /Q") + (reversed ? ", reversed" : ""));
      const Outcome out = run_over({{"NODELIST.358", old_358}, {"NODEDIFF.365", diff}},
                                   {2026, 12, 31}, {"~", "~", "~", true, quick}, reversed);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files, (std::map<std::string, std::string>{{"NODELIST.358", old_358},
                                                               {"NODEDIFF.365", diff}}));
      EXPECT_EQ(out.boxes,
                (std::vector<std::string>{
                    "error_box Error loading Previous NodeList, continuing to next pass"}));
      ASSERT_EQ(out.details.size(), 1u);
      EXPECT_EQ(out.details[0].rfind("NODELIST.358 is the list of 2025, not last week's", 0), 0u)
          << out.details[0];
      EXPECT_TRUE(out.skipped);
    }
  }
}

TEST(CalendarWeeks, ANodediffGoesFromTheListItNamesToTheListItWrites) {
  // A network that publishes only when something changed: 7, 14 or 56 days
  // apart, its nodediffs named by a letter and the last two digits of the
  // day they make (tqwnet.d02 makes tqwnet.302).
  const std::string l295 = list_of(2021, 295, "tqwNet");
  const std::string l302 = list_of(2021, 302, "tqwNet");
  const std::string l316 = list_of(2021, 316, "tqwNet");
  const std::string l2022_007 = list_of(2022, 7, "tqwNet");
  const Switches tqw{"tqwnet", "../in/tqwnet.d*", "tqwnet", true, true};
  const std::vector<TurnCase> cases = {
      {"seven days, a letter-named nodediff",
       {{"tqwnet.295", l295}, {"../in/tqwnet.d02", diff_of(l295, l302)}},
       tqw,
       clocks({2021, 10, 30}, {2021, 10, 27}),
       {{"tqwnet.302", l302}}},
      {"fourteen days",
       {{"tqwnet.302", l302}, {"../in/tqwnet.d16", diff_of(l302, l316)}},
       tqw,
       clocks({2021, 11, 13}, {2021, 11, 10}),
       {{"tqwnet.316", l316}}},
      {"fifty-six days across the turn",
       {{"tqwnet.316", l316}, {"../in/tqwnet.d07", diff_of(l316, l2022_007)}},
       tqw,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"tqwnet.007", l2022_007}}},
      {"a catch-up through all three",
       {{"tqwnet.295", l295},
        {"../in/tqwnet.d02", diff_of(l295, l302)},
        {"../in/tqwnet.d16", diff_of(l302, l316)},
        {"../in/tqwnet.d07", diff_of(l316, l2022_007)}},
       tqw,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"tqwnet.007", l2022_007}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AnInstallReplacesTheNewestOlderListWhateverTheDistance) {
  // /K erases the list the new week replaces, a week or several before, and
  // the week gets its report section; a network that ships a full list
  // every day is served.  A list republished unchanged under a later week's
  // name keeps its old header and is still that later week's.
  const std::string l338 = list_of(2026, 338);
  const std::string l359 = list_of(2026, 359);
  const std::string l352 = list_of(2026, 352);
  const std::string l353 = list_of(2026, 353);
  const std::string l136 = list_of(2024, 136, "tqwNet");
  struct Case {
    const char* name;
    std::vector<File> files;
    Switches switches;
    std::map<std::string, std::string> after;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"three weeks over a gap",
       {{"NODELIST.338", l338}, {"NODELIST.Z59", zip_of("NODELIST.359", l359)}},
       {},
       {{"NODELIST.359", l359}},
       {"NODELIST.359"}},
      {"one day",
       {{"NODELIST.352", l352}, {"NODELIST.Z53", zip_of("NODELIST.353", l353)}},
       {},
       {{"NODELIST.353", l353}},
       {"NODELIST.353"}},
      {"republished unchanged",
       {{"tqwnet.136", l136}, {"tqwnet.z43", zip_of("tqwnet.143", l136)}},
       {"tqwnet", "~", "tqwnet"},
       {{"tqwnet.143", l136}},
       {"tqwnet.143"}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const Outcome out = run_over(c.files, {2026, 12, 26}, c.switches, reversed);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files, c.after);
      EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
      EXPECT_EQ(out.kept, c.kept);
    }
  }
}

}  // namespace
