#include "run/command_line.h"

#include <cstddef>
#include <limits>

#include "platform/dos_names.h"
#include "run/exit_codes.h"

namespace {

// Case-blind (a-z only) equality of the whole argument with `literal`.
bool matches_whole(const std::string& arg, const char* literal) {
  return names_equal_case_blind(arg, literal);
}

// Case-blind equality of the argument's first two characters with `literal`.
bool matches_prefix(const std::string& arg, const char* literal) {
  return arg.size() >= 2 && names_equal_case_blind(arg.substr(0, 2), literal);
}

// A signed decimal number read from text[pos...]: an optional sign, then
// every digit that follows.  `found` is false when no digit came (nothing is
// consumed then).  Values beyond the int64 range saturate.
struct Number {
  bool found = false;
  std::int64_t value = 0;
  std::size_t end = 0;  // index after the last digit
};

Number read_number(const std::string& text, std::size_t pos) {
  Number n;
  n.end = pos;
  std::size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  std::size_t digits_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    int digit = text[i] - '0';
    magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
    ++i;
  }
  if (i == digits_start) return n;
  n.found = true;
  n.value = negative ? -magnitude : magnitude;
  n.end = i;
  return n;
}

// "/I", "/N", "/O": a slot number and a path.  Without a number the slot is
// 1 and the path starts right after the prefix; without a path the field
// keeps what it held.  A slot outside 1-10 means slot 1.  A path longer than
// a field holds is kept whole: the pass then refuses it with the message of
// the file it names, rather than working on a cut name.
void read_slot_switch(Run& run, const std::string& arg,
                      std::array<std::string, kSlotCount>& fields) {
  Number number = read_number(arg, 2);
  std::int64_t slot = number.found ? number.value : 1;
  if (slot < 1 || slot > kSlotCount) slot = 1;
  std::size_t path_start = number.found ? number.end : 2;
  if (path_start < arg.size()) {
    fields[static_cast<std::size_t>(slot - 1)] = arg.substr(path_start);
  }
  if (slot > run.slots.pass_count) run.slots.pass_count = static_cast<std::int16_t>(slot);
}

[[noreturn]] void help(Run& run) {
  run.screens.show_help();
  run.screens.screen_shutdown();
  end_process(EXIT_OK);
}

}  // namespace

void check_free_space(Run& run, std::int64_t kilobytes) {
  if (kilobytes < 0) return;
  std::uint64_t free_kilobytes = run.platform.files.free_bytes() / 1024;
  if (free_kilobytes <= static_cast<std::uint64_t>(kilobytes)) end_process(EXIT_NO_DISK_SPACE);
}

void parse_command_line(Run& run, const std::vector<std::string>& args) {
  RunOptions& o = run.options;
  PassSlotTable& slots = run.slots;
  for (const std::string& arg : args) {
    if (matches_whole(arg, "/K")) {
      o.erase_old = 1;
    } else if (matches_whole(arg, "/C")) {
      o.verify_crc = 1;
    } else if (matches_whole(arg, "/Q")) {
      o.quick_crc = 1;
    } else if (matches_whole(arg, "/F")) {
      o.call_fdnc = 1;
    } else if (matches_whole(arg, "/T")) {
      o.call_imnc = 1;
    } else if (matches_prefix(arg, "/O")) {
      read_slot_switch(run, arg, slots.output_nodelist);
    } else if (matches_prefix(arg, "/N")) {
      read_slot_switch(run, arg, slots.input_nodediff);
    } else if (matches_prefix(arg, "/I")) {
      read_slot_switch(run, arg, slots.input_nodelist);
    } else if (matches_whole(arg, "/S")) {
      o.silent = 1;
    } else if (matches_whole(arg, "/Z")) {
      o.ctrl_z = 1;
    } else if (matches_prefix(arg, "/D")) {
      // "/D" without a number asks for more than 0 KB.
      Number k = read_number(arg, 2);
      check_free_space(run, k.found ? k.value : 0);
    } else if (matches_whole(arg, "/M")) {
      o.mono = 1;
    } else if (matches_whole(arg, "/E")) {
      o.report_skips = 1;
    } else if (matches_whole(arg, "/?") || matches_whole(arg, "-?") || matches_whole(arg, "?") ||
               matches_whole(arg, "HELP")) {
      help(run);
    }
    // Anything else is ignored without a word.
  }
}
