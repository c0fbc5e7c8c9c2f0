#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_disk.h"

namespace zelt {

namespace {

using End = CommandLineEnd;

struct Fixture {
  MemoryDisk disk;  // only its free space is read
  CommandLine line;

  // Parses `args`; returns how the reading ended.
  End parse(const std::vector<std::string>& args) {
    line = parse_command_line(args, disk);
    return line.end;
  }
};

TEST(CommandLine, NoArgumentsGivesOnePassWithNothingSet) {
  Fixture f;
  EXPECT_EQ(f.parse({}), End::READ_ALL);
  EXPECT_EQ(f.line.slots.pass_count, 1);
  const RunOptions& o = f.line.options;
  EXPECT_EQ(o.erase_old + o.verify_crc + o.quick_crc + o.call_fdnc + o.call_imnc + o.silent +
                o.ctrl_z + o.mono,
            0);
  for (int i = 0; i < kSlotCount; ++i) {
    EXPECT_TRUE(field_not_given(f.line.slots.input_nodelist[i]));
    EXPECT_TRUE(field_not_given(f.line.slots.input_nodediff[i]));
    EXPECT_TRUE(field_not_given(f.line.slots.output_nodelist[i]));
  }
}

TEST(CommandLine, FlagSwitchesMatchWholeAndCaseBlind) {
  struct Case {
    std::string arg;
    std::uint8_t RunOptions::*flag;  // nullptr: the argument sets nothing
  };
  const std::vector<Case> cases = {
      {"/K", &RunOptions::erase_old},
      {"/k", &RunOptions::erase_old},
      {"/C", &RunOptions::verify_crc},
      {"/c", &RunOptions::verify_crc},
      {"/Q", &RunOptions::quick_crc},
      {"/F", &RunOptions::call_fdnc},
      {"/T", &RunOptions::call_imnc},
      {"/S", &RunOptions::silent},
      {"/Z", &RunOptions::ctrl_z},
      {"/z", &RunOptions::ctrl_z},
      {"/M", &RunOptions::mono},
      {"/E", &RunOptions::report_skips},
      {"/e", &RunOptions::report_skips},
      {"/E5", nullptr},
      {"/R", &RunOptions::report_changes},
      {"/r", &RunOptions::report_changes},
      {"/R1", nullptr},
      {"/RX", nullptr},
      {"/RJJ", nullptr},
      {"/JR", nullptr},
      {"/K2", nullptr},
      {"/KK", nullptr},
      {"K", nullptr},
      {"-K", nullptr},
      {"/", nullptr},
      {"", nullptr},
      {"/help", nullptr},
      {"HELPME", nullptr},
      {"--foo", nullptr},
      {"--helpme", nullptr},
      {"-help", nullptr},
      {"--versions", nullptr},
      {"-v", nullptr},
      {"-hh", nullptr},
      {"\xe4/K", nullptr},
  };
  const std::vector<std::uint8_t RunOptions::*> all = {
      &RunOptions::erase_old,      &RunOptions::verify_crc, &RunOptions::quick_crc,
      &RunOptions::call_fdnc,      &RunOptions::call_imnc,  &RunOptions::silent,
      &RunOptions::ctrl_z,         &RunOptions::mono,       &RunOptions::report_skips,
      &RunOptions::report_changes, &RunOptions::report_json};
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.parse({c.arg}), End::READ_ALL) << c.arg;
    for (auto flag : all) {
      EXPECT_EQ(f.line.options.*flag, flag == c.flag ? 1 : 0) << c.arg;
    }
    EXPECT_EQ(f.line.slots.pass_count, 1) << c.arg;
  }
}

// /RJ is /R in the form of JSON lines: it sets both flags, in either case.
TEST(CommandLine, ReportAsJsonSetsBothFlags) {
  for (const char* arg : {"/RJ", "/rj", "/Rj"}) {
    Fixture f;
    EXPECT_EQ(f.parse({arg}), End::READ_ALL) << arg;
    EXPECT_EQ(f.line.options.report_changes, 1) << arg;
    EXPECT_EQ(f.line.options.report_json, 1) << arg;
    EXPECT_EQ(f.line.options.erase_old + f.line.options.report_skips, 0) << arg;
  }
}

