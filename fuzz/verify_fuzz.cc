// Fuzzes the CRC verification of a new nodelist: arbitrary file contents,
// /Z on and off, reads that fail, a read-only or missing file, a read buffer
// that cannot be had.
//
// Input: byte 0 holds the switches and faults (bit 0 /Z, bit 1 the header
// line is given the file's true CRC, bit 2 reads fail, bit 3 the file is
// read-only, bit 4 the buffer allocation fails, bit 5 under /Z the file is
// left without the final Ctrl-Z that the update writes, bit 6 the file is
// missing); the file's bytes follow.
//
// Every input runs once on each CRC engine this processor has (the
// carry-less ones and the slice-by-16 fallback).  The outcome is checked
// against a bitwise CRC-16/XMODEM and a plain reading of the header value
// written here: a match returns and leaves the file as it was; a mismatch
// ends with 7 and the file grows by exactly the 42 marker bytes (under /Z
// they take the place of the final Ctrl-Z, which follows them), or stays as
// it was when it is read-only; a missing file and a failed read end with 7
// and a failed allocation with 3, the file untouched; the read buffer is
// always released.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/exit_codes.h"
#include "crc/crc16_engine.h"
#include "crc/verify.h"
#include "testing/reference_crc.h"
#include "testing/test_run.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// An invariant that must hold; a breach is reported with its line and ends
// the run as a finding.
#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The number that starts eight bytes before the end of the header line (at
// its first byte when it is shorter), low 16 bits.
std::uint16_t header_value(const std::string& header) {
  std::size_t i = header.size() >= 8 ? header.size() - 8 : 0;
  while (i < header.size() && is_space(header[i])) ++i;
  bool negative = false;
  if (i < header.size() && (header[i] == '+' || header[i] == '-')) negative = header[i++] == '-';
  std::uint32_t value = 0;
  for (; i < header.size() && header[i] >= '0' && header[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(header[i] - '0');
  }
  return static_cast<std::uint16_t>(negative ? 0u - value : value);
}

// The header line (through the first line feed, or the whole file) and the
// body that the CRC covers (a final Ctrl-Z of the body left out).
void split(const std::string& file, std::string& header, std::string& body) {
  std::size_t lf = file.find('\n');
  header = lf == std::string::npos ? file : file.substr(0, lf + 1);
  body = file.substr(header.size());
  if (!body.empty() && body.back() == '\x1a') body.pop_back();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const bool ctrl_z = flags & 1, true_crc = flags & 2, reads_fail = flags & 4;
  const bool read_only = flags & 8, no_memory = flags & 16, no_final_ctrl_z = flags & 32;
  const bool missing = flags & 64;
  std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (ctrl_z && !no_final_ctrl_z) contents += '\x1a';

  std::string header, body;
  split(contents, header, body);
  if (true_crc) {
    // A header line ending in a blank and the body's CRC in five digits.
    std::string text = header;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    char digits[16];
    std::snprintf(digits, sizeof digits, " %05u\r\n", static_cast<unsigned>(reference_crc(body)));
    header = text + digits;
    std::size_t lf = contents.find('\n');
    contents = header + (lf == std::string::npos ? std::string() : contents.substr(lf + 1));
    split(contents, header, body);
  }
  const bool match = reference_crc(body) == header_value(header);

  for (CrcEngine engine : kCrcEngines) {
    if (!crc16_use_engine(engine)) continue;
    TestRun t({.fail_allocation_at = no_memory ? 1 : 0});
    if (!missing) {
      MemoryDisk::Entry& file = t.disk.add("NODELIST.130", contents);
      if (reads_fail) file.reads_before_failure = 0;
      if (read_only) file.read_only = true;
    }
    t.run.options.ctrl_z = ctrl_z;
    t.run.options.verify_crc = true;
    const RecordingScreens& screens = t.screens;

    // -1: the verification returned
    const int code = exit_code_of([&] { verify_new_nodelist(t.run, "NODELIST.130"); }).value_or(-1);
    require(t.memory.live_blocks() == 0);
    if (missing) {
      require(code == (no_memory ? EXIT_NO_MEMORY : EXIT_CRC_FAILURE));
      require(t.disk.find("NODELIST.130") == nullptr);
      continue;
    }
    const std::string& after = t.disk.bytes("NODELIST.130");

    if (no_memory) {
      require(code == EXIT_NO_MEMORY && after == contents);
    } else if (reads_fail) {
      require(code == EXIT_CRC_FAILURE && after == contents);
    } else if (match) {
      require(code == -1 && after == contents);
      require(screens.calls_starting("show_crc_values").empty());
    } else {
      require(code == EXIT_CRC_FAILURE);
      // Both values were shown, the header's first.
      const std::string shown = "show_crc_values " + std::to_string(header_value(header)) + " " +
                                std::to_string(reference_crc(body));
      require(std::find(screens.calls.begin(), screens.calls.end(), shown) != screens.calls.end());
      const std::string marker = kImproperCrcMarker;
      require(marker.size() == 42);
      if (read_only) {
        // Only the marking needs write access.
        require(after == contents);
      } else if (!ctrl_z) {
        require(after == contents + marker);
      } else if (!contents.empty() && contents.back() == '\x1a') {
        require(after == contents.substr(0, contents.size() - 1) + marker + '\x1a');
      } else {
        // Nothing to overwrite: every byte stays and the Ctrl-Z follows.
        require(after == contents + marker + '\x1a');
      }
    }
  }
  crc16_use_engine(crc16_best_engine());
  return 0;
}
