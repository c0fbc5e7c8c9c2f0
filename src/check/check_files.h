// `zelt --check [--quiet] [--json] FILE...`: reads each named list, plain or
// archived (a zipped full list as a network ships it), checks it
// (check/list_check.h) and writes what it found, headless, to standard
// output; a file that is not checked says why on standard error.
//
// A plain list is read in pieces and checked as it is read, so that its
// size takes no memory; an archive is read whole (at most kMaxMemberBytes,
// as every archive ZELT reads) and each of its lists is checked:
// every member named as the archive with a day's three digits (FSXNET.Z52
// holds FSXNET.352; NODELIST.Z52 may hold NODELIST.052 and NODELIST.152), in
// archive order, or when none is named so its only regular member.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "platform/file_system.h"

namespace zelt {

// What the command line asked to check, and how to write it.
struct CheckRequest {
  bool quiet = false;  // --quiet: only the problems, no summary lines
  bool json = false;   // --json: one JSON object a line instead of text
  std::vector<std::string> files;
};

// Where the check's lines go: standard output, standard error, or a test's
// buffer.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // Writes all `n` bytes; 0 when every one went out, else the error number
  // of the write that failed (EPIPE for a reader that has gone).
  virtual int write(const char* bytes, std::size_t n) = 0;
};

// Standard output and standard error, through platform/tty.h.
class StandardOutput : public TextOutput {
 public:
  int write(const char* bytes, std::size_t n) override;
};
class StandardError : public TextOutput {
 public:
  int write(const char* bytes, std::size_t n) override;
};

// Checks every file of `request` in order and writes to `out`, per list,
// each problem as "FILE:LINE: CODE: SEVERITY: TEXT" and then (without
// --quiet) a summary line "FILE: CRC header H, computed C (ok|differs|
// none); N entries; E errors, W warnings, N notes", FILE being the path
// as given, "ARCHIVE(MEMBER)" for a member of an archive; under --json
// one object a line per problem ({"kind":"problem","file","member","line",
// "code","severity","text"}) and per summary ({"kind":"summary","file",
// "member","header_crc","computed_crc","crc","lines","entries","errors",
// "warnings","notes"}), "member" only for a member of an archive.
// A file that cannot be read or is not a list gets the line "zelt: List
// not checked (FILE: why)" on `err` and the next file is checked.  Returns
// EXIT_NOT_CHECKED when a file was not checked, else EXIT_CRC_FAILURE when
// a list's CRC differs from its header, else EXIT_LIST_ERRORS when a list
// broke a rule whose severity is error, else EXIT_OK (warnings and notes
// change nothing).  When `out` fails, its line on `err` ("zelt: Unable to
// write the check (standard output: why)") and EXIT_OUTPUT_LOST in place
// of EXIT_OK; a reader that has gone (EPIPE) ends the writing silently.
ExitCode check_lists(FileSystem& files, std::pmr::memory_resource& memory,
                     const CheckRequest& request, TextOutput& out, TextOutput& err);

}  // namespace zelt
