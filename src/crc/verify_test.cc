#include "crc/verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/reference_crc.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

// A run over the memory disk that verifies its files.
struct VerifyRig : TestRun {
  explicit VerifyRig(int fail_allocation_at = 0)
      : TestRun({.fail_allocation_at = fail_allocation_at}) {}
  // The exit code when the verification of `path` ended the run, nothing when
  // it returned.
  std::optional<int> verify(const std::string& path) {
    return exit_code_of([&] { verify_new_nodelist(run, path); });
  }
};

const std::string kBody =
    ";S Test listing\r\n"
    "Zone,21,Test_Zone,Somewhere,Some_Sysop,-Unpublished-,300,CM,IBN\r\n"
    ",1,Node_One,Elsewhere,Other_Sysop,-Unpublished-,300,IBN\r\n";

std::string five_digits(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%05u", value);
  return text;
}

// A header line as the distribution lists write it, ending " NNNNN\r\n".
std::string header_for(unsigned value) {
  return ";A Test Nodelist for Friday, January 2, 2026 -- Day number 002 : " + five_digits(value) +
         "\r\n";
}

// A body line whose last two bytes are chosen so that the body's CRC is
// `target` (the CRC of a fixed prefix and a free 16-bit tail takes every
// value exactly once).
std::string body_with_crc(std::uint16_t target) {
  for (unsigned tail = 0; tail < 65536; ++tail) {
    std::string body = kBody + ";S ";
    body += static_cast<char>(tail >> 8);
    body += static_cast<char>(tail & 0xFF);
    body += "\r\n";
    if (reference_crc(body) == target) return body;
  }
  return {};
}

std::string marker() { return kImproperCrcMarker; }

struct VerifyCase {
  const char* name;
  std::string bytes;
  // Empty: the file matches.  Otherwise the values shown on the mismatch,
  // "header computed".
  std::string shown;
};

std::string shown(unsigned header, unsigned computed) {
  return std::to_string(header) + " " + std::to_string(computed);
}

TEST(VerifyNewNodelist, ComparesTheHeaderValueWithTheBodyCrc) {
  const unsigned crc = reference_crc(kBody);
  const std::string z = "\x1a";

  // A body with a Ctrl-Z at body offset 32766 and at file offsets 32766 and
  // 65533: where a block of 32767 bytes would end.  All of them count.
  std::string long_body;
  while (long_body.size() < 70000) long_body += kBody;
  const std::string long_header = header_for(0);
  long_body[32766] = '\x1a';
  long_body[32766 - long_header.size()] = '\x1a';
  long_body[65533 - long_header.size()] = '\x1a';
  const unsigned long_crc = reference_crc(long_body);

  // A header line of 300 bytes: everything up to its line feed is header.
  std::string wide_header = header_for(crc);
  wide_header.insert(3, std::string(300 - wide_header.size(), 'w'));

  const std::vector<VerifyCase> cases = {
      {"space, five digits, CR LF", header_for(crc) + kBody, ""},
      {"wrong five digits", header_for(crc ^ 1) + kBody, shown(crc ^ 1, crc)},
      {"leading zeros", header_for(42) + body_with_crc(42), ""},
      {"space, four digits, CR LF: byte L-8 is the colon",
       ";A Test : " + std::to_string(crc % 10000) + "\r\n" + kBody, shown(0, crc)},
      {"space, four digits, CR LF: byte L-8 is a digit", ";A Day 086 1234\r\n" + kBody,
       shown(6, crc)},
      {"five digits, LF without CR", ";A Test : " + five_digits(crc) + "\n" + kBody, shown(0, crc)},
      {"five digits, one space, CR LF", ";A Test :" + five_digits(crc) + " \r\n" + kBody, ""},
      {"a sign before the digits", ";A Test : -1234\r\n" + kBody, shown(65536 - 1234, crc)},
      {"header line only, value 0", header_for(0), ""},
      {"header line only, other value", header_for(12345), shown(12345, 0)},
      {"no line feed: the whole file is header", ";A no line feed   12345", shown(12345, 0)},
      {"empty file", "", ""},
      {"header line shorter than 8 bytes reads from its first byte", "12\r\n" + kBody,
       shown(12, crc)},
      {"final Ctrl-Z left out", header_for(crc) + kBody + z, ""},
      {"two final Ctrl-Z: the first counts", header_for(reference_crc(kBody + z)) + kBody + z + z,
       ""},
      {"a Ctrl-Z that is not last counts", header_for(crc) + kBody + z + "\r\n",
       shown(crc, reference_crc(kBody + z + "\r\n"))},
      {"Ctrl-Z bytes where blocks end count", header_for(long_crc) + long_body, ""},
      {"header line of 300 bytes", wide_header + kBody, ""},
      {"LF-only body", header_for(reference_crc("a\nb\n")) + "a\nb\n", ""},
  };
  ASSERT_EQ(wide_header.size(), 300u);

  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    VerifyRig rig;
    rig.disk.add("NODELIST.002", c.bytes);
    std::optional<int> ended = rig.verify("NODELIST.002");
    std::vector<std::string> values = rig.screens.calls_starting("show_crc_values ");
    if (c.shown.empty()) {
      EXPECT_FALSE(ended.has_value());
      EXPECT_TRUE(values.empty()) << values.front();
      EXPECT_EQ(rig.disk.bytes("NODELIST.002"), c.bytes);
    } else {
      EXPECT_EQ(ended, EXIT_CRC_FAILURE);
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0], "show_crc_values " + c.shown);
    }
    EXPECT_EQ(rig.memory.live_blocks(), 0);
  }
}

