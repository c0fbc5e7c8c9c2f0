// A thousand random directories whose weeks cross the turn of a year, from
// 2019 to 2034 (leap years 2020, 2024, 2028 and 2032 among them), each run
// in both listing orders and under two clocks.  A week is a calendar date:
// the week before a list is the date seven days earlier, a nodediff goes
// from the list its first line names to the list whose header it writes,
// and a file's year is the one its header names.  Some lists, nodediffs and
// zipped full lists of the chain are missing, some nodediffs span two weeks,
// and leftovers lie about: the same network's files of a year before (named
// as the ones the chain needs), another network's nodediffs.  The clock is
// up to three weeks either side of the newest week, or years off (1970,
// 2040); with every file naming its year the clock changes nothing.
//
// The expected result comes from the test's own calendar and its own walk
// through the weeks: the newest week that the lists there, the full lists
// newer than them and the nodediffs reach is made byte for byte, every week
// on the way to it is made once, no week older than the newest list there is
// made or installed, /K erases the list each new week replaces (the newest
// list older than it) with the file used, and a pass that ends below the
// newest week a nodediff or full list names says so, naming that file (exit
// 5 under /E); otherwise it ends silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

// ---- The calendar -----------------------------------------------------------

// The Gregorian rule written again, apart from base/calendar.h's
// is_leap_year: the test's calendar is its own, so that a fault in the
// program's cannot make the expected weeks agree with it.
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int year_length(int year) { return leap(year) ? 366 : 365; }

// A date as its year and day of that year.
struct Date {
  int year = 0;
  int day = 0;  // 1 to 366
  auto operator<=>(const Date&) const = default;
};

// Day 0 of the count is Monday, 1 January 1900.
constexpr int kCountFrom = 1900;

int serial_of(Date d) {
  int n = d.day - 1;
  for (int y = kCountFrom; y < d.year; ++y) n += year_length(y);
  return n;
}

Date date_at(int serial) {
  Date d{kCountFrom, 0};
  while (serial >= year_length(d.year)) {
    serial -= year_length(d.year);
    ++d.year;
  }
  d.day = serial + 1;
  return d;
}

Date plus_days(Date d, int days) { return date_at(serial_of(d) + days); }

int month_length(int year, int month) {
  static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kLength[month - 1];
}

// The month (1-12) of `d` and the day of that month.
std::pair<int, int> month_and_day(Date d) {
  int month = 1, day = d.day;
  while (day > month_length(d.year, month)) {
    day -= month_length(d.year, month);
    ++month;
  }
  return {month, day};
}

Date date_of(int year, int month, int day) {
  for (int m = 1; m < month; ++m) day += month_length(year, m);
  return {year, day};
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};

const char* weekday_of(Date d) { return kWeekdays[serial_of(d) % 7]; }

std::string digits3(int day) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", day);
  return text;
}

// "2026-12-18 (352)".
std::string shown(Date d) {
  const auto [month, day] = month_and_day(d);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d (%03d)", d.year, month, day, d.day);
  return text;
}

LocalTime noon_of(Date d) {
  const auto [month, day] = month_and_day(d);
  return {d.year, month, day, 12, 0, 0};
}

// ---- Lists and nodediffs ------------------------------------------------------

// A network's weekly lists.  Each list holds its header, the node line of
// the list its nodediff starts from (kept by a copy) and its own node line,
// so a nodediff applied to any other list gives other bytes and a wrong CRC.
struct Network {
  explicit Network(std::string name_in) : name(std::move(name_in)) {}

  std::string name;   // "FidoNet"
  bool dated = true;  // the headers name their year
  // A list's date -> the date of the list its nodediff starts from; seven
  // days before when not here.
  std::map<Date, Date> bases;

  Date base_of(Date d) const {
    const auto it = bases.find(d);
    return it != bases.end() ? it->second : plus_days(d, -7);
  }
};

