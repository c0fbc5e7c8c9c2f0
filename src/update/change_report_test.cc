#include "update/change_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/memory_disk.h"
#include "testing/test_run.h"
#include "update/command_loop.h"
#include "update/report_output.h"

namespace zelt {

namespace {

// Ends every line with CR LF, the last one too; no lines give an empty text.
std::string lines_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

struct Made {
  WeekSection section;
  std::string new_list;  // what the command loop wrote
  std::size_t held = 0;  // lines the recorder held before finishing
};

// The command loop's run over a nodediff and last week's list.
struct Applied {
  LoopEnd end;
  std::string new_list;  // what the command loop wrote
};

// Applies `diff` (its first line the old header) to `old` with `listener`
// hearing every line.
Applied apply_listened(const std::vector<std::string>& old, const std::vector<std::string>& diff,
                       ListChanges& listener) {
  MemoryDisk disk;
  disk.add("NODEDIFF", lines_text(diff));
  disk.add("PREVIOUS", lines_text(old));
  MemoryDisk::Entry& out_entry = disk.add("OUT", "");
  std::unique_ptr<FileHandle> diff_file = disk.open_existing("NODEDIFF");
  std::unique_ptr<FileHandle> prev_file = disk.open_existing("PREVIOUS");
  std::unique_ptr<FileHandle> out = disk.open_existing("OUT");
  TextReader diff_reader(*diff_file);
  TextReader prev_reader(*prev_file);
  std::string line;
  LineWriter writer(*out, nullptr, 0);
  const LoopEnd end = run_command_loop(diff_reader, prev_reader, writer, line, nullptr, &listener);
  return Applied{end, out_entry.data};
}

// Applies `diff` (its first line the old header) to `old` with a recorder
// listening, and finishes the week.
Made make_week(const std::vector<std::string>& old, const std::vector<std::string>& diff) {
  WeekRecorder recorder;
  const Applied applied = apply_listened(old, diff, recorder);
  EXPECT_EQ(applied.end, LoopEnd::DONE);
  Made made;
  made.held = recorder.lines_held();
  made.section = recorder.finish("NODELIST.130", 130);
  made.new_list = applied.new_list;
  return made;
}

// "~ 1:2/3" for each entry, in the section's order.
std::vector<std::string> brief(const WeekSection& s) {
  std::vector<std::string> out;
  for (const ReportEntry& e : s.entries) {
    out.push_back(std::string(1, change_mark(e.change)) + " " + address_text(e.address));
  }
  return out;
}

// "~ 1:2/3 OLD LINE | NEW LINE": an entry with its lines.
std::string entry_text(const ReportEntry& e) {
  return std::string(1, change_mark(e.change)) + " " + address_text(e.address) + " " +
         std::string(e.old_line) + " | " + std::string(e.new_line);
}

// The entries with their lines, for comparing two ways of making a section.
std::vector<std::string> full(const WeekSection& s) {
  std::vector<std::string> out;
  for (const ReportEntry& e : s.entries) out.push_back(entry_text(e));
  std::sort(out.begin(), out.end());
  return out;
}

// Both headers begin with a semicolon and are no entries, so swapping one for the other in a diff
// adds nothing to the expected entries.
const char* kHeader = ";A Test list -- Day number 123 : 00000";
const char* kNewHeader = ";A Test list -- Day number 130 : 00000";

// One row of the table: `old` is the whole list with its header, `want` is in the form and order
// brief gives, and `what` is printed when a check fails.
struct Case {
  const char* what;
  std::vector<std::string> old;
  std::vector<std::string> diff;  // behind the header line
  std::vector<std::string> want;
};

std::vector<Case> cases() {
  // Eight lines with the header, and a diff on this list has to account for all of them: D1 for
  // the header and C7 for the rest, or for a changed 2:5/1 D1, C2, D1, C4. Lines added with A do
  // not count towards the eight.
  const std::vector<std::string> net = {
      kHeader,
      "Zone,2,Z2,Here,Sys,-Unpublished-,300,CM",
      "Host,5,Net_5,Here,Sys,-Unpublished-,300,CM",
      ",1,One,Here,Ann,-Unpublished-,300,CM",
      "Down,2,Two,Here,Bob,-Unpublished-,300,CM",
      ",3,Three,Here,Cid,-Unpublished-,300,CM",
      "Host,6,Net_6,There,Sys,-Unpublished-,300,CM",
      ",1,Six_One,There,Dee,-Unpublished-,300,CM",
  };
  // A copied line can yield entries too. With Host,7 added behind 2:5/1, the copied line of node 2
  // is 2:5/2 by the old list and 2:7/2 by the new one, so it is recorded as removed and added. The
  // copied Host,6 line sets the same net in both lists, and from there on copies record nothing
  // again.
  return {
      {"nothing changed but the header", net, {"D1", "A1", kNewHeader, "C7"}, {}},
      {"a node's flags change",
       net,
       {"D1", "A1", kNewHeader, "C2", "D1", "A1", ",1,One,Here,Ann,-Unpublished-,300,CM,IBN", "C4"},
       {"~ 2:5/1"}},
      {"a Down node comes back",
       net,
       {"D1", "A1", kNewHeader, "C3", "D1", "A1", ",2,Two,Here,Bob,-Unpublished-,300,CM", "C3"},
       {"~ 2:5/2"}},
      {"a node leaves, another joins in the next net, a comment changes",
       net,
       {"D1", "A2", kNewHeader, ";S A new comment", "C4", "D1", "C2", "A1",
        ",2,Six_Two,There,Eve,-Unpublished-,300,CM"},
       {"- 2:5/3", "+ 2:6/2"}},
      {"the same line moved within its net is no change",
       net,
       {"D1", "A1", kNewHeader, "C2", "D1", "C2", "A1", ",1,One,Here,Ann,-Unpublished-,300,CM",
        "C2"},
       {}},
      {"a host's own line changes",
       net,
       {"D1", "A1", kNewHeader, "C1", "D1", "A1", "Host,5,Net_Five,Here,Sys,-Unpublished-,300,CM",
        "C5"},
       {"~ 2:5/0"}},
      {"a new host line moves the copied nodes behind it into its net",
       net,
       {"D1", "A1", kNewHeader, "C3", "A1", "Host,7,Net_7,Here,Sys,-Unpublished-,300,CM", "C4"},
       // 2:5/2 and 2:5/3 now stand in net 7, which comes first in the new
       // list; net 6 begins again after them.
       {"+ 2:7/0", "+ 2:7/2", "+ 2:7/3", "- 2:5/2", "- 2:5/3"}},
      {"a host line dropped puts its nodes into the net before",
       net,
       {"D1", "A1", kNewHeader, "C5", "D1", "C1"},
       // 2:6/1 becomes 2:5/1, which already has a line: the address now has two.
       {"- 2:6/0", "- 2:6/1", "+ 2:5/1"}},
      {"a second line for an address is reported, the first is kept",
       net,
       {"D1", "A1", kNewHeader, "C4", "A1", ",3,Second_Three,Here,Fay,-Unpublished-,300,CM", "C3"},
       {"+ 2:5/3"}},
      {"a list with an address twice: each line counts, none is paired by a guess",
       {kHeader, "Host,5,N,H,S,P,300,CM", ",1,A,H,S,P,300,CM", ",1,B,H,S,P,300,CM",
        ",2,C,H,S,P,300,CM"},
       {"D1", "A1", kNewHeader, "C1", "D2", "A1", ",1,A2,H,S,P,300,CM", "C1"},
       {"- 0:5/1", "- 0:5/1", "+ 0:5/1"}},
      {"an address twice, one line kept and the other changed: a change",
       {kHeader, "Host,5,N,H,S,P,300,CM", ",1,A,H,S,P,300,CM", ",1,B,H,S,P,300,CM"},
       {"D1", "A1", kNewHeader, "C2", "D1", "A1", ",1,B2,H,S,P,300,CM"},
       {"~ 0:5/1"}},
      {"a zone added at the end with its net",
       net,
       {"D1", "A1", kNewHeader, "C7", "A2", "Zone,3,Z3,Far,Sys,-Unpublished-,300,CM",
        ",1,Zone_Three_One,Far,Gus,-Unpublished-,300,CM"},
       {"+ 3:3/0", "+ 3:3/1"}},
      {"a region's node and a hub",
       {kHeader, "Zone,1,NA,H,S,P,300,CM", "Region,10,R,H,S,P,300,CM", ",1,R1,H,S,P,300,CM",
        "Host,102,N,H,S,P,300,CM", "Hub,100,Hub,H,S,P,300,CM", ",101,Leaf,H,S,P,300,CM"},
       {"D1", "A1", kNewHeader, "C2", "D1", "A1", ",1,R1,H,S,P,9600,CM", "C1", "D1", "A1",
        "Hub,100,Hub,H,S,P,300,CM,XA", "C1"},
       {"~ 1:10/1", "~ 1:102/100"}},
      {"a segment without a zone line is in zone 0",
       {kHeader, "Host,5,N,H,S,P,300,CM", ",1,A,H,S,P,300,CM"},
       {"D1", "A1", kNewHeader, "C2", "A1", "Pvt,2,B,H,S,-Unpublished-,300,CM"},
       {"+ 0:5/2"}},
  };
}

// The command loop with a recorder gives the table's entries; it writes the
// same list as without one; and comparing the two lists whole gives the same
// entries and lines.
TEST(ChangeReport, EntriesByAddress) {
  for (const Case& c : cases()) {
    // A nodediff starts with the header of the list it applies to, which the rows of the table
    // leave out.
    std::vector<std::string> diff = {kHeader};
    diff.insert(diff.end(), c.diff.begin(), c.diff.end());
    const Made made = make_week(c.old, diff);
    EXPECT_EQ(brief(made.section), c.want) << c.what;
    EXPECT_EQ(made.section.header, kNewHeader) << c.what;
    // A changed entry counts once, in `changed`, and not also as a removal and an addition, so the
    // three counts add up to the number of entries.
    EXPECT_EQ(made.section.added + made.section.removed + made.section.changed,
              static_cast<long>(c.want.size()))
        << c.what;

    TestRun t;
    ChangeReport report;
    t.run.report = &report;
    t.disk.add("OLD", lines_text(c.old));
    t.disk.add("NEW", made.new_list);
    // Here every old line is dropped and every new line added, so lines common to both lists have
    // to cancel out in finish. The recorder beside the loop does not hold a copied line whose
    // address stayed the same, yet both must end with the same entries.
    ASSERT_TRUE(report_installed_list(t.run, "OLD", "NEW", 130)) << c.what;
    EXPECT_TRUE(report.sections().empty()) << "kept only by end_week: " << c.what;
    report.end_week();
    ASSERT_EQ(report.sections().size(), 1u) << c.what;
    EXPECT_EQ(full(report.sections()[0]), full(made.section)) << c.what;
    EXPECT_EQ(report.sections()[0].header, kNewHeader) << c.what;
  }
}

TEST(ChangeReport, ChangedEntryKeepsBothLinesAndCounts) {
  const Made made = make_week(
      {kHeader, "Host,5,N,H,S,P,300,CM", ",1,Old_Name,H,S,P,300,CM", ",2,Gone,H,S,P,300,CM"},
      {kHeader, "D1", "A1", kNewHeader, "C1", "D2", "A2", ",1,New_Name,H,S,P,300,CM",
       ",3,New,H,S,P,300,CM"});
  ASSERT_EQ(made.section.entries.size(), 3u);
  const ReportEntry& changed = made.section.entries[0];
  EXPECT_EQ(changed.change, Change::CHANGED);
  EXPECT_EQ(changed.old_line, ",1,Old_Name,H,S,P,300,CM");
  EXPECT_EQ(changed.new_line, ",1,New_Name,H,S,P,300,CM");
  EXPECT_EQ(made.section.entries[1].old_line, ",2,Gone,H,S,P,300,CM");
  EXPECT_EQ(made.section.entries[2].new_line, ",3,New,H,S,P,300,CM");
  EXPECT_EQ(made.section.added, 1);
  EXPECT_EQ(made.section.removed, 1);
  EXPECT_EQ(made.section.changed, 1);
  EXPECT_EQ(made.section.list_name, "NODELIST.130");
  EXPECT_EQ(made.section.day, 130);
}

// Entries are grouped by zone and net in the order the nets appear, each
// group in list order, though the nodediff changes them back and forth.
TEST(ChangeReport, GroupedByNetInListOrder) {
  const Made made =
      make_week({kHeader, "Host,9,N9,H,S,P,300,CM", ",1,A,H,S,P,300,CM", ",2,B,H,S,P,300,CM",
                 "Host,4,N4,H,S,P,300,CM", ",1,C,H,S,P,300,CM"},
                {kHeader, "D1", "A1", kNewHeader, "C1", "D1", "A1", ",1,A,H,S,P,300,XX", "C2", "D1",
                 "A2", ",1,C,H,S,P,300,XX", ",3,D,H,S,P,300,CM"});
  // Net 9 stands before net 4 in the list, so sorting the groups by number would fail here.
  EXPECT_EQ(brief(made.section), (std::vector<std::string>{"~ 0:9/1", "~ 0:4/1", "+ 0:4/3"}));
}

// A list of 20 000 nodes with one change: the recorder holds the lines of
// that change, not the list.
TEST(ChangeReport, HoldsOnlyTheChangedLines) {
  std::vector<std::string> old = {kHeader, "Zone,2,Z,H,S,P,300,CM"};
  // Each net is a host line and 199 nodes, so the 100 nets make 20 000 lines behind the header and
  // the zone line.
  for (int net = 1; net <= 100; ++net) {
    old.push_back("Host," + std::to_string(net) + ",N,H,S,P,300,CM");
    for (int node = 1; node < 200; ++node)
      old.push_back("," + std::to_string(node) + ",B,H,S,P,300,CM");
  }
  // All lines but the header and the zone line, which the diff replaces.
  const int copied = static_cast<int>(old.size()) - 2;
  const Made made = make_week(old, {kHeader, "D1", "A1", kNewHeader, "D1", "A1",
                                    "Zone,2,Z_Renamed,H,S,P,300,CM", "C" + std::to_string(copied)});
  // A zone line is an entry of its own with the zone number as net and 0 as node, so Zone,2 is
  // 2:2/0.
  EXPECT_EQ(brief(made.section), (std::vector<std::string>{"~ 2:2/0"}));
  // The old and the new zone line. The zone and net are the same in both lists once the new zone
  // line is met, so none of the copied lines is held.
  EXPECT_EQ(made.held, 2u);
}

// The header is the new list's first line, also when the nodediff copies it.
TEST(ChangeReport, HeaderIsTheNewListsFirstLineCopiedOrAdded) {
  // C1 copies the header, so copied() has to keep it while no new line has been counted; in the
  // second week below added() does the same. No zone or host line comes before the node, which is
  // why its address is 0:0/1.
  const Made copied = make_week({kHeader, ",1,A,H,S,P,300,CM"}, {kHeader, "C1", "D1"});
  EXPECT_EQ(copied.section.header, kHeader);
  EXPECT_EQ(brief(copied.section), (std::vector<std::string>{"- 0:0/1"}));
  const Made added = make_week({kHeader}, {kHeader, "D1", "A1", kNewHeader});
  EXPECT_EQ(added.section.header, kNewHeader);
}

TEST(ChangeReport, WeeksAreKeptOnlyWhenEnded) {
  ChangeReport report;
  // The host line would make an entry, so it would show in the results if the next begin_week did
  // not start with a fresh recorder.
  report.begin_week("/nl/NODELIST.130", 130).added("Host,1,N,H,S,P,300,CM");
  report.begin_week("/nl/NODELIST.137", 137).added(";A header 137");  // the first is dropped
  report.end_week();
  report.end_week();  // nothing begun: nothing kept
  report.begin_week("/nl/NODELIST.144", 144);
  report.drop_week();
  report.end_week();
  // Of the three weeks begun only 137 is left: 130 was replaced before it ended, and 144 was
  // dropped, so the end_week behind it finds nothing.
  ASSERT_EQ(report.sections().size(), 1u);
  EXPECT_EQ(report.sections()[0].list_name, "NODELIST.137");
  EXPECT_EQ(report.sections()[0].day, 137);
  EXPECT_EQ(report.sections()[0].header, ";A header 137");
  EXPECT_TRUE(report.sections()[0].entries.empty());
}

// A section names the new list without its directory, however the path
// given on the command line spells it.
TEST(ChangeReport, SectionNamesTheListWithoutItsDirectory) {
  // Covers a bare name, both kinds of slash, and a drive letter with and without a directory
  // behind it.
  for (const char* path : {"NODELIST.130", "/nl/NODELIST.130", "nl\\NODELIST.130",
                           "C:\\NL\\NODELIST.130", "C:NODELIST.130"}) {
    ChangeReport report;
    report.begin_week(path, 130);
    // A week that was fed no lines still becomes a section, so the name can be checked without any
    // list on a disk.
    report.end_week();
    ASSERT_EQ(report.sections().size(), 1u) << path;
    EXPECT_EQ(report.sections()[0].list_name, "NODELIST.130") << path;
  }
}

TEST(ReportInstalledList, NothingWithoutReportAndNoSectionForAMissingList) {
  TestRun t;
  t.disk.add("NEW", "Host,1,N,H,S,P,300,CM\r\n");
  EXPECT_TRUE(report_installed_list(t.run, "MISSING", "NEW", 130));  // no /R: nothing read
  // The count of opens shows that the call returned before it touched either list; the missing one
  // alone would have made it fail.
  EXPECT_EQ(t.disk.opens, 0);

  ChangeReport report;
  t.run.report = &report;
  EXPECT_FALSE(report_installed_list(t.run, "MISSING", "NEW", 130));
  // Here the old list is already open when the new one turns out to be missing, so it has to be
  // closed on the way out.
  EXPECT_FALSE(report_installed_list(t.run, "NEW", "MISSING", 130));
  MemoryDisk::Entry& broken = t.disk.add("BROKEN", std::string(100000, 'x'));
  // The limit lies beyond one read buffer of 32768 bytes, so that the failure comes in the middle
  // of the list, after the week has begun, and drop_week has to take back what was recorded.
  broken.fail_reads_after = 50000;
  EXPECT_FALSE(report_installed_list(t.run, "NEW", "BROKEN", 130));
  report.end_week();  // a list that could not be read whole leaves no week to keep
  EXPECT_TRUE(report.sections().empty());
  // Counts over all the calls above, so each early return and the failed read must have closed
  // what it opened.
  EXPECT_EQ(t.disk.open_handles, 0);
}

// The rules of the report restated as plainly as they can be, for the
// randomised comparison below: every line met is kept as it comes, each
// copied line's address read in both lists, and the section made by
// searching the lines kept, one by one.
class ModelRecorder : public ListChanges {
 public:
  void copied(std::string_view line) override {
    if (new_lines_ == 0) header_ = line;
    const std::optional<NodeAddress> was = entry_address(line, old_place_);
    const std::optional<NodeAddress> now = entry_address(line, new_place_);
    if (was && now && !(*was == *now)) {
      lines_.push_back({*was, std::string(line), new_lines_, false});
      lines_.push_back({*now, std::string(line), new_lines_, true});
    }
    ++new_lines_;
  }
  void deleted(std::string_view line) override {
    if (const std::optional<NodeAddress> was = entry_address(line, old_place_)) {
      lines_.push_back({*was, std::string(line), new_lines_, false});
    }
  }
  void added(std::string_view line) override {
    if (new_lines_ == 0) header_ = line;
    if (const std::optional<NodeAddress> now = entry_address(line, new_place_)) {
      lines_.push_back({*now, std::string(line), new_lines_, true});
    }
    ++new_lines_;
  }