TEST(VerifyNewNodelist, MatchClosesItsTwoWindowsAndTheFile) {
  VerifyRig rig;
  const std::string bytes = header_for(reference_crc(kBody)) + kBody + "\x1a";
  rig.disk.add("NODELIST.002", bytes);
  EXPECT_FALSE(rig.verify("NODELIST.002").has_value());
  EXPECT_EQ(rig.screens.calls, (std::vector<std::string>{"begin_crc_check", "end_crc_check"}));
  EXPECT_EQ(rig.disk.bytes("NODELIST.002"), bytes);
  EXPECT_EQ(rig.disk.find("NODELIST.002")->closes, rig.disk.opens);  // every handle closed
  EXPECT_EQ(rig.disk.close_all_calls, 0);
  EXPECT_EQ(rig.memory.allocations(), 1);
  EXPECT_EQ(rig.memory.live_blocks(), 0);
}

TEST(VerifyNewNodelist, TwoPassesEachStartFromZero) {
  VerifyRig rig;
  rig.disk.add("NODELIST.002", header_for(reference_crc(kBody)) + kBody);
  rig.disk.add("NODELIST.009", header_for(reference_crc(kBody + kBody)) + kBody + kBody);
  EXPECT_FALSE(rig.verify("NODELIST.002").has_value());
  EXPECT_FALSE(rig.verify("NODELIST.009").has_value());
  EXPECT_FALSE(rig.verify("NODELIST.002").has_value());
  EXPECT_TRUE(rig.screens.calls_starting("show_crc_values").empty());
}

struct MarkCase {
  const char* name;
  std::uint8_t ctrl_z;
  std::string tail;        // what the file ends with before marking
  std::string tail_after;  // ... and after
};

