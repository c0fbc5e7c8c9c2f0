#include "update/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelt {

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(RebuildPath, KeepsFittingPathsAndCutsLongParts) {
  const std::vector<TextCase> cases = {
      {"C:\\NL\\NODELIST.", "C:\\NL\\NODELIST."},
      {"C:\\NL\\NODELIST.123", "C:\\NL\\NODELIST.123"},
      {"C:\\NL\\NEWNODELIST.", "C:\\NL\\NEWNODEL."},
      {"NODELIST.ABCD", "NODELIST.ABC"},
      {"   NODELIST.123", "NODELIST.123"},
      {"C:NODELIST.X", "C:NODELIST.X"},
      {"/home/fido/nl/nodelist.", "/home/fido/nl/nodelist."},
      {"C:\\NL.DIR\\NODELIST", "C:\\NL.DIR\\NODELIST"},
      {"a.b/c", "a.b/c"},
      // A directory cut to 65 characters no longer ends in a separator and
      // gets a backslash.
      {"/" + std::string(70, 'd') + "/n.1", "/" + std::string(64, 'd') + "\\n.1"},
      // Of a long text only the first 80 characters are considered.
      {std::string(76, 'x') + "/nl.1234567", std::string(65, 'x') + "\\nl."},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    std::string path = c.in;
    rebuild_path(path);
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(ResolveFields, NodelistFieldsBecomePrefixes) {
  const std::vector<TextCase> cases = {
      {"~", "NODELIST."},
      {"C:\\NL\\NODELIST", "C:\\NL\\NODELIST."},
      {"C:\\NL\\NODELIST.", "C:\\NL\\NODELIST."},
      {"C:\\NL.DIR\\NODELIST", "C:\\NL.DIR\\NODELIST"},
      {"C:\\NL\\NEWNODELIST.", "C:\\NL\\NEWNODEL."},
      {"/var/fido/nodelist", "/var/fido/nodelist."},
  };
  for (const TextCase& c : cases) EXPECT_EQ(resolve_nodelist_field(c.in), c.out) << c.in;
}

TEST(ResolveFields, NodediffFieldGivesPatternAndBase) {
  struct Case {
    std::string field;
    std::string pattern;
    bool from_entry;
    std::string base;
  };
  const std::vector<Case> cases = {
      {"~", "NODEDIFF.*", false, "NODEDIFF."},
      {"C:\\NL\\NODEDIFF", "C:\\NL\\NODEDIFF.*", false, "C:\\NL\\NODEDIFF."},
      {"nl/nodediff", "nl/nodediff.*", false, "nl/nodediff."},
      {"C:\\NL\\NODEDIFF.1??", "C:\\NL\\NODEDIFF.1??", true, ""},
      {"C:\\NL\\NEWNODEDIFF.*", "C:\\NL\\NEWNODED.*", true, ""},
  };
  for (const Case& c : cases) {
    NodediffField f = resolve_nodediff_field(c.field);
    EXPECT_EQ(f.pattern, c.pattern) << c.field;
    EXPECT_EQ(f.base_from_entry, c.from_entry) << c.field;
    EXPECT_EQ(f.base, c.base) << c.field;
  }
}

TEST(DayNumbers, OnlyExactlyThreeDigitsAreADayNumber) {
  struct Case {
    const char* name;
    int day;  // -1: not valid
  };
  const std::vector<Case> cases = {
      {"NODEDIFF.130", 130}, {"NODEDIFF.007", 7},   {"NODEDIFF.000", 0},   {"nodediff.999", 999},
      {"A.B.130", 130},      {"NODEDIFF.12", -1},   {"NODEDIFF.1300", -1}, {"NODEDIFF", -1},
      {"NODEDIFF.", -1},     {"NODEDIFF.TXT", -1},  {"NODEDIFF.1a3", -1},  {"NODEDIFF.13 ", -1},
      {"NODEDIFF.-12", -1},  {"NODEDIFF.130.", -1},
  };
  for (const Case& c : cases) {
    std::optional<int> day = day_from_entry(c.name);
    EXPECT_EQ(day.value_or(-1), c.day) << c.name;
  }
}

TEST(DayNumbers, TextHasThreeDigits) {
  EXPECT_EQ(day_text(0), "000");
  EXPECT_EQ(day_text(7), "007");
  EXPECT_EQ(day_text(45), "045");
  EXPECT_EQ(day_text(130), "130");
  EXPECT_EQ(day_text(999), "999");
}

}  // namespace

}  // namespace zelt
