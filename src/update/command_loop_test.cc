#include "update/command_loop.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/memory_disk.h"

namespace zelt {

namespace {

struct Result {
  std::string out;
  LoopEnd end;
  std::int64_t lines;
  std::vector<std::string> writes;
};

// Runs the loop over the two inputs into an empty file that takes at most
// `budget` bytes (negative: any number), through an output buffer of
// `out_size` bytes and input buffers of `in_size` (0: the reader's own).
Result run_diff(const std::string& nodediff, const std::string& previous, long budget = -1,
                std::size_t out_size = 8, std::size_t in_size = 0) {
  MemoryDisk disk;
  disk.add("NODEDIFF", nodediff);
  disk.add("PREVIOUS", previous);
  MemoryDisk::Entry& out_entry = disk.add("OUT", "");
  out_entry.write_budget = budget;
  out_entry.log_writes = true;  // every write kept apart
  std::unique_ptr<FileHandle> diff_file = disk.open_existing("NODEDIFF");
  std::unique_ptr<FileHandle> prev_file = disk.open_existing("PREVIOUS");
  std::unique_ptr<FileHandle> out = disk.open_existing("OUT");
  TextReader diff(*diff_file);
  TextReader prev(*prev_file);
  std::vector<char> diff_buffer(in_size), prev_buffer(in_size);
  diff.set_buffer(diff_buffer.data(), in_size);
  prev.set_buffer(prev_buffer.data(), in_size);
  std::vector<char> out_buffer(out_size);
  LineWriter writer(*out, out_buffer.data(), out_size);
  std::string line;
  Result r;
  r.end = run_command_loop(diff, prev, writer, line, &r.lines);
  r.out = out_entry.data;
  r.writes = out_entry.writes;
  return r;
}

// Makes every line end in CR LF (the inputs of the table are written with LF).
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ParseCount, ReadsASignedDecimalBehindTheLetter) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* line;
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {"C2", 2},
      {"A 3", 3},
      {"A+3", 3},
      {"A \t\v\f+7x", 7},
      {"C 0012", 12},
      {"C40000", 40000},
      {"C99999999999", 99999999999},
      {"C99999999999999999999999999", kMax},
      {"A-1", -1},
      {"D-99999999999999999999999999", -kMax},
      {"A", 0},
      {"Ax", 0},
      {"A- 3", 0},
      {"A+-3", 0},
      {"A0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_count(c.line), c.count) << c.line;
}

TEST(CommandLoop, BuildsTheNewList) {
  struct Case {
    const char* name;
    std::string nodediff, previous, out;
  };
  const std::string longline(300, 'x');
  const std::vector<Case> cases = {
      {"copy, delete, add, copy", "first\nC2\nD1\nA1\nZone 2\nC1\n", "L1\nL2\nL3\nL4\n",
       "L1\r\nL2\r\nZone 2\r\nL4\r\n"},
      {"first line only", "first\n", "L1\nL2\n", ""},
      {"empty nodediff", "", "L1\n", ""},
      {"zero and negative counts do nothing", "h\nA0\nC0\nD0\nA-1\nC1\n", "L1\nL2\n", "L1\r\n"},
      {"blank or plus before the count", "h\nA 3\nx\ny\nz\nA+3\nu\nv\nw\n", "",
       "x\r\ny\r\nz\r\nu\r\nv\r\nw\r\n"},
      {"small letters and other lines passed over", "h\na3\nc1\nd1\n;comment\n\nC1\n", "L1\n",
       "L1\r\n"},
      {"added lines are text", "h\nA3\nD5\nC9\nA1\nC1\n", "L1\n", "D5\r\nC9\r\nA1\r\nL1\r\n"},
      {"no readable count means 0", "h\nA\nAx\nC1\n", "L1\n", "L1\r\n"},
      {"lines behind the last command not copied", "h\nC1\n", "L1\nL2\nL3\n", "L1\r\n"},
      {"nodediff ends inside an add", "h\nA5\nx\ny", "", "x\r\ny\r\n"},
      {"previous ends inside a copy", "h\nC5\nA1\nend\n", "L1\nL2\n", "L1\r\nL2\r\nend\r\n"},
      {"delete past the end", "h\nD9\nC1\nA1\nz\n", "L1\n", "z\r\n"},
      {"last line without line feed", "h\nC2\n", "L1\nL2", "L1\r\nL2\r\n"},
      {"empty lines kept", "h\nC3\nA1\n\n", "L1\n\nL3\n", "L1\r\n\r\nL3\r\n\r\n"},
      {"ctrl-z ends the previous list", "h\nC3\n", "L1\nL2\n\x1aL3\n", "L1\r\nL2\r\n"},
      {"ctrl-z ends the nodediff",
       "h\nC1\n\x1a"
       "C1\n",
       "L1\nL2\n", "L1\r\n"},
      {"300-character lines are one line", "h\nC1\nA1\n" + longline + "y\nC1\n",
       longline + "\nL2\n", longline + "\r\n" + longline + "y\r\nL2\r\n"},
      {"tabs and 8-bit bytes kept", "h\nC1\n", "a\tb\xc3\xb1\n", "a\tb\xc3\xb1\r\n"},
  };
  // Output buffers smaller than a line, of a line's size and larger than the
  // list; input buffers that cut lines anywhere and one that holds them whole.
  for (const Case& c : cases) {
    for (std::size_t out_size : {1u, 3u, 8u, 65536u}) {
      for (std::size_t in_size : {0u, 3u, 32767u}) {
        SCOPED_TRACE(std::string(c.name) + " output buffer " + std::to_string(out_size) +
                     " input buffer " + std::to_string(in_size));
        Result lf = run_diff(c.nodediff, c.previous, -1, out_size, in_size);
        EXPECT_EQ(lf.end, LoopEnd::DONE);
        EXPECT_EQ(lf.out, c.out);
        // CR LF inputs give the very same bytes.
        Result cr = run_diff(crlf(c.nodediff), crlf(c.previous), -1, out_size, in_size);
        EXPECT_EQ(cr.end, LoopEnd::DONE);
        EXPECT_EQ(cr.out, c.out);
        // The bytes go in whole buffers: every write but the last fills
        // the buffer (one larger than the buffer goes as it is).
        for (std::size_t i = 0; i + 1 < lf.writes.size(); ++i) {
          EXPECT_GE(lf.writes[i].size(), out_size) << "write " << i;
        }
        if (c.out.size() <= out_size) {
          EXPECT_LE(lf.writes.size(), 1u);
        }
      }
    }
  }
}

TEST(CommandLoop, CountsAreNotSixteenBit) {
  std::string previous;
  for (int i = 0; i < 40001; ++i) previous += "line " + std::to_string(i) + "\r\n";
  Result r = run_diff("h\r\nC40000\r\n", previous);
  EXPECT_EQ(r.end, LoopEnd::DONE);
  EXPECT_EQ(r.lines, 40000);
  EXPECT_EQ(r.out, previous.substr(0, previous.size() - std::string("line 40000\r\n").size()));
  // A count far beyond any list copies what there is.
  Result all = run_diff("h\r\nC99999999999999\r\nA1\r\nend\r\n", previous);
  EXPECT_EQ(all.out, previous + "end\r\n");
}

TEST(CommandLoop, AShortWriteIsNoticedWhereverItFalls) {
  // A file that takes fewer bytes than the list, the shortfall falling in a
  // buffer written in the middle of the list or in the final flush: the
  // loop ends with WRITE_FAILED, and nothing is written after the short write.
  const std::string previous = "L1\nL2\nL3\nL4\nL5\n";  // 20 bytes out with CR LF
  for (std::size_t out_size : {4u, 8u, 64u}) {
    for (long budget : {0L, 3L, 5L, 19L}) {
      SCOPED_TRACE("buffer " + std::to_string(out_size) + " budget " + std::to_string(budget));
      Result r = run_diff("h\nC5\n", previous, budget, out_size);
      EXPECT_EQ(r.end, LoopEnd::WRITE_FAILED);
      ASSERT_FALSE(r.writes.empty());
      std::size_t before_last = 0;
      for (std::size_t i = 0; i + 1 < r.writes.size(); ++i) before_last += r.writes[i].size();
      EXPECT_LE(before_last, static_cast<std::size_t>(budget));
      EXPECT_EQ(r.out, crlf(previous).substr(0, static_cast<std::size_t>(budget)));
    }
  }
  // A list that fits exactly is whole.
  Result fits = run_diff("h\nC5\n", previous, 20, 8);
  EXPECT_EQ(fits.end, LoopEnd::DONE);
  EXPECT_EQ(fits.out, crlf(previous));
}

TEST(CommandLoop, ReadFailuresAreReportedByInput) {
  struct Case {
    const char* failing;  // the input whose reads fail
    LoopEnd end;
  };
  for (const Case& c : {Case{"PREVIOUS", LoopEnd::PREVIOUS_READ_FAILED},
                        Case{"NODEDIFF", LoopEnd::NODEDIFF_READ_FAILED}}) {
    SCOPED_TRACE(c.failing);
    MemoryDisk disk;
    disk.add("NODEDIFF", "h\nC1\n");
    disk.add("PREVIOUS", "L1\n");
    disk.add("OUT", "");
    disk.find(c.failing)->reads_before_failure = 0;
    std::unique_ptr<FileHandle> diff_file = disk.open_existing("NODEDIFF");
    std::unique_ptr<FileHandle> prev_file = disk.open_existing("PREVIOUS");
    std::unique_ptr<FileHandle> out = disk.open_existing("OUT");
    TextReader diff(*diff_file), prev(*prev_file);
    LineWriter writer(*out, nullptr, 0);
    std::string line;
    EXPECT_EQ(run_command_loop(diff, prev, writer, line, nullptr), c.end);
    EXPECT_EQ(disk.bytes("OUT"), "");
  }
}

TEST(CommandLoop, AnyBufferAndAnyShortfallGiveThePrefixOfTheSameList) {
  // Random lists and nodediffs: through any output buffer size the bytes are
  // those of the one-write-for-all run, and a file that takes fewer bytes
  // than the list holds exactly the bytes it took and ends WRITE_FAILED.
  std::mt19937 random(1912);
  const char alphabet[] = {'a', 'b', '\r', '\n', 'C', '\t'};
  for (int trial = 0; trial < 200; ++trial) {
    std::string previous(random() % 400, ' ');
    for (char& c : previous) c = alphabet[random() % sizeof alphabet];
    std::string nodediff = "h\n";
    for (int i = 0; i < 8; ++i) {
      nodediff += "ACD"[random() % 3] + std::to_string(random() % 12) + "\n";
      if (random() % 2) nodediff += std::string(random() % 30, 'x') + "\r\n";
    }
    const Result whole = run_diff(nodediff, previous, -1, 65536, 32767);
    ASSERT_EQ(whole.end, LoopEnd::DONE);
    const long size = static_cast<long>(whole.out.size());
    for (std::size_t out_size : {1u, 2u, 5u, 16u, 100u}) {
      for (long budget : {-1L, 0L, size / 2, size - 1, size}) {
        if (budget > size) continue;
        SCOPED_TRACE("trial " + std::to_string(trial) + " buffer " + std::to_string(out_size) +
                     " budget " + std::to_string(budget));
        const Result r = run_diff(nodediff, previous, budget, out_size, 1 + random() % 64);
        const bool short_file = budget >= 0 && budget < size;
        EXPECT_EQ(r.end, short_file ? LoopEnd::WRITE_FAILED : LoopEnd::DONE);
        EXPECT_EQ(r.out,
                  short_file ? whole.out.substr(0, static_cast<std::size_t>(budget)) : whole.out);
      }
    }
  }
}

}  // namespace

}  // namespace zelt