  // (change, address, old line, new line) per entry, in the section's order;
  // then the header.
  std::vector<std::string> section() {
    const std::size_t n = lines_.size();
    std::vector<bool> used(n, false);
    // Each new line drops out with the first old line of its text at its
    // address that has not dropped out yet.
    for (std::size_t i = 0; i < n; ++i) {
      if (!lines_[i].added) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (!lines_[j].added && !used[j] && lines_[j].address == lines_[i].address &&
            lines_[j].text == lines_[i].text) {
          used[i] = used[j] = true;
          break;
        }
      }
    }
    auto left = [&](const NodeAddress& a, bool added) {
      std::vector<std::size_t> found;
      for (std::size_t k = 0; k < n; ++k) {
        if (!used[k] && lines_[k].added == added && lines_[k].address == a) found.push_back(k);
      }
      return found;
    };
    struct Placed {
      std::int64_t position;
      std::size_t met;
      std::string text;
      NodeAddress address;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      const Line& l = lines_[i];
      const std::vector<std::size_t> olds = left(l.address, false);
      const std::vector<std::size_t> news = left(l.address, true);
      const auto full = [&](Change change, const std::string& was, const std::string& now) {
        return std::string(1, change_mark(change)) + " " + address_text(l.address) + " " + was +
               " | " + now;
      };
      if (olds.size() == 1 && news.size() == 1) {
        if (!l.added) continue;  // shown with its new line
        const Line& o = lines_[olds[0]];
        // A change stands where its old line stood when that came first.
        const bool old_first = o.position <= l.position;
        placed.push_back({old_first ? o.position : l.position, old_first ? olds[0] : i,
                          full(Change::CHANGED, o.text, l.text), l.address});
      } else {
        placed.push_back(
            {l.position, i,
             l.added ? full(Change::ADDED, "", l.text) : full(Change::REMOVED, l.text, ""),
             l.address});
      }
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return a.position != b.position ? a.position < b.position : a.met < b.met;
    });
    // Grouped by zone and net, the groups in the order they first appear.
    std::vector<std::string> out;
    std::vector<bool> taken(placed.size(), false);
    for (std::size_t g = 0; g < placed.size(); ++g) {
      if (taken[g]) continue;
      for (std::size_t k = g; k < placed.size(); ++k) {
        if (!taken[k] && placed[k].address.zone == placed[g].address.zone &&
            placed[k].address.net == placed[g].address.net) {
          taken[k] = true;
          out.push_back(placed[k].text);
        }
      }
    }
    out.push_back("header " + header_);
    return out;
  }