// --check takes every argument after it: its two options anywhere, "--"
// before names that look like options, every other argument a file.
TEST(CommandLine, CheckTakesTheArgumentsAfterIt) {
  Fixture f;
  EXPECT_EQ(f.parse({"/C", "--check", "A.352", "--json", "/K", "--quiet", "--", "--json", "B"}),
            End::CHECK_LISTS);
  EXPECT_TRUE(f.line.check.json);
  EXPECT_TRUE(f.line.check.quiet);
  const std::vector<std::string> files = {"A.352", "/K", "--json", "B"};
  EXPECT_EQ(f.line.check.files, files);
  // What came before it was read as ever; nothing after it is a switch.
  EXPECT_EQ(f.line.options.verify_crc, 1);
  EXPECT_EQ(f.line.options.erase_old, 0);

  Fixture plain;
  EXPECT_EQ(plain.parse({"--check", "--help", "NODELIST.352"}), End::CHECK_LISTS);
  EXPECT_FALSE(plain.line.check.json);
  EXPECT_FALSE(plain.line.check.quiet);
  EXPECT_EQ(plain.line.check.files, (std::vector<std::string>{"--help", "NODELIST.352"}));

  Fixture none;
  EXPECT_EQ(none.parse({"--check"}), End::CHECK_LISTS);
  EXPECT_TRUE(none.line.check.files.empty());

  // A help word before it wins, as it stops the reading.
  Fixture help;
  EXPECT_EQ(help.parse({"--help", "--check", "A"}), End::SHOW_HELP);
  EXPECT_TRUE(help.line.check.files.empty());
}

TEST(CommandLine, SlotSwitches) {
  struct Case {
    std::vector<std::string> args;
    int slot;  // 1-based slot expected to hold `path` in the letter's array
    char letter;
    std::string path;
    int pass_count;
  };
  const std::vector<Case> cases = {
      {{"/I2C:\\NL\\NODELIST"}, 2, 'I', "C:\\NL\\NODELIST", 2},
      {{"/O0NEW"}, 1, 'O', "NEW", 1},
      {{"/O11NEW"}, 1, 'O', "NEW", 1},
      {{"/O-3NEW"}, 1, 'O', "NEW", 1},
      {{"/o3NEW"}, 3, 'O', "NEW", 3},
      {{"/O+3NEW"}, 3, 'O', "NEW", 3},
      {{"/n2X"}, 2, 'N', "X", 2},
      {{"/I5A", "/I2B"}, 2, 'I', "B", 5},
      {{"/I1A", "/I1B"}, 1, 'I', "B", 1},
      {{"/O10Z"}, 10, 'O', "Z", 10},
      {{"/O99999999999999999999999X"}, 1, 'O', "X", 1},
      // Without a number the path starts right after the prefix, in slot 1.
      {{"/OC:\\X"}, 1, 'O', "C:\\X", 1},
      {{"/O-X"}, 1, 'O', "-X", 1},
      // Without a path the field keeps what it held.
      {{"/O3NEW", "/O3"}, 3, 'O', "NEW", 3},
      {{"/O4"}, 4, 'O', "~", 4},
      {{"/O"}, 1, 'O', "~", 1},
      // A path may itself begin with the not-given marker.
      {{"/I1~X"}, 1, 'I', "~X", 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.parse(c.args), End::READ_ALL);
    PassSlotTable& s = f.line.slots;
    auto& fields = c.letter == 'I'   ? s.input_nodelist
                   : c.letter == 'N' ? s.input_nodediff
                                     : s.output_nodelist;
    EXPECT_EQ(fields[c.slot - 1], c.path) << c.args.back();
    EXPECT_EQ(s.pass_count, c.pass_count) << c.args.back();
    // A single switch changes no other field of any array.
    if (c.args.size() > 1) continue;
    for (auto* arr : {&s.input_nodelist, &s.input_nodediff, &s.output_nodelist}) {
      for (int i = 0; i < kSlotCount; ++i) {
        if (arr == &fields && i == c.slot - 1) continue;
        EXPECT_EQ((*arr)[i], "~") << c.args.back() << " slot " << i + 1;
      }
    }
  }
}