TEST(VerifyNewNodelist, MismatchMarksTheFileAndEndsTheRun) {
  // The marker's text; the cases below compare the file's bytes, so a
  // marker written shorter or longer than its text fails them.
  ASSERT_EQ(marker(), ";A This NODELIST file has an improper CRC!");
  const std::string z = "\x1a";
  const std::string head = header_for(1) + kBody;
  const std::vector<MarkCase> cases = {
      {"without /Z: marker appended", 0, "", marker()},
      {"with /Z: marker over the final Ctrl-Z, then Ctrl-Z", 1, z, marker() + z},
      {"without /Z a final Ctrl-Z stays", 0, z, z + marker()},
      {"with /Z but no final Ctrl-Z: no byte overwritten", 1, "", marker() + z},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    VerifyRig rig;
    rig.run.options.ctrl_z = c.ctrl_z;
    rig.disk.add("NODELIST.002", head + c.tail);
    // The marker is already on disk (written and synced) while the box
    // waits, so a run interrupted there, or a crash, leaves a marked list.
    std::string at_box;
    int syncs_at_box = -1;
    rig.screens.on_call = [&](const std::string& call) {
      if (call != "error_box CRC mismatch") return;
      at_box = rig.disk.bytes("NODELIST.002");
      syncs_at_box = rig.disk.syncs;
    };
    EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
    EXPECT_EQ(at_box, head + c.tail_after);
    EXPECT_EQ(syncs_at_box, 1);
    EXPECT_EQ(rig.disk.bytes("NODELIST.002"), head + c.tail_after);
    // The check's windows stay, the values under the box, until the run's
    // screen goes.
    EXPECT_EQ(rig.screens.calls,
              (std::vector<std::string>{"begin_crc_check",
                                        "show_crc_values 1 " + std::to_string(reference_crc(kBody)),
                                        "error_box CRC mismatch"}));
    EXPECT_EQ(rig.screens.error_details,
              std::vector<std::string>{"NODELIST.002: header 1, computed " +
                                       std::to_string(reference_crc(kBody))});
    EXPECT_EQ(rig.disk.find("NODELIST.002")->closes, rig.disk.opens);  // every handle closed
    EXPECT_EQ(rig.disk.open_handles, 0);
    EXPECT_EQ(rig.memory.live_blocks(), 0);
  }
}

TEST(VerifyNewNodelist, CtrlZThatCannotBeWrittenIsReported) {
  VerifyRig rig;
  rig.run.options.ctrl_z = 1;
  const std::string head = header_for(1) + kBody;
  rig.disk.add("NODELIST.002", head + "\x1a");
  rig.disk.find("NODELIST.002")->write_budget = 42;  // the marker, no more
  EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
  EXPECT_EQ(rig.disk.bytes("NODELIST.002"), head + marker());
  EXPECT_EQ(rig.screens.calls_starting("error_box"),
            (std::vector<std::string>{"error_box CRC mismatch",
                                      "error_box Unable to place CTRL-Z in Nodelist File!"}));
  EXPECT_EQ(rig.screens.error_details.back(), "NODELIST.002: write failed");
  EXPECT_EQ(rig.disk.open_handles, 0);
}

// A marker that cannot be written, or a marked list that cannot be flushed
// to disk, is said in the box's detail; the run ends as a mismatch all the
// same.
TEST(VerifyNewNodelist, AMarkerNotWrittenOrNotOnDiskIsTold) {
  const std::string head = header_for(1) + kBody;
  const std::string values =
      "NODELIST.002: header 1, computed " + std::to_string(reference_crc(kBody));
  struct Case {
    const char* name;
    long budget;
    bool sync_fails;
    std::string bytes;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"no room for the marker", 0, false, head, values + "; not marked: no space left on device"},
      {"the marked list not flushed", -1, true, head + marker(),
       values + "; the marker may not be on disk: its sync failed: input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifyRig rig;
    rig.disk.add("NODELIST.002", head);
    rig.disk.find("NODELIST.002")->write_budget = c.budget;
    rig.disk.sync_fails = c.sync_fails;
    EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
    EXPECT_EQ(rig.disk.bytes("NODELIST.002"), c.bytes);
    EXPECT_EQ(rig.screens.calls_starting("error_box"),
              std::vector<std::string>{"error_box CRC mismatch"});
    EXPECT_EQ(rig.screens.error_details, std::vector<std::string>{c.detail});
    EXPECT_EQ(rig.disk.open_handles, 0);
  }
}

TEST(VerifyNewNodelist, AllocationFailureEndsWithNoMemory) {
  VerifyRig rig(1);
  rig.disk.add("NODELIST.002", header_for(1) + kBody);
  EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_NO_MEMORY);
  EXPECT_EQ(rig.screens.calls,
            (std::vector<std::string>{"begin_crc_check", "error_box MEMORY ALLOCATION ERROR"}));
  EXPECT_EQ(rig.disk.opens, 0);
  EXPECT_EQ(rig.disk.bytes("NODELIST.002"), header_for(1) + kBody);
}

