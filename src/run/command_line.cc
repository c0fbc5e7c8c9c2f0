#include "run/command_line.h"

#include <cstddef>

#include "platform/dos_names.h"
#include "platform/dos_text.h"

namespace zelt {

namespace {

// Case-blind (a-z only) equality of the whole argument with `literal`.
bool matches_whole(const std::string& arg, const char* literal) {
  return names_equal_case_blind(arg, literal);
}

// Case-blind equality of the argument's first two characters with `literal`.
bool matches_prefix(const std::string& arg, const char* literal) {
  return arg.size() >= 2 && names_equal_case_blind(arg.substr(0, 2), literal);
}

// "/I", "/N", "/O": a slot number and a path.  Without a number the slot is
// 1 and the path starts right after the prefix; without a path the field
// keeps what it held.  A slot outside 1-10 means slot 1.  A path longer than
// a field holds is kept whole: the pass then refuses it with the message of
// the file it names, rather than working on a cut name.
void read_slot_switch(PassSlotTable& slots, const std::string& arg,
                      std::array<std::string, kSlotCount>& fields) {
  SignedDecimal number = read_signed_decimal(arg, 2);
  std::int64_t slot = number.found ? number.value : 1;
  if (slot < 1 || slot > kSlotCount) slot = 1;
  std::size_t path_start = number.found ? number.end : 2;
  if (path_start < arg.size()) {
    fields[static_cast<std::size_t>(slot - 1)] = arg.substr(path_start);
  }
  if (slot > slots.pass_count) slots.pass_count = static_cast<std::int16_t>(slot);
}

// The arguments after --check, from `first`.
CheckRequest read_check_arguments(const std::vector<std::string>& args, std::size_t first) {
  CheckRequest request;
  bool options = true;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && matches_whole(arg, "--quiet")) {
      request.quiet = true;
    } else if (options && matches_whole(arg, "--json")) {
      request.json = true;
    } else {
      request.files.push_back(arg);
    }
  }
  return request;
}

}  // namespace

bool enough_free_space(FileSystem& files, std::int64_t kilobytes) {
  if (kilobytes < 0) return true;
  std::uint64_t free_kilobytes = files.free_bytes() / 1024;
  return free_kilobytes > static_cast<std::uint64_t>(kilobytes);
}

CommandLine parse_command_line(const std::vector<std::string>& args, FileSystem& files) {
  CommandLine line;
  RunOptions& o = line.options;
  PassSlotTable& slots = line.slots;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
      read_slot_switch(slots, arg, slots.output_nodelist);
    } else if (matches_prefix(arg, "/N")) {
      read_slot_switch(slots, arg, slots.input_nodediff);
    } else if (matches_prefix(arg, "/I")) {
      read_slot_switch(slots, arg, slots.input_nodelist);
    } else if (matches_whole(arg, "/S")) {
      o.silent = 1;
    } else if (matches_whole(arg, "/Z")) {
      o.ctrl_z = 1;
    } else if (matches_prefix(arg, "/D")) {
      // "/D" without a number asks for more than 0 KB.
      SignedDecimal k = read_signed_decimal(arg, 2);
      if (!enough_free_space(files, k.found ? k.value : 0)) {
        line.end = CommandLineEnd::NO_DISK_SPACE;
        return line;
      }
    } else if (matches_whole(arg, "/M")) {
      o.mono = 1;
    } else if (matches_whole(arg, "/E")) {
      o.report_skips = 1;
    } else if (matches_whole(arg, "/R")) {
      o.report_changes = 1;
    } else if (matches_whole(arg, "/RJ")) {
      o.report_changes = 1;
      o.report_json = 1;
    } else if (matches_whole(arg, "/?") || matches_whole(arg, "-?") || matches_whole(arg, "?") ||
               matches_whole(arg, "HELP") || matches_whole(arg, "--help") ||
               matches_whole(arg, "-h")) {
      // --help and -h as POSIX programs know them, beside the DOS words.
      line.end = CommandLineEnd::SHOW_HELP;
      return line;
    } else if (matches_whole(arg, "--version")) {
      line.end = CommandLineEnd::SHOW_VERSION;
      return line;
    } else if (matches_whole(arg, "--check")) {
      line.end = CommandLineEnd::CHECK_LISTS;
      line.check = read_check_arguments(args, i + 1);
      return line;
    }
    // Anything else is ignored without a word.
  }
  return line;
}

}  // namespace zelt