TEST(CommandLine, OverlongSlotPathIsKeptWholeForThePassToRefuse) {
  Fixture f;
  std::string path(200, 'p');
  f.parse({"/N2" + path, "/O3" + std::string(79, 'q')});
  EXPECT_EQ(f.line.slots.input_nodediff[1], path);
  EXPECT_EQ(f.line.slots.output_nodelist[2], std::string(79, 'q'));
  EXPECT_EQ(f.line.slots.input_nodediff[2], "~");
  EXPECT_EQ(f.line.slots.input_nodelist[1], "~");
}

TEST(CommandLine, FreeSpaceTest) {
  struct Case {
    std::string arg;
    std::uint64_t free_bytes;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"/D500", 500u * 1024, true},      // exactly K KB free is not enough
      {"/D500", 501u * 1024 - 1, true},  // the remainder is dropped
      {"/D500", 501u * 1024, false},     // one more KB is
      {"/d500", 500u * 1024, true},
      {"/D0", 1023, true},
      {"/D0", 1024, false},
      {"/D", 1023, true},  // no number: more than 0 KB
      {"/D", 1024, false},
      {"/D-1", 0, false},                   // negative always goes on
      {"/D100000", 70000ull * 1024, true},  // no 16-bit wrap to a negative K
      {"/D100000", 100001ull * 1024, false},
      {"/D40000", 40000ull * 1024, true},
      {"/D8000000000", 1ull << 42, true},  // 4 TB free < 8e9 KB
      {"/Dx", 0, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.disk.free = c.free_bytes;
    EXPECT_EQ(f.parse({c.arg}), c.ends ? End::NO_DISK_SPACE : End::READ_ALL)
        << c.arg << " free " << c.free_bytes;
  }
}

TEST(CommandLine, HelpWordsAndTheirOrderAgainstOtherSwitches) {
  for (const char* word : {"/?", "-?", "?", "HELP", "help", "Help", "--help", "-h", "--HELP"}) {
    Fixture f;
    EXPECT_EQ(f.parse({word}), End::SHOW_HELP) << word;
  }
  {
    Fixture f;  // the first of --version and a help word decides
    EXPECT_EQ(f.parse({"--version", "HELP"}), End::SHOW_VERSION);
    Fixture g;
    EXPECT_EQ(g.parse({"-h", "--version"}), End::SHOW_HELP);
  }
  {
    Fixture f;  // --version stops reading: a /D after it is never tested
    f.disk.free = 0;
    EXPECT_EQ(f.parse({"/K", "--version", "/D999"}), End::SHOW_VERSION);
    EXPECT_EQ(f.line.options.erase_old, 1);
  }
  {
    Fixture f;  // unknown words do not stop reading
    EXPECT_EQ(f.parse({"--foo", "/C", "-x"}), End::READ_ALL);
    EXPECT_EQ(f.line.options.verify_crc, 1);
  }
  {
    Fixture f;  // /D ahead of the help word ends the run first
    f.disk.free = 999 * 1024;
    EXPECT_EQ(f.parse({"/D999", "/?"}), End::NO_DISK_SPACE);
  }
  {
    Fixture f;  // help ahead of /D never tests the space
    f.disk.free = 0;
    EXPECT_EQ(f.parse({"/?", "/D999"}), End::SHOW_HELP);
  }
  {
    Fixture f;  // /M counts for the help screen only when it comes first
    f.parse({"/M", "?", "/K"});
    EXPECT_EQ(f.line.options.mono, 1);
    EXPECT_EQ(f.line.options.erase_old, 0);
  }
  {
    Fixture f;
    f.parse({"?", "/M"});
    EXPECT_EQ(f.line.options.mono, 0);
  }
}

TEST(CommandLine, SeparateWordsAfterASlotPrefixAreIgnored) {
  Fixture f;
  EXPECT_EQ(f.parse({"/O", "2", "X"}), End::READ_ALL);
  EXPECT_EQ(f.line.slots.pass_count, 1);
  EXPECT_EQ(f.line.slots.output_nodelist[0], "~");
  EXPECT_EQ(f.line.slots.output_nodelist[1], "~");
}

}  // namespace

}  // namespace zelt
