#include "text/path_parts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zelt {

namespace {

TEST(PathParts, DirectoryIsThroughTheLastSeparatorElseTheDrive) {
  struct Case {
    std::string_view path;
    std::string_view directory;
    std::string_view name;
  };
  const Case cases[] = {
      {"C:\\NL\\NODEDIFF.352", "C:\\NL\\", "NODEDIFF.352"},
      {"/fido/in/NODEDIFF.Z52", "/fido/in/", "NODEDIFF.Z52"},
      {"in\\sub/NODELIST.345", "in\\sub/", "NODELIST.345"},  // both separators count
      {"C:NODEDIFF.*", "C:", "NODEDIFF.*"},
      {"NODEDIFF.352", "", "NODEDIFF.352"},
      {"", "", ""},
      {"C:", "C:", ""},
      {"/", "/", ""},
      // A colon elsewhere than second is part of the name, not a drive.
      {"ab:NODEDIFF.352", "", "ab:NODEDIFF.352"},
      {"dir/a:NODELIST.345", "dir/", "a:NODELIST.345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path.substr(0, directory_length(c.path)), c.directory) << c.path;
    EXPECT_EQ(name_part(c.path), c.name) << c.path;
  }
  // The drive alone is not a separator: the directory of the rest starts
  // after it.
  EXPECT_EQ(drive_length("C:\\NL\\X"), 2u);
  EXPECT_EQ(after_last_separator("C:NODEDIFF.352"), 0u);
}

TEST(PathParts, KeysDropTheDriveAndFoldSeparatorsAndLetters) {
  EXPECT_EQ(path_key("c:/fido\\in/NodeDiff.352"), "\\FIDO\\IN\\NODEDIFF.352");
  EXPECT_EQ(path_key("C:NODEDIFF.*"), "NODEDIFF.*");
  EXPECT_EQ(path_key("ab:x"), "AB:X");  // no drive: the colon is not second
  EXPECT_EQ(path_key("caf\xc3\xa9"), "CAF\xc3\xa9");
  EXPECT_EQ(path_key(""), "");
}

TEST(PathParts, NamesSplitAtTheirLastDot) {
  struct Case {
    std::string_view name;
    std::string_view stem;
    std::string_view extension;
    bool has_dot;
  };
  const Case cases[] = {
      {"NODEDIFF.352", "NODEDIFF", "352", true}, {"A.B.130", "A.B", "130", true},
      {"NODEDIFF.", "NODEDIFF", "", true},       {".hidden", "", "hidden", true},
      {"NODEDIFF", "NODEDIFF", "", false},       {"", "", "", false},
  };
  for (const Case& c : cases) {
    const DotSplit parts = split_at_last_dot(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
    EXPECT_EQ(parts.has_dot, c.has_dot) << c.name;
  }
}

}  // namespace

}  // namespace zelt
