#include "archive/select_member.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelt {

namespace {

ArchiveMember file(const std::string& name, std::uint64_t size = 100) {
  ArchiveMember m;
  m.name = name;
  m.size = size;
  return m;
}

ArchiveMember directory(const std::string& name) {
  ArchiveMember m = file(name, 0);
  m.regular = false;
  return m;
}

ArchiveListing listing_of(std::vector<ArchiveMember> members) {
  ArchiveListing l;
  l.format = ArchiveFormat::ZIP;
  for (std::size_t i = 0; i < members.size(); ++i) members[i].index = i;
  l.members.assign(members.begin(), members.end());
  return l;
}

struct Case {
  const char* what;
  std::vector<ArchiveMember> members;
  const char* base;
  const char* extension;
  ArchiveErrorCode code;
  const char* chosen;  // the chosen member's stored name when code is NONE
  int day;
};

TEST(SelectNodediffMember, Cases) {
  ArchiveMember unknown_size = file("NODEDIFF.352");
  unknown_size.size_known = false;
  unknown_size.size = 0;
  ArchiveMember link = file("NODEDIFF.352");
  link.regular = false;
  const Case cases[] = {
      {"one fitting member",
       {file("NODEDIFF.352")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.352",
       352},
      {"the day a hundred days off",
       {file("NODEDIFF.052")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.052",
       52},
      {"the wrong day",
       {file("NODEDIFF.353")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"no member at all", {}, "NODEDIFF", "Z52", ArchiveErrorCode::NO_MEMBER, nullptr, -1},
      {"two fitting members",
       {file("NODEDIFF.352"), file("NODEDIFF.052")},
       "NODEDIFF",
       "A52",
       ArchiveErrorCode::SEVERAL_MEMBERS,
       nullptr,
       -1},
      {"the same name twice",
       {file("NODEDIFF.352"), file("sub/nodediff.352")},
       "NODEDIFF",
       "A52",
       ArchiveErrorCode::SEVERAL_MEMBERS,
       nullptr,
       -1},
      {"one fitting among others",
       {file("README.TXT"), file("NODELIST.352"), file("NODEDIFF.353"), file("NODEDIFF.352"),
        file("NODEDIFF"), file("NODEDIFF.3520")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.352",
       352},
      {"case in the member",
       {file("NodeDiff.352")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NodeDiff.352",
       352},
      {"case in the base",
       {file("NODEDIFF.352")},
       "nodediff",
       "z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.352",
       352},
      {"a path inside the archive",
       {file("fidonet/nodelist/NODEDIFF.352")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "fidonet/nodelist/NODEDIFF.352",
       352},
      {"a DOS path inside the archive",
       {file("NET\\NODEDIFF.352")},
       "NODEDIFF",
       "L52",
       ArchiveErrorCode::NONE,
       "NET\\NODEDIFF.352",
       352},
      {"the path is no part of the name",
       {file("NODEDIFF/352")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"a directory of that name aside",
       {directory("NODEDIFF.352/"), file("NODEDIFF.052")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.052",
       52},
      {"a link of that name aside",
       {link},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"an empty member aside",
       {file("NODEDIFF.352", 0), file("NODEDIFF.052")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.052",
       52},
      {"only an empty member",
       {file("NODEDIFF.352", 0)},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"a size not given counts",
       {unknown_size},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NONE,
       "NODEDIFF.352",
       352},
      {"a letter in the day",
       {file("NODEDIFF.X52")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"another base name",
       {file("NODEDIFX.352"), file("NODEDIF.352"), file("XNODEDIFF.352")},
       "NODEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"a base given with its dot",
       {file("FSXNET.352")},
       "FSXNET.",
       "Z52",
       ArchiveErrorCode::NONE,
       "FSXNET.352",
       352},
      {"case-blind in a-z only",
       {file("N\xC3\x96"
             "DEDIFF.352")},
       "N\xC3\xB6"
       "DEDIFF",
       "Z52",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"an extension without two digits",
       {file("NODEDIFF.352")},
       "NODEDIFF",
       "ZIP",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
      {"an extension too short",
       {file("NODEDIFF.352")},
       "NODEDIFF",
       "2",
       ArchiveErrorCode::NO_MEMBER,
       nullptr,
       -1},
  };
  for (const Case& c : cases) {
    NodediffMember chosen = select_nodediff_member(listing_of(c.members), c.base, c.extension);
    EXPECT_EQ(chosen.error.code, c.code) << c.what << ": " << chosen.error.message;
    if (c.code == ArchiveErrorCode::NONE) {
      EXPECT_EQ(chosen.member.name, c.chosen) << c.what;
      EXPECT_EQ(chosen.day, c.day) << c.what;
    } else {
      EXPECT_FALSE(chosen.error.message.empty()) << c.what;
      EXPECT_EQ(chosen.day, -1) << c.what;
    }
  }
}

TEST(SelectNodediffMember, ChosenMemberKeepsItsIndex) {
  const ArchiveListing l =
      listing_of({file("README.TXT"), directory("NET/"), file("NET/NODEDIFF.052")});
  NodediffMember chosen = select_nodediff_member(l, "NODEDIFF", "Z52");
  ASSERT_TRUE(chosen.error.ok());
  EXPECT_EQ(chosen.member.index, 2u);
}

}  // namespace

}  // namespace zelt
