#include "check/list_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zelt {

namespace {

TEST(ListRules, ServerAddresses) {
  struct Case {
    const char* text;
    bool good;
  };
  for (const Case& c : {
           Case{"bbs.example.org", true},
           Case{"bbs.example.org.", true},  // the absolute form
           Case{"a-b.c9.example", true},
           Case{"10.0.0.1", true},
           Case{"255.255.255.255", true},
           Case{"[2001:db8::1]", true},
           Case{"[::1]", true},
           Case{"[::]", true},
           Case{"[2001:db8:0:0:0:0:0:1]", true},
           Case{"[::ffff:192.0.2.1]", true},
           Case{"", false},
           Case{"localhost", false},  // one label is no FQDN
           Case{"bbs..example.org", false},
           Case{".example.org", false},
           Case{"example.org..", false},
           Case{"-bbs.example.org", false},
           Case{"bbs-.example.org", false},
           Case{"my_bbs.example.org", false},
           Case{"256.1.1.1", false},
           Case{"1.2.3", false},  // all numeric, not four octets
           Case{"1.2.3.4.5", false},
           Case{"01.2.3.4", false},
           Case{"[2001:db8::1", false},
           Case{"2001:db8::1", false},  // IPv6 without its brackets
           Case{"[2001:db8:::1]", false},
           Case{"[1:2:3:4:5:6:7:8:9]", false},
           Case{"[1::2::3]", false},
           Case{"[12345::1]", false},
           Case{"[g::1]", false},
           Case{"[]", false},
       }) {
    EXPECT_EQ(server_address(c.text), c.good) << c.text;
  }
  EXPECT_TRUE(server_address(std::string(63, 'a') + ".example"));
  EXPECT_FALSE(server_address(std::string(64, 'a') + ".example"));
}

TEST(ListRules, PortsAndNumbers) {
  EXPECT_TRUE(port_number("1"));
  EXPECT_TRUE(port_number("65535"));
  EXPECT_FALSE(port_number("0"));
  EXPECT_FALSE(port_number("65536"));
  EXPECT_FALSE(port_number("074554"));
  EXPECT_FALSE(port_number(""));
  EXPECT_FALSE(port_number("24a"));
  EXPECT_EQ(entry_number("1"), 1);
  EXPECT_EQ(entry_number("32767"), 32767);
  EXPECT_EQ(entry_number("007"), 7);
  EXPECT_EQ(entry_number("0"), std::nullopt);
  EXPECT_EQ(entry_number("32768"), std::nullopt);
  EXPECT_EQ(entry_number("99999999999"), std::nullopt);
  EXPECT_EQ(entry_number(""), std::nullopt);
  EXPECT_EQ(entry_number("-1"), std::nullopt);
  EXPECT_EQ(entry_number("1a"), std::nullopt);
}

TEST(ListRules, PhonesAndSpeeds) {
  for (const char* good : {"1-800-555-0100", "49-30-1234", "1-2", "000-1-2-3-4"}) {
    EXPECT_TRUE(listed_phone(good)) << good;
  }
  for (const char* bad : {"", "12", "15555550100", "-Unpublished-", "Unpublished", "1--2", "-1-2",
                          "1-2-", "1-2 3", "+1-800-555", "1-2345678901234567890123456789"}) {
    EXPECT_FALSE(listed_phone(bad)) << bad;
  }
  EXPECT_TRUE(listed_phone("1-234567890123456789012345678"));  // 29 characters
  EXPECT_TRUE(unpublished_phone("-Unpublished-"));
  EXPECT_TRUE(unpublished_phone("-UNPUBLISHED-"));
  EXPECT_FALSE(unpublished_phone("Unpublished"));
  for (const char* common : {"300", "1200", "2400", "9600", "14400", "33600", "115200"}) {
    EXPECT_TRUE(common_speed(common)) << common;
  }
  for (const char* uncommon : {"", "0", "0300", "2401", "9600bps", "1000000"}) {
    EXPECT_FALSE(common_speed(uncommon)) << uncommon;
  }
}

TEST(ListRules, KeywordsAndSysops) {
  EXPECT_EQ(keyword_of(""), Keyword::NODE);
  EXPECT_EQ(keyword_of("Zone"), Keyword::ZONE);
  EXPECT_EQ(keyword_of("HOST"), Keyword::HOST);
  EXPECT_EQ(keyword_of("pvt"), Keyword::PVT);
  EXPECT_EQ(keyword_of("Point"), std::nullopt);
  EXPECT_EQ(keyword_of("Hubs"), std::nullopt);
  // Every keyword's name reads back as that keyword; "node" is none.
  for (Keyword k : {Keyword::ZONE, Keyword::REGION, Keyword::HOST, Keyword::HUB, Keyword::PVT,
                    Keyword::HOLD, Keyword::DOWN}) {
    EXPECT_EQ(keyword_of(keyword_name(k)), k) << keyword_name(k);
  }
  EXPECT_STREQ(keyword_name(Keyword::NODE), "node");
  EXPECT_EQ(keyword_of(keyword_name(Keyword::NODE)), std::nullopt);
  EXPECT_EQ(sysop_problem("Pat_Plain"), std::nullopt);
  EXPECT_EQ(sysop_problem(std::string(36, 'x')), std::nullopt);
  EXPECT_EQ(sysop_problem(std::string(37, 'x')), "sysop name of 37 characters, over 36");
  EXPECT_EQ(sysop_problem(""), "sysop name empty");
}

TEST(ListRules, Flags) {
  struct Case {
    const char* flag;
    std::optional<ProblemCode> found;
  };
  const std::optional<ProblemCode> none;
  for (const Case& c : {
           Case{"CM", none},
           Case{"V32b", none},  // names compare case-blind
           Case{"XA", none},
           Case{"#00", none},
           Case{"!23", none},
           Case{"#24", ProblemCode::HOUR},
           Case{"#2", ProblemCode::HOUR},
           Case{"!ab", ProblemCode::HOUR},
           Case{"TAX", none},
           Case{"Tsj", none},
           Case{"TYZ", ProblemCode::FLAG},  // Y and Z are no hours
           Case{"GUUCP", none},
           Case{"INA:bbs.example.org", none},
           Case{"INA:10.0.0.1", none},
           Case{"INA:[2001:db8::1]", none},
           Case{"INA", ProblemCode::INET},
           Case{"INA:", ProblemCode::INET},
           Case{"INA:bbs.example.org:24554", ProblemCode::INET},
           Case{"INA:bad_name.example", ProblemCode::INET},
           Case{"IBN", none},
           Case{"IBN:24554", none},
           Case{"IBN:bbs.example.org", none},
           Case{"IBN:bbs.example.org:24554", none},
           Case{"IBN:[2001:db8::1]:24554", none},
           Case{"ITN:[::1]", none},
           Case{"IFC:60179", none},
           Case{"IBN:74554", ProblemCode::INET},
           Case{"IBN:0", ProblemCode::INET},
           Case{"IBN:", ProblemCode::INET},
           Case{"ITN:bbs.example.org:", ProblemCode::INET},
           Case{"IBN:[2001:db8::1]24554", ProblemCode::INET},
           Case{"IBN:[2001:db8::1", ProblemCode::INET},
           Case{"IBN:2001:db8::1", ProblemCode::INET},
           Case{"IVM:host_name.example:3141", ProblemCode::INET},
           Case{"IEM:sysop@example.org", none},
           Case{"PING", none},
           Case{"ZEC", none},
           Case{"TRACE", ProblemCode::FLAG},
           Case{"V34+", ProblemCode::FLAG},
           Case{"XACM", ProblemCode::FLAG},
           Case{"OBN:abcdef.onion", ProblemCode::FLAG},
       }) {
    const std::optional<FlagFinding> found = check_flag(c.flag);
    ASSERT_EQ(found.has_value(), c.found.has_value())
        << c.flag << (found ? ": " + found->text : "");
    if (found) {
      EXPECT_EQ(found->code, *c.found) << c.flag;
    }
  }
  EXPECT_EQ(problem_class(ProblemCode::FLAG).severity, Severity::NOTE);
  EXPECT_EQ(check_user_flag(std::string(32, 'x')), std::nullopt);
  ASSERT_TRUE(check_user_flag(std::string(33, 'x')));
  EXPECT_EQ(check_user_flag(std::string(33, 'x'))->code, ProblemCode::USER_FLAG);
  EXPECT_TRUE(user_flags_begin("U"));
  EXPECT_FALSE(user_flags_begin("UMY"));
}

TEST(ListRules, ValuesInTextsAreAsciiOnly) {
  EXPECT_EQ(shown_value("V34+"), "V34+");
  EXPECT_EQ(shown_value("Espa\xc3\xb1ol\t\x7f"), "Espa\\xc3\\xb1ol\\x09\\x7f");
}

}  // namespace

}  // namespace zelt
