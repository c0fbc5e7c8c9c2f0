#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelt {

namespace {

struct MatchCase {
  std::string pattern;
  std::string name;
  bool matches;
};

TEST(DosNames, MatchesWildCardsPartByPart) {
  const std::vector<MatchCase> cases = {
      // The default nodediff pattern.
      {"NODEDIFF.*", "NODEDIFF", true},
      {"NODEDIFF.*", "nodediff.130", true},
      {"NODEDIFF.*", "NODEDIFF.TXT", true},
      {"NODEDIFF.*", "NODEDIFF.12", true},
      {"NODEDIFF.*", "NODEDIFF.1234", true},
      {"NODEDIFF.*", "NODEDIFFX.130", false},
      {"NODEDIFF.*", "NODEDIF.130", false},
      {"NODEDIFF.*", "XNODEDIFF.130", false},
      // '?' is one character, or nothing once the name's part has ended.
      {"a?c", "abc", true},
      {"a?c", "ABC", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"a?c", "a.c", false},
      {"ab?", "ab", true},
      {"NODEDIFF.???", "NODEDIFF.12", true},
      {"NODEDIFF.???", "NODEDIFF", true},
      {"NODEDIFF.???", "NODEDIFF.1234", false},
      {"NODE????.130", "NODEDIFF.130", true},
      {"NODE????.130", "NODEDIFFS.130", false},
      // '*' takes the rest of its part; what follows it there is ignored.
      {"*.*", "NODELIST.130", true},
      {"*.*", "NOEXT", true},
      {"*.*", "a.b.c", true},
      {"*", "NOEXT", true},
      {"*", "NODELIST.130", false},
      {"*.130", "nodediff.130", true},
      {"*.130", "nodediff.131", false},
      {"N*X.130", "NODEDIFF.130", true},
      {"NODEDIFF.1*9", "NODEDIFF.130", true},
      // Several dots: only the last one separates the extension.
      {"*.gz", "nodelist.tar.gz", true},
      {"nodelist.*", "nodelist.tar.gz", false},
      {"NODELIST.TAR.*", "nodelist.tar.gz", true},
      {"NODELIST.TAR.??", "nodelist.tar.gz", true},
      // No wild cards: the whole name, case-blind.
      {"NODEDIFF.130", "nodediff.130", true},
      {"NODEDIFF.130", "NODEDIFF.131", false},
      {"NODEDIFF", "NODEDIFF", true},
      {"NODEDIFF", "NODEDIFF.130", false},
      {"NODEDIFF.", "NODEDIFF", true},
      // Only a-z fold: bytes 0x20 apart that are not letters stay different.
      {"A[", "a{", false},
      {"\xc3\xa9", "\xc3\x89", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

}  // namespace

}  // namespace zelt