 private:
  struct Line {
    NodeAddress address;
    std::string text;
    std::int64_t position;  // lines of the new list before it
    bool added;
  };
  ListPlace old_place_;
  ListPlace new_place_;
  std::int64_t new_lines_ = 0;
  std::string header_;
  std::vector<Line> lines_;
};

// Tells two listeners of every line.
struct BothListen : ListChanges {
  ListChanges& a;
  ListChanges& b;
  BothListen(ListChanges& first, ListChanges& second) : a(first), b(second) {}
  void copied(std::string_view line) override { a.copied(line), b.copied(line); }
  void deleted(std::string_view line) override { a.deleted(line), b.deleted(line); }
  void added(std::string_view line) override { a.added(line), b.added(line); }
};

// The section in the model's terms.
std::vector<std::string> in_order(const WeekSection& s) {
  std::vector<std::string> out;
  long added = 0, removed = 0, changed = 0;
  for (const ReportEntry& e : s.entries) {
    out.push_back(entry_text(e));
    added += e.change == Change::ADDED;
    removed += e.change == Change::REMOVED;
    changed += e.change == Change::CHANGED;
  }
  EXPECT_EQ(added, s.added);
  EXPECT_EQ(removed, s.removed);
  EXPECT_EQ(changed, s.changed);
  out.push_back("header " + s.header);
  return out;
}