std::string node_line(const Network& net, Date d) {
  const auto [month, day] = month_and_day(d);
  char line[128];
  std::snprintf(line, sizeof line,
                ",%d,%s_%04d_%02d_%02d,Somewhere,Sys_Op,-Unpublished-,300,CM\r\n", d.day,
                net.name.c_str(), d.year, month, day);
  return line;
}

// ";A FidoNet Nodelist for Friday, December 18, 2026 -- Day number 352 :
// 12345", without the year when the network does not name it.
std::string list_of(const Network& net, Date d) {
  const std::string body = node_line(net, net.base_of(d)) + node_line(net, d);
  const auto [month, day] = month_and_day(d);
  char year[16] = "";
  if (net.dated) std::snprintf(year, sizeof year, ", %d", d.year);
  char header[160];
  std::snprintf(header, sizeof header,
                ";A %s Nodelist for %s, %s %d%s -- Day number %03d : %05u\r\n", net.name.c_str(),
                weekday_of(d), kMonths[month - 1], day, year, d.day,
                static_cast<unsigned>(reference_crc(body)));
  return header + body;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// The nodediff from the list of net.base_of(d) to list_of(net, d).
std::string diff_of(const Network& net, Date d) {
  const Date base = net.base_of(d);
  return first_line(list_of(net, base)) + "D2\r\nA1\r\n" + first_line(list_of(net, d)) +
         "C1\r\nA1\r\n" + node_line(net, d);
}

// The date a list's last node line names (every list's own line), or
// nullopt for bytes that are no list of these.
std::optional<Date> date_in_list(const std::string& list) {
  if (list.size() < 2) return std::nullopt;
  const std::size_t start = list.rfind('\n', list.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  const std::string line = list.substr(start + 1);
  const std::size_t under = line.find('_');
  int year = 0, month = 0, day = 0;
  if (under == std::string::npos ||
      std::sscanf(line.c_str() + under, "_%d_%d_%d", &year, &month, &day) != 3 || month < 1 ||
      month > 12 || day < 1 || day > month_length(year, month)) {
    return std::nullopt;
  }
  return date_of(year, month, day);
}

// ---- The random directories ---------------------------------------------------

struct Piece {
  enum Kind { LIST, DIFF, FULL } kind;
  bool ours;  // FidoNet's (false: another network's)
  Date week;  // the list's date, or the date of the list a nodediff makes
  bool year_old = false;
  std::string name;
};

struct Nodediff {
  std::string name;
  Date from, to;
};

struct Directory {
  Network fido{"FidoNet"}, other{"XNet"};
  std::vector<Date> chain;  // the weeks of this season, oldest first
  std::vector<Piece> pieces;
  // Derived from the pieces by finish():
  std::vector<std::pair<std::string, std::string>> files;  // in listing order
  std::string listing;                                     // for the traces
  std::map<Date, std::string> lists;                       // FidoNet's lists there
  std::vector<Nodediff> diffs;                             // FidoNet's nodediffs
  std::map<Date, std::string> fulls;                       // FidoNet's full lists
  std::vector<std::pair<std::string, Date>> candidates;    // every nodediff and full list
};

bool name_taken(const Directory& d, const std::string& name) {
  for (const Piece& p : d.pieces) {
    if (p.name == name) return true;
  }
  return false;
}

void add_piece(Directory& d, Piece::Kind kind, bool ours, Date week, bool year_old = false) {
  std::string name;
  if (kind == Piece::LIST) name = "NODELIST." + digits3(week.day);
  if (kind == Piece::DIFF) name = "NODEDIFF." + digits3(week.day);
  if (kind == Piece::FULL) name = "NODELIST.Z" + digits3(week.day).substr(1);
  if (name_taken(d, name)) return;
  d.pieces.push_back({kind, ours, week, year_old, name});
}

void finish(Directory& d) {
  d.files.clear();
  d.listing.clear();
  d.lists.clear();
  d.diffs.clear();
  d.fulls.clear();
  d.candidates.clear();
  for (const Piece& p : d.pieces) {
    const Network& net = p.ours ? d.fido : d.other;
    std::string data, what = shown(p.week);
    if (p.kind == Piece::LIST) data = list_of(net, p.week);
    if (p.kind == Piece::DIFF) {
      data = diff_of(net, p.week);
      what = shown(net.base_of(p.week)) + "->" + what;
    }
    if (p.kind == Piece::FULL) {
      data = stored_zip({{"NODELIST." + digits3(p.week.day), list_of(net, p.week)}});
    }
    d.files.push_back({p.name, data});
    d.listing += " " + p.name + "[" + what + (p.year_old ? " year-old" : "") +
                 (p.ours ? "" : " " + net.name) + "]";
    if (p.kind != Piece::LIST) d.candidates.push_back({p.name, p.week});
    if (!p.ours) continue;
    if (p.kind == Piece::LIST) d.lists[p.week] = p.name;
    if (p.kind == Piece::DIFF) d.diffs.push_back({p.name, net.base_of(p.week), p.week});
    if (p.kind == Piece::FULL) d.fulls[p.week] = p.name;
  }
}

Directory random_directory(std::mt19937& random) {
  Directory d;
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  auto pick = [&](int low, int high) {
    return low + static_cast<int>(random() % (high - low + 1));
  };
  d.fido.dated = chance(85);
  // A season from a day of late November or December into the new year.
  const int year = chance(30) ? 2020 + 4 * pick(0, 3) : pick(2019, 2034);
  d.chain.push_back(plus_days(date_of(year, 11, 20), pick(0, 41)));
  const int weeks = pick(2, 11);
  while (static_cast<int>(d.chain.size()) < weeks) {
    // Now and then a nodediff spans two weeks (no list between).
    const Date next = plus_days(d.chain.back(), chance(8) ? 14 : 7);
    d.fido.bases[next] = d.chain.back();
    d.chain.push_back(next);
  }
  for (std::size_t i = 0; i < d.chain.size(); ++i) {
    if (chance(30)) add_piece(d, Piece::LIST, true, d.chain[i]);
    if (i > 0 && chance(70)) add_piece(d, Piece::DIFF, true, d.chain[i]);
    if (chance(15)) add_piece(d, Piece::FULL, true, d.chain[i]);
  }
  // A year before: the same network's lists and nodediffs under the names
  // that this season's weeks, or the lists before them, have.
  if (d.fido.dated && chance(40)) {
    for (int k = pick(1, 3); k > 0; --k) {
      const Date week = d.chain[1 + random() % (d.chain.size() - 1)];
      const Date named = chance(60) ? d.fido.base_of(week) : week;
      const Date old{named.year - 1, named.day};
      if (old.day > year_length(old.year)) continue;
      add_piece(d, chance(70) ? Piece::LIST : Piece::DIFF, true, old, true);
    }
  }
  // Another network's nodediffs of a year before, from dates that no list
  // of ours has (a week's only nodediff from last week's list by date is
  // applied as the sysop's own step, whatever its network).
  for (int k = pick(0, 2); k > 0; --k) {
    const Date week = d.chain[random() % d.chain.size()];
    const Date old{week.year - 1, week.day};
    bool ours_then = false;
    for (const Piece& p : d.pieces) {
      ours_then = ours_then || (p.ours && p.week == d.other.base_of(old));
    }
    if (old.day <= year_length(old.year) && !ours_then) add_piece(d, Piece::DIFF, false, old);
  }
  std::shuffle(d.pieces.begin(), d.pieces.end(), random);
  finish(d);
  return d;
}

// ---- The expected result ------------------------------------------------------

struct Step {
  Date week;
  std::string used;
  std::string also;  // a second file that serves the week as well (a nodediff and a full list)
};

struct Plan {
  std::optional<Date> newest_list;  // the newest list there before the run
  std::vector<Step> steps;          // the weeks made, oldest first
  std::optional<Date> end;          // the newest list there after the run
  std::optional<Date> newest_candidate;
  // The nodediffs and full lists newer than the end list, with their weeks.
  std::vector<std::pair<std::string, Date>> unmade;
};

Plan plan_of(const Directory& d) {
  Plan p;
  if (!d.lists.empty()) p.newest_list = d.lists.rbegin()->first;
  auto newer = [&](Date week) { return !p.newest_list || week > *p.newest_list; };
  // The weeks reachable: the newest list, the full lists newer than it, and
  // every nodediff from a reachable week to a newer one.
  std::set<Date> reached;
  if (p.newest_list) reached.insert(*p.newest_list);
  for (const auto& [week, name] : d.fulls) {
    if (newer(week)) reached.insert(week);
  }
  for (bool grown = true; grown;) {
    grown = false;
    for (const Nodediff& n : d.diffs) {
      if (reached.count(n.from) && newer(n.to) && reached.insert(n.to).second) grown = true;
    }
  }
  if (!reached.empty() && newer(*reached.rbegin())) {
    // The way back from the newest reachable week to where it starts: its
    // full list, or the newest list there.
    for (Date week = *reached.rbegin();;) {
      const Nodediff* diff = nullptr;
      for (const Nodediff& n : d.diffs) {
        if (n.to == week && reached.count(n.from)) diff = &n;
      }
      const bool from_newest_list =
          diff != nullptr && p.newest_list && diff->from == *p.newest_list;
      if (d.fulls.count(week)) {
        p.steps.push_back({week, d.fulls.at(week), from_newest_list ? diff->name : ""});
        break;
      }
      p.steps.push_back({week, diff->name, ""});
      if (from_newest_list) break;
      week = diff->from;
    }
    std::reverse(p.steps.begin(), p.steps.end());
  }
  p.end = p.steps.empty() ? p.newest_list : std::optional<Date>(p.steps.back().week);
  for (const auto& [name, week] : d.candidates) {
    if (!p.newest_candidate || week > *p.newest_candidate) p.newest_candidate = week;
    if (!p.end || week > *p.end) p.unmade.push_back({name, week});
  }
  return p;
}

// A directory where the way to the newest week needs a name that a
// leftover of a year before holds is not one this test judges: the leftover
// goes.  Returns the plan of what is left.
Plan settle(Directory& d) {
  for (;;) {
    const Plan p = plan_of(d);
    bool dropped = false;
    for (const Step& s : p.steps) {
      const std::string made = "NODELIST." + digits3(s.week.day);
      const auto it = std::find_if(d.pieces.begin(), d.pieces.end(),
                                   [&](const Piece& piece) { return piece.name == made; });
      if (it != d.pieces.end()) {
        d.pieces.erase(it);
        dropped = true;
      }
    }
    if (!dropped) return p;
    finish(d);
  }
}

struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<std::string> removed;  // sorted
};

// The directory after the run; two outcomes when a week may be made with
// either of two files and /K erases the one used.
std::vector<Outcome> outcomes_of(const Directory& d, const Plan& p, bool erase) {
  bool choice = false;
  for (const Step& s : p.steps) choice = choice || !s.also.empty();
  std::vector<Outcome> out;
  for (int variant = 0; variant < (choice && erase ? 2 : 1); ++variant) {
    Outcome o;
    for (const auto& [name, data] : d.files) o.files[name] = data;
    std::map<Date, std::string> there = d.lists;
    for (const Step& s : p.steps) {
      const std::string made = "NODELIST." + digits3(s.week.day);
      o.files[made] = list_of(d.fido, s.week);
      if (erase) {
        // The list the new week replaces: the newest one older than it.
        auto older = there.lower_bound(s.week);
        if (older != there.begin()) {
          --older;
          o.files.erase(older->second);
          o.removed.push_back(older->second);
          there.erase(older);
        }
        const std::string& used = variant == 1 && !s.also.empty() ? s.also : s.used;
        o.files.erase(used);
        o.removed.push_back(used);
      }
      there[s.week] = made;
    }
    std::sort(o.removed.begin(), o.removed.end());
    out.push_back(o);
  }
  return out;
}

// ---- The runs ---------------------------------------------------------------

struct Options {
  bool erase = false;         // /K
  bool verify = false;        // /C
  bool report_skips = false;  // /E
};

struct Result {
  std::optional<int> exit;
  std::map<std::string, std::string> files;
  std::vector<std::string> removed;  // sorted
  // Every error box, alarm and disk-error box, as "message: detail", and
  // the message alone.
  std::vector<std::string> boxes;
  std::vector<std::string> box_messages;
};

Result run(const Directory& d, bool reversed, const LocalTime& clock, const Options& o) {
  TestRun t;
  t.clock.now = clock;
  t.run.options.erase_old = o.erase;
  t.run.options.verify_crc = o.verify;
  t.run.options.report_skips = o.report_skips;
  auto order = d.files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const auto& [name, data] : order) t.disk.add(name, data);
  const PassSteps steps;
  Result r;
  r.exit = exit_code_of([&] { run_zelt(t.run, CommandLineEnd::READ_ALL, steps); });
  for (const MemoryDisk::Entry& e : t.disk.entries) r.files[e.path] = e.data;
  r.removed = t.disk.removed;
  std::sort(r.removed.begin(), r.removed.end());
  // Each error box, alarm and disk-error box has its detail, in order.
  std::size_t detail = 0;
  for (const std::string& call : t.screens.calls) {
    const bool box = call.rfind("error_box ", 0) == 0;
    if (!box && call.rfind("alarm_status ", 0) != 0 && call != "disk_write_error") continue;
    // An error box by its message, the others by their call.
    const std::string text = box ? call.substr(call.find(' ') + 1) : call;
    const std::string why =
        detail < t.screens.error_details.size() ? t.screens.error_details[detail++] : "";
    r.boxes.push_back(text + ": " + why);
    r.box_messages.push_back(text);
  }
  EXPECT_EQ(t.disk.open_handles, 0);
  EXPECT_EQ(t.disk.uncommitted_files, 0);
  return r;
}

