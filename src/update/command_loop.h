// The nodediff's command loop: builds the new nodelist from the previous
// nodelist and the nodediff, each line written with CR LF through the
// list's LineWriter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/list_changes.h"
#include "platform/text_reader.h"
#include "update/line_writer.h"

namespace zelt {

// The count behind a command letter (line[0]): blanks (space, tab, CR, LF,
// VT, FF) skipped, an optional sign, then decimal digits up to the first
// non-digit.  No digits gives 0.  The value saturates at the int64 limits, so
// an absurd count such as 99999999999999999999 means "to the end of the
// input" rather than wrapping to a small or negative number.
std::int64_t parse_count(std::string_view line);

enum class LoopEnd {
  DONE,                  // the nodediff was read to its end, every line written
  WRITE_FAILED,          // a write of the new list came short
  NODEDIFF_READ_FAILED,  // reading the nodediff failed (not its end)
  PREVIOUS_READ_FAILED,  // reading the previous nodelist failed
};

// Runs the commands: "A n" copies the next n nodediff lines, "C n" copies and
// "D n" drops the next n lines of the previous nodelist; any other line where
// a command is expected is passed over.  An input that ends inside a command
// ends that command.  Every line written is the line as read followed by
// CR LF, put to `out`, which is flushed at the end: DONE means every byte is
// in the file.  The loop stops at the first write that comes short.  `scratch`
// is the reused line buffer for the lines that cannot be handed over from a
// read buffer as they are (no allocation per line once it has held the
// longest such line).  `lines_written` counts the lines put, when not null.
// `changes`, when not null (/R), is told of every line copied, dropped or
// added, beside its write.
LoopEnd run_command_loop(TextReader& nodediff, TextReader& previous, LineWriter& out,
                         std::string& scratch, std::int64_t* lines_written,
                         ListChanges* changes = nullptr);

}  // namespace zelt
