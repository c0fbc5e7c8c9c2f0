#include "update/command_loop.h"

#include "platform/dos_text.h"

namespace zelt {

std::int64_t parse_count(std::string_view line) {
  std::size_t i = 1;
  while (i < line.size() && is_blank(line[i])) ++i;
  return read_signed_decimal(line, i).value;
}

namespace {

// The loop, once with the /R listener (kReport) and once without, so that a
// run without /R does exactly the work of the plain loop.
template <bool kReport>
LoopEnd command_loop(TextReader& nodediff, TextReader& previous, LineWriter& out,
                     std::string& scratch, std::int64_t* lines_written, ListChanges* changes) {
  std::int64_t written = 0;
  LoopEnd end = LoopEnd::DONE;
  std::string_view line;
  while (nodediff.read_line_view(scratch, line)) {
    const char command = line.empty() ? '\0' : line[0];
    if (command != 'A' && command != 'C' && command != 'D') continue;
    const std::int64_t count = parse_count(line);
    TextReader& source = command == 'A' ? nodediff : previous;
    for (std::int64_t done = 0; done < count; ++done) {
      if (!source.read_line_view(scratch, line)) break;  // the input ended inside the command
      if (command == 'D') {
        if constexpr (kReport) changes->deleted(line);
        continue;
      }
      if constexpr (kReport) {
        if (command == 'A') changes->added(line);
        if (command == 'C') changes->copied(line);
      }
      if (!out.put_line(line)) {
        end = LoopEnd::WRITE_FAILED;
        break;
      }
      ++written;
    }
    if (end != LoopEnd::DONE) break;
    if (previous.failed()) {
      end = LoopEnd::PREVIOUS_READ_FAILED;
      break;
    }
  }
  if (end == LoopEnd::DONE && nodediff.failed()) end = LoopEnd::NODEDIFF_READ_FAILED;
  if (end == LoopEnd::DONE && !out.flush()) end = LoopEnd::WRITE_FAILED;
  if (lines_written != nullptr) *lines_written = written;
  return end;
}

}  // namespace

LoopEnd run_command_loop(TextReader& nodediff, TextReader& previous, LineWriter& out,
                         std::string& scratch, std::int64_t* lines_written, ListChanges* changes) {
  if (changes != nullptr) {
    return command_loop<true>(nodediff, previous, out, scratch, lines_written, changes);
  }
  return command_loop<false>(nodediff, previous, out, scratch, lines_written, nullptr);
}

}  // namespace zelt