std::string names_of(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, data] : files) text += " " + name;
  return text;
}

// What differs between the files there and the ones expected.
std::string difference(const std::map<std::string, std::string>& got,
                       const std::map<std::string, std::string>& want) {
  std::string text;
  for (const auto& [name, data] : want) {
    const auto it = got.find(name);
    if (it == got.end()) text += " missing " + name + ";";
    if (it != got.end() && it->second != data) {
      const std::optional<Date> of = date_in_list(it->second);
      text +=
          " " + name + " holds other bytes (" + (of ? "a list of " + shown(*of) : "no list") + ");";
    }
  }
  for (const auto& [name, data] : got) {
    if (want.count(name)) continue;
    const std::optional<Date> of =
        name.rfind("NODELIST.", 0) == 0 ? date_in_list(data) : std::nullopt;
    text += " extra " + name + (of ? " (its last line of " + shown(*of) + ")" : "") + ";";
  }
  return text;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& t : texts) text += " [" + t + "]";
  return text;
}

// The checks of one run against the plan.
void check_run(const Directory& d, const Plan& p, const Options& o, const Result& r) {
  const std::vector<Outcome> outcomes = outcomes_of(d, p, o.erase);
  const bool no_candidate = d.candidates.empty();
  const int exit = no_candidate                          ? EXIT_NO_NODEDIFF
                   : !p.unmade.empty() && o.report_skips ? EXIT_PASS_SKIPPED
                                                         : EXIT_OK;
  EXPECT_EQ(r.exit, std::optional<int>(exit)) << "boxes:" << joined(r.boxes);

  // The newest reachable week's list, byte for byte.
  if (!p.steps.empty()) {
    const std::string newest = "NODELIST." + digits3(p.steps.back().week.day);
    const auto it = r.files.find(newest);
    if (it == r.files.end()) {
      ADD_FAILURE() << "the newest reachable week " << shown(p.steps.back().week) << ", " << newest
                    << ", was not made; boxes:" << joined(r.boxes);
    } else {
      EXPECT_TRUE(it->second == list_of(d.fido, p.steps.back().week))
          << newest << " is not the list of " << shown(p.steps.back().week);
    }
  }
  // Never back: every list made is newer than the newest list there was.
  for (const auto& [name, data] : r.files) {
    bool given = false;
    for (const auto& [given_name, given_data] : d.files) {
      given = given || (given_name == name && given_data == data);
    }
    if (given || name.rfind("NODELIST.", 0) != 0) continue;
    const std::optional<Date> of = date_in_list(data);
    if (!of) {
      ADD_FAILURE() << name << " was made and holds no list of a week";
    } else if (p.newest_list && *of <= *p.newest_list) {
      ADD_FAILURE() << name << " was made as the list of " << shown(*of)
                    << ", not newer than the newest list there, " << shown(*p.newest_list);
    }
  }
  // The whole directory afterwards, and what was erased.
  bool matched = false;
  for (const Outcome& want : outcomes) {
    matched = matched || (r.files == want.files && r.removed == want.removed);
  }
  if (!matched) {
    const Outcome& want = outcomes.front();
    ADD_FAILURE() << "the directory afterwards:" << difference(r.files, want.files)
                  << "\n  there:" << names_of(r.files) << "\n  erased:" << joined(r.removed)
                  << "\n  to erase:" << joined(want.removed)
                  << (outcomes.size() > 1 ? " (or the other file of a week)" : "")
                  << "\n  boxes:" << joined(r.boxes);
  }
  if (no_candidate) return;

  // The silence rule.
  if (p.unmade.empty()) {
    for (std::size_t i = 0; i < r.box_messages.size(); ++i) {
      // A pass that had nothing to make may say that its week's list is
      // there; every other box is wrong.
      const bool list_there = p.steps.empty() && r.box_messages[i] == kAlreadyExists;
      EXPECT_TRUE(list_there) << "the pass ended with the newest week "
                              << (p.end ? shown(*p.end) : "") << " and gave a box: " << r.boxes[i];
    }
  } else {
    for (const auto& [name, week] : p.unmade) {
      bool named = false;
      for (const std::string& box : r.boxes) named = named || box.find(name) != std::string::npos;
      EXPECT_TRUE(named) << name << " ("
                         << (week == *p.newest_candidate ? "the newest week a file names, " : "")
                         << shown(week) << ") is newer than the end list "
                         << (p.end ? shown(*p.end) : "(none)")
                         << " and no box names it; boxes:" << joined(r.boxes);
    }
  }
}

