// The records that the command line fills and the rest of the run reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelt {

// One byte flag per switch; 0 at start, set to 1 when its switch is read and
// never set back.
struct RunOptions {
  std::uint8_t erase_old = 0;   // /K: delete the used nodelist and nodediff
  std::uint8_t verify_crc = 0;  // /C: verify the new nodelist's CRC
  std::uint8_t quick_crc = 0;   // /Q: compare the first lines of the inputs
  std::uint8_t call_fdnc = 0;   // /F: run FDNC.EXE after the last pass
  std::uint8_t call_imnc = 0;   // /T: run IMNC.EXE after the last pass
  std::uint8_t silent = 0;      // /S: no beeps (the disk-error siren stays)
  std::uint8_t ctrl_z = 0;      // /Z: end the new nodelist with Ctrl-Z
  std::uint8_t mono = 0;        // /M: monochrome screen
  // /E: a pass skipped because one of its files could not be opened or
  // created ends the run with EXIT_PASS_SKIPPED.
  std::uint8_t report_skips = 0;
  // /R: after the run, a report of what each week's new list changed on
  // standard output; /RJ: the same as one JSON object per line.
  std::uint8_t report_changes = 0;
  std::uint8_t report_json = 0;  // /RJ (report_changes is set with it)
};

constexpr int kSlotCount = 10;
// A path field holds at most this many characters (80 with its terminator).
constexpr std::size_t kPathFieldChars = 79;
// The first character of a field that was never given.
constexpr char kNotGiven = '~';

// Up to ten sets of input nodelist, nodediff and output nodelist paths; slot n
// is at index n - 1.  Every field starts as "~" (not given).
struct PassSlotTable {
  std::array<std::string, kSlotCount> input_nodelist;
  std::array<std::string, kSlotCount> input_nodediff;
  std::array<std::string, kSlotCount> output_nodelist;
  std::int16_t pass_count = 1;  // 1 to 10

  PassSlotTable() {
    input_nodelist.fill(std::string(1, kNotGiven));
    input_nodediff.fill(std::string(1, kNotGiven));
    output_nodelist.fill(std::string(1, kNotGiven));
  }
};

// True when a path field was never given (its first character is '~').
inline bool field_not_given(const std::string& field) {
  return field.empty() || field[0] == kNotGiven;
}

// The pass buffers, allocated once at start-up and used by every pass: the
// two input-stream buffers of the nodediff and the previous nodelist, and the
// new nodelist's output buffer (about 900 lines of a real nodelist to one
// write).
constexpr std::size_t kStreamBufferSize = 32767;
constexpr std::size_t kOutputBufferSize = 65536;
struct StreamBuffers {
  char* nodediff_buffer = nullptr;
  char* prev_nodelist_buffer = nullptr;
  char* new_nodelist_buffer = nullptr;
};

}  // namespace zelt
