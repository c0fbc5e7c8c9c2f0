// The whole-list comparison of an installed list against the report made
// beside the command loop, on the shared real nodelists when present: for
// every two fsxNet lists a week apart, a nodediff between them (a longest
// common subsequence of their lines) applied with the recorder listening
// gives the same entries as comparing the two lists whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/memory_disk.h"
#include "testing/test_run.h"
#include "update/change_report.h"
#include "update/command_loop.h"
#include "update/report_output.h"

namespace zelt {

namespace {

namespace fs = std::filesystem;

// Tries one and then two levels above the source directory. An empty path means neither holds the
// data, and the test then skips. With the error_code overload a missing directory gives false
// instead of an exception.
fs::path real_fsxnet_dir() {
  for (const char* up : {"..", "../.."}) {
    const fs::path dir = fs::path(ZELT_SOURCE_DIR) / up / "shared" / "realdata" / "fsxnet";
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
  }
  return {};
}

// Binary mode keeps CR, LF and Ctrl-Z bytes as they stand, so that TextReader and not the stream
// decides where lines and the text end.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines as the command loop reads them (CRs dropped, a Ctrl-Z ends).
std::vector<std::string> text_lines(const std::string& bytes) {
  MemoryDisk disk;
  disk.add("F", bytes);
  std::unique_ptr<FileHandle> file = disk.open_existing("F");
  TextReader reader(*file);
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(line)) lines.push_back(line);
  return lines;
}

// A nodediff from `old` to `now` over a longest common subsequence.
std::string make_diff(const std::vector<std::string>& old, const std::vector<std::string>& now) {
  const std::size_t n = old.size(), m = now.size();
  // lcs[i][j] is the length of the longest common subsequence of `old` from i and `now` from j.
  // The extra row and column of zeros stand for an exhausted list; filling from the end means the
  // neighbours read are already final.
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lcs[i][j] = old[i] == now[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  std::string diff = (old.empty() ? std::string() : old[0]) + "\r\n";
  // For 'D' the number is an index into `old` instead; only the numbers of 'A' steps are read
  // below.
  std::vector<std::pair<char, std::size_t>> steps;  // 'C', 'D' or 'A' with the line of `now`
  for (std::size_t i = 0, j = 0; i < n || j < m;) {
    // Walks the table forwards. On a tie the addition goes first: old {x} and now {y} give A, then
    // D.
    if (i < n && j < m && old[i] == now[j]) {
      steps.emplace_back('C', j);
      ++i, ++j;
    } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
      steps.emplace_back('A', j++);
    } else {
      steps.emplace_back('D', i++);
    }
  }
  // Joins each run of equal steps into one command: C C D A A becomes C2, D1, A2, with the two
  // added lines behind the A2.
  for (std::size_t k = 0; k < steps.size();) {
    std::size_t run = k;
    while (run < steps.size() && steps[run].first == steps[k].first) ++run;
    diff += steps[k].first + std::to_string(run - k) + "\r\n";
    if (steps[k].first == 'A') {
      for (std::size_t a = k; a < run; ++a) diff += now[steps[a].second] + "\r\n";
    }
    k = run;
  }
  return diff;
}

std::vector<std::string> sorted_entries(const WeekSection& s) {
  std::vector<std::string> out;
  for (const ReportEntry& e : s.entries) {
    out.push_back(change_mark(e.change) + address_text(e.address) + "\n" + std::string(e.old_line) +
                  "\n" + std::string(e.new_line));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ReportInstalledList, EqualsTheMadeReportOnEveryRealFsxnetWeek) {
  const fs::path data = real_fsxnet_dir();
  if (data.empty()) GTEST_SKIP() << "no real nodelists here";
  std::map<std::pair<int, int>, fs::path> lists;  // (year, day)
  for (const auto& year : fs::directory_iterator(data)) {
    const std::string y = year.path().filename().string();
    if (!year.is_directory() || y.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const auto& file : fs::directory_iterator(year.path())) {
      const std::string name = file.path().filename().string();
      // Ten characters are the prefix of seven and three digits, so FSXNET.007 is stored as day 7.
      if (name.size() == 10 && name.rfind("FSXNET.", 0) == 0 &&
          name.find_first_not_of("0123456789", 7) == std::string::npos) {
        lists[{std::stoi(y), std::stoi(name.substr(7))}] = file.path();
      }
    }
  }
  int compared = 0;
  long entries = 0;
  for (const auto& [when, old_path] : lists) {
    // The key keeps the year, so a pair across the new year is left out: day 362 asks for 369 and
    // finds nothing.
    auto next = lists.find({when.first, when.second + 7});
    if (next == lists.end()) continue;
    SCOPED_TRACE(old_path.string() + " -> " + next->second.string());
    const std::string old_bytes = read_bytes(old_path);
    const std::string new_bytes = read_bytes(next->second);

    TestRun t;
    t.disk.add("NODELIST.123", old_bytes);
    t.disk.add("NODELIST.130", new_bytes);
    t.disk.add("NODEDIFF.130", make_diff(text_lines(old_bytes), text_lines(new_bytes)));
    MemoryDisk::Entry& out_entry = t.disk.add("OUT", "");
    std::unique_ptr<FileHandle> diff_file = t.disk.open_existing("NODEDIFF.130");
    std::unique_ptr<FileHandle> prev_file = t.disk.open_existing("NODELIST.123");
    std::unique_ptr<FileHandle> out = t.disk.open_existing("OUT");
    TextReader diff(*diff_file);
    TextReader prev(*prev_file);
    std::string line;
    WeekRecorder recorder;
    LineWriter writer(*out, nullptr, 0);
    ASSERT_EQ(run_command_loop(diff, prev, writer, line, nullptr, &recorder), LoopEnd::DONE);
    // The made diff must rebuild the new list line for line, or the two sections would describe
    // different weeks.
    ASSERT_EQ(text_lines(out_entry.data), text_lines(new_bytes));
    const WeekSection made = recorder.finish("NODELIST.130", 130);

    ChangeReport report;
    t.run.report = &report;
    ASSERT_TRUE(report_installed_list(t.run, "NODELIST.123", "NODELIST.130", 130));
    // The comparison only begins the week; without this call sections() would stay empty.
    report.end_week();
    ASSERT_EQ(report.sections().size(), 1u);
    const WeekSection& whole = report.sections()[0];
    EXPECT_EQ(sorted_entries(whole), sorted_entries(made));
    EXPECT_EQ(whole.header, made.header);
    entries += static_cast<long>(made.entries.size());
    ++compared;
  }
  // These floors keep the test from passing when the directory is there but few or no pairs were
  // found in it, or the pairs hardly differ.
  EXPECT_GT(compared, 300);
  EXPECT_GT(entries, 1000);
}

}  // namespace

}  // namespace zelt