TEST(YearTurnRandom, CalendarOfTheTest) {
  // The test's own calendar against dates known from elsewhere.
  EXPECT_EQ(date_of(2026, 12, 18), (Date{2026, 352}));
  EXPECT_STREQ(weekday_of(date_of(2026, 12, 18)), "Friday");
  EXPECT_STREQ(weekday_of(date_of(2000, 1, 1)), "Saturday");
  EXPECT_STREQ(weekday_of(date_of(2024, 2, 29)), "Thursday");
  EXPECT_EQ(date_of(2024, 12, 31).day, 366);
  EXPECT_EQ(date_of(2100, 12, 31).day, 365);
  EXPECT_EQ(plus_days({2025, 3}, -7), (Date{2024, 362}));
  EXPECT_EQ(plus_days({2026, 3}, -7), (Date{2025, 361}));
  EXPECT_EQ(plus_days({2024, 366}, 7), (Date{2025, 7}));
  EXPECT_EQ(month_and_day({2032, 60}), (std::pair<int, int>{2, 29}));
  EXPECT_EQ(first_line(list_of(Network("FidoNet"), {2026, 352}))
                .rfind(";A FidoNet Nodelist for Friday, December 18, 2026 -- Day number 352 : ", 0),
            0u);
}

TEST(YearTurnRandom, AThousandDirectoriesInBothOrdersAndUnderTwoClocks) {
  std::mt19937 random(20270101);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  int catch_ups = 0, across_a_leap_turn = 0, long_steps = 0, installs = 0, unmade = 0, silent = 0,
      with_year_old = 0, off_clocks = 0, undated = 0;
  for (int n = 0; n < 1000; ++n) {
    Directory d = random_directory(random);
    const Plan p = settle(d);
    Options o;
    o.erase = chance(50);
    o.verify = chance(50);
    o.report_skips = chance(50);
    // Clocks around the newest week that a file names, and years off.
    Date newest = d.chain.front();
    for (const Piece& piece : d.pieces) {
      if (piece.ours && !piece.year_old) newest = std::max(newest, piece.week);
    }
    const LocalTime near = noon_of(plus_days(newest, static_cast<int>(random() % 43) - 21));
    LocalTime other = noon_of(plus_days(newest, static_cast<int>(random() % 43) - 21));
    if (d.fido.dated && chance(50)) {
      ++off_clocks;
      other = chance(50) ? LocalTime{1970, 1, 1, 0, 0, 0}
                         : noon_of(date_of(2040, 1 + static_cast<int>(random() % 12),
                                           1 + static_cast<int>(random() % 28)));
    }
    char clocks[64];
    std::snprintf(clocks, sizeof clocks, "%04d-%02d-%02d and %04d-%02d-%02d", near.year, near.month,
                  near.day, other.year, other.month, other.day);
    SCOPED_TRACE("directory " + std::to_string(n) + (d.fido.dated ? "" : " (undated)") +
                 (o.erase ? " /K" : "") + (o.verify ? " /C" : "") + (o.report_skips ? " /E" : "") +
                 ", clocks " + clocks + ":" + d.listing);

    const Result forward = run(d, false, near, o);
    const Result backward = run(d, true, near, o);
    const Result later = run(d, true, other, o);
    // The reversed run under the first clock is held to the other two.
    {
      SCOPED_TRACE("listed in the order given, first clock");
      check_run(d, p, o, forward);
    }
    {
      SCOPED_TRACE("listed in reverse, second clock");
      check_run(d, p, o, later);
    }
    EXPECT_EQ(names_of(forward.files), names_of(backward.files)) << "the listing order counted";
    EXPECT_TRUE(forward.files == backward.files) << "the listing order counted";
    EXPECT_EQ(forward.removed, backward.removed) << "the listing order counted";
    EXPECT_EQ(forward.exit, backward.exit) << "the listing order counted";
    if (d.fido.dated) {
      EXPECT_EQ(names_of(backward.files), names_of(later.files)) << "the clock counted";
      EXPECT_TRUE(backward.files == later.files) << "the clock counted";
      EXPECT_EQ(backward.removed, later.removed) << "the clock counted";
      EXPECT_EQ(backward.exit, later.exit) << "the clock counted";
    }

    undated += d.fido.dated ? 0 : 1;
    for (const Piece& piece : d.pieces) {
      if (piece.year_old) {
        ++with_year_old;
        break;
      }
    }
    if (p.steps.size() >= 2) ++catch_ups;
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
      const Date before = i == 0 ? d.fido.base_of(p.steps[i].week) : p.steps[i - 1].week;
      if (before.year != p.steps[i].week.year && leap(before.year)) {
        ++across_a_leap_turn;
        break;
      }
    }
    for (const Step& s : p.steps) {
      if (s.used.rfind("NODEDIFF.", 0) == 0 && plus_days(d.fido.base_of(s.week), 14) == s.week) {
        ++long_steps;
        break;
      }
    }
    for (const Step& s : p.steps) {
      if (s.used.rfind("NODELIST.Z", 0) == 0) {
        ++installs;
        break;
      }
    }
    if (!d.candidates.empty()) ++(p.unmade.empty() ? silent : unmade);
  }
  // The random directories reached every kind of ending.
  EXPECT_GT(catch_ups, 150);
  EXPECT_GT(across_a_leap_turn, 25);
  EXPECT_GT(long_steps, 20);
  EXPECT_GT(installs, 150);
  EXPECT_GT(unmade, 120);
  EXPECT_GT(silent, 500);
  EXPECT_GT(with_year_old, 150);
  EXPECT_GT(off_clocks, 200);
  EXPECT_GT(undated, 80);
}

}  // namespace

}  // namespace zelt