// A line of a small list: few zones, nets and node numbers and few texts,
// so that addresses are met twice, lines recur in other nets and in other
// places, and hosts come and go; comments and lines that are no entries
// among them.
std::string random_line(std::mt19937& random) {
  static const char* const nodes[] = {"",     "",    "",    "Pvt",  "Hold",
                                      "Down", "Hub", "hub", "Boss", "HOST"};
  static const char* const names[] = {"A", "B", "C"};
  const int kind = static_cast<int>(random() % 20);
  const std::string tail =
      std::string(",") + names[random() % 3] + ",H,S,P,300," + (random() % 2 ? "CM" : "CM,IBN");
  // Now and then a number too large to be packed with the others (2^21 and
  // more), for zones, nets and nodes alike.
  auto large_or = [&](unsigned long small) {
    static const char* const large[] = {"2097151", "2097152", "123456789012345678"};
    return random() % 16 == 0 ? std::string(large[random() % 3]) : std::to_string(small);
  };
  const std::string number = large_or(1 + random() % 4);
  if (kind == 0) return "Zone," + large_or(1 + random() % 2) + tail;
  if (kind == 1) return "Region," + large_or(10 + random() % 2) + tail;
  if (kind <= 4) return (random() % 4 ? "Host," : "host,") + large_or(5 + random() % 3) + tail;
  if (kind == 5) return random() % 2 ? ";S A comment" : "";
  if (kind == 6) return ",x" + tail;
  return std::string(nodes[random() % 10]) + "," + number + tail;
}

