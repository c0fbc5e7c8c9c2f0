#include "check/check_files.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory_resource>
#include <sstream>
#include <string>
#include <vector>

#include "testing/failing_allocator.h"
#include "testing/memory_disk.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"
#include "update/libarchive_loader.h"

namespace zelt {

namespace {

[[maybe_unused]] const bool kSystemLibarchive = (use_system_libarchive(), true);

// A buffer for the check's standard output or error; `fail_with` makes
// every write fail with that error number.
class BufferOutput : public TextOutput {
 public:
  int write(const char* bytes, std::size_t n) override {
    if (fail_with != 0) return fail_with;
    text.append(bytes, n);
    return 0;
  }
  std::string text;
  int fail_with = 0;
};

// The lines of a good list, numbered from 1 (the header's day 352, its
// check value filled in by list_bytes).  Every rule holds: the keywords in
// the order of the hierarchy, listed phones with common speeds, unlisted
// ones at 300, Internet flags with address, port and both, #nn and !nn,
// Tyz, the U flag once.
std::vector<std::string> good_lines() {
  return {
      ";A Test Nodelist for Friday, December 18, 2026 -- Day number 352 : 00000",
      ";S A small list for the checker's tests",
      "Zone,2,Zone_Two,Somewhere,Zed_Coord,-Unpublished-,300,CM,INA:z2.example.org,IBN",
      "Region,24,Region_24,Germany,Rae_Coord,49-30-1234,9600,CM,XA",
      "Host,2401,Net_Berlin,Berlin,Hal_Host,49-30-2345,33600,CM,V34,IBN:bbs.example.de:24555",
      "Hub,100,Hub_North,Berlin,Hub_Op,49-30-3456,9600,CM,#02,!23,U,ENC",
      ",1,Plain_BBS,Berlin,Pat_Plain,49-30-4567,2400,XA,TAX,INA:[2001:db8::1],ITN:23",
      "Pvt,2,Private_BBS,Berlin,Pia_Private,-Unpublished-,300",
      "Hold,3,Held_BBS,Berlin,Hy_Hold,49-30-5678,14400,CM,IBN:10.0.0.1:24554",
      "Down,4,Gone_BBS,Berlin,Di_Down,-Unpublished-,300,INA:gone.example.com.,IBN,U,XYZ",
  };
}

// The CRC of `body` (everything after the header line) as FTS-5000 counts
// it: line ends as CR LF, a final Ctrl-Z left out.  Written apart from the
// checker's own routine, from the bit-by-bit reference.
std::uint16_t body_crc(std::string body) {
  if (!body.empty() && body.back() == '\x1a') body.pop_back();
  std::string crlf;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) crlf += '\r';
    crlf += body[i];
  }
  return reference_crc(crlf);
}

// The CRC of the list `bytes` (body_crc of everything after its header
// line) as five digits, as a header writes it.
std::string crc_digits(const std::string& bytes) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05u",
                static_cast<unsigned>(body_crc(bytes.substr(bytes.find('\n') + 1))));
  return digits;
}

// The list `bytes` with its header's last five characters (before its CR
// LF) set to crc_digits.
std::string with_header_crc(std::string bytes) {
  bytes.replace(bytes.find("\r\n") - 5, 5, crc_digits(bytes));
  return bytes;
}

// The lines joined with CR LF and ended with a Ctrl-Z, then the header's
// last five characters set to the body's CRC when `fix_crc`.
std::string list_bytes(const std::vector<std::string>& lines, bool fix_crc = true,
                       const std::string& ending = "\x1a") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += ending;
  return fix_crc ? with_header_crc(std::move(bytes)) : bytes;
}

struct Checked {
  int code = -1;
  std::string out;
  std::string err;
};

Checked run_check(MemoryDisk& disk, const std::vector<std::string>& files, bool quiet = false,
                  bool json = false) {
  CheckRequest request;
  request.quiet = quiet;
  request.json = json;
  request.files = files;
  BufferOutput out;
  BufferOutput err;
  Checked result;
  result.code = check_lists(disk, *std::pmr::new_delete_resource(), request, out, err);
  result.out = out.text;
  result.err = err.text;
  return result;
}