TEST(VerifyNewNodelist, ReadOnlyListIsCheckedButNotMarked) {
  // A umask without the owner's write bit creates the list read-only: it is
  // still read and checked; only the marker needs write access.
  const std::string wrong = header_for(1) + kBody;
  const std::string right = header_for(reference_crc(kBody)) + kBody;
  for (const bool good : {true, false}) {
    const std::string& bytes = good ? right : wrong;
    SCOPED_TRACE(good ? "right CRC" : "wrong CRC");
    VerifyRig rig;
    rig.disk.add("NODELIST.002", bytes);
    rig.disk.find("NODELIST.002")->read_only = true;
    if (good) {
      EXPECT_FALSE(rig.verify("NODELIST.002").has_value());
      EXPECT_EQ(rig.screens.calls, (std::vector<std::string>{"begin_crc_check", "end_crc_check"}));
    } else {
      EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
      EXPECT_EQ(rig.screens.calls_starting("error_box"),
                (std::vector<std::string>{"error_box CRC mismatch"}));
      EXPECT_EQ(rig.screens.error_details,
                std::vector<std::string>{"NODELIST.002: header 1, computed " +
                                         std::to_string(reference_crc(kBody)) +
                                         "; not marked: read-only"});
      EXPECT_TRUE(rig.screens.called("show_crc_values 1 " + std::to_string(reference_crc(kBody))));
      EXPECT_FALSE(rig.screens.called("end_crc_check"));
    }
    EXPECT_EQ(rig.disk.read_opens, 1);
    EXPECT_EQ(rig.disk.bytes("NODELIST.002"), bytes);
    EXPECT_EQ(rig.memory.live_blocks(), 0);
  }
}

TEST(VerifyNewNodelist, MissingListIsNotKnownToBeRight) {
  VerifyRig rig;
  EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
  EXPECT_EQ(rig.screens.calls,
            (std::vector<std::string>{"begin_crc_check", "error_box Error reading New NodeList"}));
  EXPECT_EQ(rig.screens.error_details, std::vector<std::string>{"NODELIST.002: not found"});
  EXPECT_EQ(rig.disk.find("NODELIST.002"), nullptr);
  EXPECT_EQ(rig.memory.live_blocks(), 0);
}

TEST(VerifyNewNodelist, ReadFailureEndsTheRunWithoutMarking) {
  // The file's CRC is right, so a read failure taken for the end of the file
  // would pass as a match; the read that fails is the first, the one after
  // the header, or the one that would have found the end.
  std::string body;
  while (body.size() < 40000) body += kBody;
  const std::string bytes = header_for(reference_crc(body)) + body;
  for (int good_reads : {0, 1, 2}) {
    SCOPED_TRACE(good_reads);
    VerifyRig rig;
    rig.disk.add("NODELIST.002", bytes);
    rig.disk.find("NODELIST.002")->reads_before_failure = good_reads;
    EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
    EXPECT_EQ(rig.screens.calls, (std::vector<std::string>{
                                     "begin_crc_check", "error_box Error reading New NodeList"}));
    EXPECT_EQ(rig.screens.error_details,
              std::vector<std::string>{"NODELIST.002: read error: input/output error"});
    EXPECT_EQ(rig.disk.bytes("NODELIST.002"), bytes);
    EXPECT_EQ(rig.disk.open_handles, 0);
    EXPECT_EQ(rig.memory.live_blocks(), 0);
  }
}

TEST(VerifyNewNodelist, ReadFailingAtTheFirstByteEndsTheRun) {
  VerifyRig rig;
  rig.disk.add("NODELIST.002", header_for(0));
  rig.disk.find("NODELIST.002")->fail_reads_after = 0;
  EXPECT_EQ(rig.verify("NODELIST.002"), EXIT_CRC_FAILURE);
  EXPECT_TRUE(rig.screens.called("error_box Error reading New NodeList"));
  EXPECT_EQ(rig.disk.bytes("NODELIST.002"), header_for(0));
}

}  // namespace

}  // namespace zelt