// Random lists and nodediffs, each applied by the command loop with the
// recorder and the model listening, and each pair of lists compared whole
// as report_installed_list reads them: the section is the model's, entry
// for entry, in its order.
TEST(ChangeReport, EqualsTheModelOnRandomWeeks) {
  std::mt19937 random(20240503);
  int with_entries = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> old = {kHeader};
    const int size = static_cast<int>(random() % (round < 2000 ? 24 : 400));
    for (int i = 0; i < size; ++i) old.push_back(random_line(random));
    std::vector<std::string> diff = {kHeader, "D1", "A1", kNewHeader};
    for (int left = size; left > 0;) {
      const int count = 1 + static_cast<int>(random() % std::min(left, 6));
      const int what = static_cast<int>(random() % 4);
      if (what == 3) {  // new lines, some of them old ones again
        diff.push_back("A" + std::to_string(count));
        for (int i = 0; i < count; ++i) {
          diff.push_back(random() % 3 ? random_line(random) : old[1 + random() % size]);
        }
        continue;
      }
      diff.push_back((what == 0 ? "D" : "C") + std::to_string(count));
      left -= count;
    }

    WeekRecorder recorder;
    ModelRecorder model;
    BothListen both(recorder, model);
    const Applied written = apply_listened(old, diff, both);
    ASSERT_EQ(written.end, LoopEnd::DONE);
    const std::vector<std::string> want = model.section();
    const WeekSection made = recorder.finish("NODELIST.130", 130);
    ASSERT_EQ(in_order(made), want);
    with_entries += made.entries.empty() ? 0 : 1;

    // The same lists read whole, side by side.
    WeekRecorder whole;
    ModelRecorder whole_model;
    BothListen both_whole(whole, whole_model);
    std::vector<std::string> now;
    for (std::size_t at = 0, nl; (nl = written.new_list.find("\r\n", at)) != std::string::npos;
         at = nl + 2) {
      now.push_back(written.new_list.substr(at, nl - at));
    }
    for (std::size_t i = 0; i < std::max(old.size(), now.size()); ++i) {
      if (i < old.size()) both_whole.deleted(old[i]);
      if (i < now.size()) both_whole.added(now[i]);
    }
    ASSERT_EQ(in_order(whole.finish("NODELIST.130", 130)), whole_model.section());
  }
  EXPECT_GT(with_entries, 2500);
}

}  // namespace

}  // namespace zelt
