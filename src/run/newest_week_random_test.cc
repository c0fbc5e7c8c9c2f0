// A thousand random directories, each run in both listing orders: a chain of
// one network's weeks with some lists, nodediffs and zipped full lists
// missing, leftovers of earlier weeks, and last year's nodediffs of another
// network's list.  Every run ends with the newest reachable week's list byte
// for byte, never makes a list from a file that does not belong, never
// erases a file it did not use, and leaves the same files whatever the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/dated_lists.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/path_text.h"

namespace zelt {

namespace {

const TestRunSetup kPasses{.stream_buffers = true};

// The list of day `day` of network `net` in `year`, its header's CRC right.
std::string list_of(int day, char net = 'F', int year = 2026) {
  const std::string body = "," + std::string(1, net) + day_text(day) + ",Node\r\n";
  char header[80];
  std::snprintf(header, sizeof header, ";A %c Nodelist of %d -- Day number %s : %05u\r\n", net,
                year, day_text(day).c_str(), static_cast<unsigned>(reference_crc(body)));
  return header + body;
}

// The nodediff from list_of(previous) to list_of(day).
std::string diff_of(int day, int previous, char net = 'F', int year = 2026) {
  return dated_diff(list_of(previous, net, year), list_of(day, net, year));
}

struct Directory {
  std::vector<std::pair<std::string, std::string>> files;
  std::set<std::string> ours;  // the names of the network's own files
  std::vector<int> days;       // the chain's days, oldest first
  std::set<int> lists, diffs, fulls;
};

Directory random_directory(std::mt19937& random) {
  Directory d;
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const int weeks = 2 + static_cast<int>(random() % 9);
  const int first = 14 + static_cast<int>(random() % 200);
  for (int i = 0; i < weeks; ++i) d.days.push_back(first + 7 * i);
  for (std::size_t i = 0; i < d.days.size(); ++i) {
    const int day = d.days[i];
    if (chance(30)) d.lists.insert(day);
    if (i > 0 && chance(70)) d.diffs.insert(day);
    if (chance(15)) d.fulls.insert(day);
  }
  for (int day : d.lists) d.files.push_back({"NODELIST." + day_text(day), list_of(day)});
  for (int day : d.diffs) d.files.push_back({"NODEDIFF." + day_text(day), diff_of(day, day - 7)});
  for (int day : d.fulls) {
    d.files.push_back({"NODELIST.Z" + day_text(day).substr(1),
                       stored_zip({{"NODELIST." + day_text(day), list_of(day)}})});
  }
  for (const auto& file : d.files) d.ours.insert(file.first);
  // Last year's nodediffs of another list, on days without one of ours.
  const int stale = static_cast<int>(random() % 3);
  for (int k = 0; k < stale; ++k) {
    const int day = d.days[random() % d.days.size()] + (chance(30) ? 7 : 0);
    const std::string name = "NODEDIFF." + day_text(day);
    bool taken = false;
    for (const auto& file : d.files) taken = taken || file.first == name;
    if (!taken) d.files.push_back({name, diff_of(day, day - 7, 'X', 2025)});
  }
  std::shuffle(d.files.begin(), d.files.end(), random);
  return d;
}

// The week the directory can reach: the newest week of the network's files,
// reached when it, or a week before it up to a list or full list, has every
// nodediff (a week's list or full list is its own start).  -1: none.
int expected_newest(const Directory& d, bool& reachable) {
  int newest = -1;
  for (int day : d.days) {
    if (d.lists.count(day) || d.diffs.count(day) || d.fulls.count(day)) newest = day;
  }
  reachable = false;
  for (int day = newest; day >= d.days.front(); day -= 7) {
    if (d.lists.count(day) || d.fulls.count(day)) {
      reachable = true;
      break;
    }
    if (!d.diffs.count(day)) break;
  }
  return newest;
}

struct Result {
  std::optional<int> exit;
  std::map<std::string, std::string> files;
  std::vector<std::string> removed;
};

Result run(const Directory& d, bool reversed, bool erase) {
  TestRun t(kPasses);
  t.run.run_date = {2026, 12, 18};
  t.run.options.erase_old = erase;
  t.run.options.verify_crc = 1;
  auto order = d.files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const auto& [name, data] : order) t.disk.add(name, data);
  const PassSteps steps;
  Result r;
  r.exit = exit_code_of([&] { run_passes(t.run, steps); });
  for (const MemoryDisk::Entry& e : t.disk.entries) r.files[e.path] = e.data;
  r.removed = t.disk.removed;
  std::sort(r.removed.begin(), r.removed.end());
  EXPECT_EQ(t.disk.open_handles, 0);
  return r;
}

TEST(NewestWeekRandom, AThousandDirectoriesInBothListingOrders) {
  std::mt19937 random(20261218);
  int reached = 0, unreachable = 0, with_stale = 0;
  for (int n = 0; n < 1000; ++n) {
    const Directory d = random_directory(random);
    if (d.ours.empty()) continue;
    const bool erase = random() % 2 == 0;
    std::string listing;
    for (const auto& file : d.files)
      listing += " " + file.first + (d.ours.count(file.first) ? "" : "(stale)");
    SCOPED_TRACE("directory " + std::to_string(n) + (erase ? " /K:" : ":") + listing);
    bool reachable = false;
    const int newest = expected_newest(d, reachable);
    const Result forward = run(d, false, erase);
    const Result backward = run(d, true, erase);
    EXPECT_EQ(forward.files, backward.files);
    EXPECT_EQ(forward.removed, backward.removed);
    // Lists alone are no nodediff to work with.
    const bool only_lists = d.diffs.empty() && d.fulls.empty() && d.files.size() == d.ours.size();
    EXPECT_EQ(forward.exit, only_lists ? std::optional<int>(EXIT_NO_NODEDIFF) : std::nullopt);
    if (only_lists) continue;
    if (d.files.size() > d.ours.size()) ++with_stale;
    const std::string newest_name = "NODELIST." + day_text(newest);
    if (reachable) {
      ++reached;
      ASSERT_EQ(forward.files.count(newest_name), 1u) << newest_name;
      EXPECT_EQ(forward.files.at(newest_name), list_of(newest));
    } else {
      ++unreachable;
      EXPECT_EQ(forward.files.count(newest_name), 0u);
    }
    for (const auto& [name, data] : forward.files) {
      // Every list there is the network's own list of its day.
      if (name.rfind("NODELIST.", 0) == 0 && name[9] >= '0' && name[9] <= '9') {
        EXPECT_EQ(data, list_of(std::stoi(name.substr(9)))) << name;
      }
      // Nothing else was written.
      if (!d.ours.count(name) && name.rfind("NODELIST.", 0) != 0) {
        bool given = false;
        for (const auto& file : d.files) given = given || file.first == name;
        EXPECT_TRUE(given) << name;
      }
    }
    for (const std::string& name : forward.removed) {
      EXPECT_TRUE(erase) << name;
      const bool made = d.ours.count(name) == 0 && name.rfind("NODELIST.", 0) == 0 &&
                        name[9] >= '0' && name[9] <= '9';
      EXPECT_TRUE(d.ours.count(name) || made) << name << " was not the network's";
    }
  }
  // The random directories reached every kind of ending.
  EXPECT_GT(reached, 200);
  EXPECT_GT(unreachable, 100);
  EXPECT_GT(with_stale, 200);
}

}  // namespace

}  // namespace zelt