bool starts(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The problem lines of an output (every line but the summaries).
std::vector<std::string> problem_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(": CRC header ") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(CheckLists, AGoodListGivesOnlyItsSummaryLineAndNothingWhenQuiet) {
  MemoryDisk disk;
  disk.add("NODELIST.352", list_bytes(good_lines()));
  const Checked loud = run_check(disk, {"NODELIST.352"});
  EXPECT_EQ(loud.code, EXIT_OK);
  const std::string digits = crc_digits(disk.bytes("NODELIST.352"));
  EXPECT_EQ(loud.out, "NODELIST.352: CRC header " + digits + ", computed " + digits +
                          " (ok); 8 entries; 0 errors, 0 warnings, 0 notes\n");
  EXPECT_EQ(loud.err, "");
  const Checked quiet = run_check(disk, {"NODELIST.352"}, true);
  EXPECT_EQ(quiet.code, EXIT_OK);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

// One small fixture per class of problem: the good list with one change,
// the one problem line it must give (file, line and code) and the exit
// code.  Warnings and notes leave the code at 0.
struct ClassCase {
  const char* name;
  std::string bytes;
  std::string file = "NODELIST.352";
  std::string expected;  // the start of the one problem line, "FILE:LINE: CODE: SEVERITY:"
  int code;
};

std::vector<std::string> with_line(std::size_t number, const std::string& line) {
  std::vector<std::string> lines = good_lines();
  lines[number - 1] = line;
  return lines;
}

std::vector<std::string> with_inserted(std::size_t number, const std::string& line) {
  std::vector<std::string> lines = good_lines();
  lines.insert(lines.begin() + static_cast<long>(number - 1), line);
  return lines;
}

std::vector<ClassCase> class_cases() {
  std::vector<ClassCase> cases;
  auto add = [&cases](const char* name, std::string bytes, std::string expected, int code,
                      std::string file = "NODELIST.352") {
    ClassCase c{name, std::move(bytes), std::move(file), std::move(expected), code};
    cases.push_back(std::move(c));
  };
  const std::vector<std::string> good = good_lines();
  {
    std::string bytes = list_bytes(good);
    const std::size_t digit = bytes.find("\r\n") - 1;
    bytes[digit] = bytes[digit] == '9' ? '0' : static_cast<char>(bytes[digit] + 1);
    add("crc", bytes, "NODELIST.352:1: crc: error: header CRC ", EXIT_CRC_FAILURE);
  }
  add("header-day", list_bytes(with_line(1, ";A Test Nodelist, no day -- : 00000")),
      "NODELIST.352:1: header-day: error:", EXIT_LIST_ERRORS);
  add("header-crc", list_bytes(with_line(1, ";A Test Nodelist -- Day number 352 : 1234"), false),
      "NODELIST.352:1: header-crc: error:", EXIT_LIST_ERRORS);
  add("header-name", list_bytes(good),
      "NODELIST.345:1: header-name: error: header day 352 is not the file's extension 345",
      EXIT_LIST_ERRORS, "NODELIST.345");
  add("header-name: the day as three digits",
      list_bytes(with_line(1, ";A Test Nodelist -- Day number 009 : 00000")),
      "NODELIST.007:1: header-name: error: header day 009 is not the file's extension 007",
      EXIT_LIST_ERRORS, "NODELIST.007");
  {
    std::string bytes = list_bytes(good, false);
    const std::size_t fifth = bytes.find("Host,2401");
    bytes.erase(bytes.find("\r\n", fifth), 1);
    add("line-end", with_header_crc(bytes), "NODELIST.352:5: line-end: error:", EXIT_LIST_ERRORS);
  }
  add("no-eof", list_bytes(good, true, ""), "NODELIST.352:10: no-eof: error:", EXIT_LIST_ERRORS);
  add("eof-twice", list_bytes(good, true, "\x1a\x1a"),
      "NODELIST.352:11: eof-twice: error:", EXIT_LIST_ERRORS);
  add("after-eof", list_bytes(good, true, "\x1a\r\nmore\r\n"),
      "NODELIST.352:11: after-eof: error:", EXIT_LIST_ERRORS);
  add("high-byte", list_bytes(with_line(7, ",1,Pl\xe4in_BBS,Berlin,Pat_Plain,49-30-4567,2400,XA")),
      "NODELIST.352:7: high-byte: error: byte 0xe4 above 127 at column 6", EXIT_LIST_ERRORS);
  add("control", list_bytes(with_line(7, ",1,Plain\tBBS,Berlin,Pat_Plain,49-30-4567,2400,XA")),
      "NODELIST.352:7: control: error: control character 0x09 at column 9", EXIT_LIST_ERRORS);
  add("space", list_bytes(with_line(7, ",1,Plain BBS,Berlin,Pat_Plain,49-30-4567,2400,XA")),
      "NODELIST.352:7: space: error: space at column 9", EXIT_LIST_ERRORS);
  add("fields", list_bytes(with_line(8, "Pvt,2,Private_BBS,Berlin,Pia_Private,-Unpublished-")),
      "NODELIST.352:8: fields: error: 6 fields", EXIT_LIST_ERRORS);
  add("keyword", list_bytes(with_line(7, "Node,1,Plain_BBS,Berlin,Pat_Plain,49-30-4567,2400,XA")),
      "NODELIST.352:7: keyword: error: keyword \"Node\"", EXIT_LIST_ERRORS);
  add("number", list_bytes(with_line(7, ",32768,Plain_BBS,Berlin,Pat_Plain,49-30-4567,2400,XA")),
      "NODELIST.352:7: number: error: number \"32768\"", EXIT_LIST_ERRORS);
  add("duplicate node",
      list_bytes(with_line(9, "Hold,1,Held_BBS,Berlin,Hy_Hold,49-30-5678,14400,CM")),
      "NODELIST.352:9: duplicate: error: node 2:2401/1 listed twice (first on line 7)",
      EXIT_LIST_ERRORS);
  add("duplicate net",
      list_bytes(with_line(5, "Host,24,Net_Berlin,Berlin,Hal_Host,49-30-2345,33600,CM")),
      "NODELIST.352:5: duplicate: error: net 2:24 listed twice (first on line 4)",
      EXIT_LIST_ERRORS);
  {
    std::vector<std::string> lines = good;
    lines.push_back("Zone,2,Zone_Again,Somewhere,Zed_Coord,-Unpublished-,300,CM");
    add("duplicate zone", list_bytes(lines),
        "NODELIST.352:11: duplicate: error: zone 2 listed twice (first on line 3)",
        EXIT_LIST_ERRORS);
  }
  add("place: a node before any Zone, Region or Host",
      list_bytes(with_inserted(3, ",5,Early_BBS,Berlin,Ed_Early,49-30-1111,9600,CM")),
      "NODELIST.352:3: place: error: node 5 before any Zone, Region or Host line",
      EXIT_LIST_ERRORS);
  add("place: a Hub outside a net",
      list_bytes(with_inserted(5, "Hub,50,Hub_Early,Berlin,Hub_Op,49-30-1111,9600,CM")),
      "NODELIST.352:5: place: error: Hub 50 outside a net (directly under Region 24)",
      EXIT_LIST_ERRORS);
  add("place: a Pvt directly under a Zone",
      list_bytes(with_inserted(4, "Pvt,7,Zone_Pvt,Berlin,Pia_Private,-Unpublished-,300")),
      "NODELIST.352:4: place: error: Pvt 7 directly under Zone 2", EXIT_LIST_ERRORS);
  add("sysop", list_bytes(with_line(7, ",1,Plain_BBS,Berlin,,49-30-4567,2400,XA")),
      "NODELIST.352:7: sysop: error: sysop name empty", EXIT_LIST_ERRORS);
  add("phone", list_bytes(with_line(7, ",1,Plain_BBS,Berlin,Pat_Plain,4930-4567-,300,XA")),
      "NODELIST.352:7: phone: error: phone \"4930-4567-\"", EXIT_LIST_ERRORS);
  add("speed-unlisted",
      list_bytes(with_line(8, "Pvt,2,Private_BBS,Berlin,Pia_Private,-Unpublished-,9600")),
      "NODELIST.352:8: speed-unlisted: error: speed \"9600\"", EXIT_LIST_ERRORS);
  add("inet", list_bytes(with_line(10, "Down,4,Gone_BBS,Berlin,Di_Down,-Unpublished-,300,INA")),
      "NODELIST.352:10: inet: error: \"INA\": INA without an address", EXIT_LIST_ERRORS);
  add("user-repeated",
      list_bytes(with_line(6, "Hub,100,Hub_North,Berlin,Hub_Op,49-30-3456,9600,CM,U,ENC,U,XYZ")),
      "NODELIST.352:6: user-repeated: error: U flag repeated", EXIT_LIST_ERRORS);
  add("user-flag",
      list_bytes(with_line(6,
                           "Hub,100,Hub_North,Berlin,Hub_Op,49-30-3456,9600,CM,U,"
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456")),
      "NODELIST.352:6: user-flag: error: user flag \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\" of 33",
      EXIT_LIST_ERRORS);
  add("hour", list_bytes(with_line(6, "Hub,100,Hub_North,Berlin,Hub_Op,49-30-3456,9600,CM,#24")),
      "NODELIST.352:6: hour: error: \"#24\"", EXIT_LIST_ERRORS);
  add("long-line", list_bytes(with_line(2, ";S " + std::string(155, 'x'))),
      "NODELIST.352:2: long-line: warning: line of 158 characters, over 157", EXIT_OK);
  add("speed", list_bytes(with_line(7, ",1,Plain_BBS,Berlin,Pat_Plain,49-30-4567,2401,XA")),
      "NODELIST.352:7: speed: warning: speed \"2401\"", EXIT_OK);
  add("pvt-phone", list_bytes(with_line(8, "Pvt,2,Private_BBS,Berlin,Pia_Private,49-30-9,9600")),
      "NODELIST.352:8: pvt-phone: warning: Pvt entry with the phone number 49-30-9", EXIT_OK);
  add("region-zone",
      list_bytes(with_line(4, "Region,2,Region_2,Germany,Rae_Coord,49-30-1234,9600")),
      "NODELIST.352:4: region-zone: warning: Region 2 numbered as its Zone", EXIT_OK);
  add("flag", list_bytes(with_line(7, ",1,Plain_BBS,Berlin,Pat_Plain,49-30-4567,2400,V34+")),
      "NODELIST.352:7: flag: note: flag \"V34+\" is not one FTS-5001 lists", EXIT_OK);
  return cases;
}

TEST(CheckLists, EveryClassOfProblemGivesExactlyItsLineAndTheExitCode) {
  for (const ClassCase& c : class_cases()) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.add(c.file, c.bytes);
    const Checked checked = run_check(disk, {c.file});
    EXPECT_EQ(checked.code, c.code);
    EXPECT_EQ(checked.err, "");
    const std::vector<std::string> lines = problem_lines(checked.out);
    ASSERT_EQ(lines.size(), 1u) << checked.out;
    EXPECT_TRUE(starts(lines[0], c.expected)) << lines[0];
    // With --quiet the same line alone.
    const Checked quiet = run_check(disk, {c.file}, true);
    EXPECT_EQ(quiet.out, lines[0] + "\n");
    EXPECT_EQ(quiet.code, c.code);
  }
}

TEST(CheckLists, JsonGivesOneObjectPerProblemAndPerSummary) {
  MemoryDisk disk;
  disk.add("NODELIST.352",
           list_bytes(with_line(8, "Pvt,2,Private_BBS,Berlin,Pia_Private,-Unpublished-,9600")));
  const Checked checked = run_check(disk, {"NODELIST.352"}, false, true);
  EXPECT_EQ(checked.code, EXIT_LIST_ERRORS);
  std::istringstream in(checked.out);
  std::string problem;
  std::string summary;
  std::getline(in, problem);
  std::getline(in, summary);
  EXPECT_EQ(
      problem,
      "{\"kind\":\"problem\",\"file\":\"NODELIST.352\",\"line\":8,\"code\":\"speed-unlisted\","
      "\"severity\":\"error\",\"text\":\"speed \\\"9600\\\" on a system without a listed "
      "phone (300 is due)\"}");
  EXPECT_TRUE(starts(summary, "{\"kind\":\"summary\",\"file\":\"NODELIST.352\",\"header_crc\":"))
      << summary;
  EXPECT_NE(summary.find("\"crc\":\"ok\",\"lines\":10,\"entries\":8,\"errors\":1,\"warnings\":0,"
                         "\"notes\":0}"),
            std::string::npos)
      << summary;
  std::string rest;
  EXPECT_FALSE(std::getline(in, rest));
}

TEST(CheckLists, AZippedListIsCheckedByItsMemberAndNamedWithIt) {
  MemoryDisk disk;
  const std::string list = list_bytes(good_lines());
  disk.add("FSXNET.Z52", stored_zip({{"FSXNET.352", list}}));
  const Checked one = run_check(disk, {"FSXNET.Z52"});
  EXPECT_EQ(one.code, EXIT_OK);
  EXPECT_TRUE(starts(one.out, "FSXNET.Z52(FSXNET.352): CRC header ")) << one.out;
  // The member's name gives the day; a list of another day under it is
  // found out.
  disk.add("OTHER.Z45", stored_zip({{"OTHER.345", list}}));
  const Checked other = run_check(disk, {"OTHER.Z45"});
  EXPECT_EQ(other.code, EXIT_LIST_ERRORS);
  EXPECT_TRUE(starts(problem_lines(other.out).at(0), "OTHER.Z45(OTHER.345):1: header-name:"))
      << other.out;
  // Two lists of days a hundred apart in one archive: both are checked.
  disk.add("TWO.Z52", stored_zip({{"TWO.352", list}, {"TWO.252", list}}));
  const Checked two = run_check(disk, {"TWO.Z52"}, false, true);
  EXPECT_EQ(two.code, EXIT_LIST_ERRORS);  // TWO.252's header says 352
  EXPECT_NE(two.out.find("\"file\":\"TWO.Z52\",\"member\":\"TWO.352\",\"header_crc\""),
            std::string::npos);
  EXPECT_NE(two.out.find("\"file\":\"TWO.Z52\",\"member\":\"TWO.252\",\"line\":1,"
                         "\"code\":\"header-name\""),
            std::string::npos);
  // An archive under any other name: its only member.
  disk.add("list.zip", stored_zip({{"nodelist.txt", list}}));
  EXPECT_EQ(run_check(disk, {"list.zip"}).code, EXIT_OK);
}

TEST(CheckLists, AFileNotReadOrNotAListIsNamedOnStandardErrorAndEndsWith1) {
  MemoryDisk disk;
  disk.add("NODELIST.352", list_bytes(good_lines()));
  disk.add("EMPTY.352", "");
  disk.add("DIFF.352", "A1\r\n;A line\r\n");
  disk.add("BROKEN.Z52", stored_zip_with_bad_crc({"BROKEN.352", list_bytes(good_lines())}));
  disk.add("MANY.Z52", stored_zip({{"a.txt", "x"}, {"b.txt", "y"}}));
  // A list of more than one piece whose first piece has a problem (a long
  // comment line) and whose read fails after it.
  std::vector<std::string> long_list = good_lines();
  long_list.insert(long_list.begin() + 1, 2000, ";S " + std::string(155, 'x'));
  disk.add("UNREADABLE.352", list_bytes(long_list)).fail_reads_after = 300 * 1024;
  const Checked checked = run_check(disk, {"MISSING.352", "EMPTY.352", "NODELIST.352", "DIFF.352",
                                           "BROKEN.Z52", "MANY.Z52", "UNREADABLE.352"});
  EXPECT_EQ(checked.code, EXIT_NOT_CHECKED);
  // The good list's summary alone: of a list whose read failed half-way
  // nothing is written.
  EXPECT_TRUE(starts(checked.out, "NODELIST.352: CRC header ")) << checked.out;
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 1) << checked.out;
  std::istringstream err(checked.err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << checked.err;
  EXPECT_EQ(lines[0], "zelt: List not checked (MISSING.352: not found)");
  EXPECT_EQ(lines[1], "zelt: List not checked (EMPTY.352: not a nodelist: an empty file)");
  EXPECT_EQ(lines[2],
            "zelt: List not checked (DIFF.352: not a nodelist: its first line is not a header "
            "comment)");
  EXPECT_TRUE(starts(lines[3], "zelt: List not checked (BROKEN.Z52: ZIP archive: ")) << lines[3];
  EXPECT_EQ(lines[4],
            "zelt: List not checked (MANY.Z52: the archive holds 2 files and none is named "
            "MANY.nnn with the day of its name)");
  EXPECT_TRUE(starts(lines[5], "zelt: List not checked (UNREADABLE.352: read error")) << lines[5];
}

TEST(CheckLists, TheWorstFileDecidesTheExitCode) {
  MemoryDisk disk;
  disk.add("GOOD.352", list_bytes(good_lines()));
  disk.add("RULES.352", list_bytes(with_line(7, ",1,Plain_BBS,Berlin,,49-30-4567,2400")));
  std::string wrong = list_bytes(good_lines());
  wrong.insert(wrong.size() - 1, ";S added after the CRC was made\r\n");
  disk.add("CRC.352", wrong);
  EXPECT_EQ(run_check(disk, {"GOOD.352", "RULES.352"}).code, EXIT_LIST_ERRORS);
  EXPECT_EQ(run_check(disk, {"RULES.352", "CRC.352", "GOOD.352"}).code, EXIT_CRC_FAILURE);
  EXPECT_EQ(run_check(disk, {"CRC.352", "GONE.352"}).code, EXIT_NOT_CHECKED);
}

TEST(CheckLists, MemoryThatRunsOutIsSaidAsSuchAndEndsWithThree) {
  // Every allocation from the n-th on fails, for each n the check makes: a
  // list is either checked whole or the line says memory ran out; never a
  // list "not checked" for want of memory, never a crash.
  MemoryDisk disk;
  disk.add("NODELIST.352", list_bytes(good_lines()));
  CheckRequest request;
  request.files = {"NODELIST.352"};
  bool ran_out = false;
  for (int n = 1; n < 200; ++n) {
    FailingAllocator memory(n);
    BufferOutput out;
    BufferOutput err;
    const ExitCode code = check_lists(disk, memory.resource(), request, out, err);
    if (code == EXIT_OK) break;
    ran_out = true;
    EXPECT_EQ(code, EXIT_NO_MEMORY) << n;
    EXPECT_EQ(err.text,
              "zelt: MEMORY ALLOCATION ERROR (NODELIST.352: memory ran out while it was read "
              "and checked)\n")
        << n;
  }
  EXPECT_TRUE(ran_out);
}

TEST(CheckLists, LostOutputIsNoSuccessButAReaderThatLeftIsNoLoss) {
  MemoryDisk disk;
  disk.add("NODELIST.352", list_bytes(good_lines()));
  CheckRequest request;
  request.files = {"NODELIST.352"};
  BufferOutput out;
  BufferOutput err;
  out.fail_with = ENOSPC;
  EXPECT_EQ(check_lists(disk, *std::pmr::new_delete_resource(), request, out, err),
            EXIT_OUTPUT_LOST);
  EXPECT_EQ(err.text,
            "zelt: Unable to write the check (standard output: No space left on device)\n");
  err.text.clear();
  out.fail_with = EPIPE;
  EXPECT_EQ(check_lists(disk, *std::pmr::new_delete_resource(), request, out, err), EXIT_OK);
  EXPECT_EQ(err.text, "");
}

}  // namespace

}  // namespace zelt
