// Checking one nodelist, held whole in memory: its header's CRC against the
// computed one, and the rules of FTS-5000 (rev. 5) and FTS-5001 (rev. 6)
// for its lines.  Pure over the bytes: nothing here reads a file or writes
// anywhere but to the sink it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "check/problem.h"

namespace zelt {

// Why `bytes` is not a nodelist at all, or nullopt when it may be one: an
// empty file, or one whose first byte is not the ';' of a header comment.
std::optional<std::string> not_a_list(std::span<const std::uint8_t> bytes);

// The CRC-16 of a list as the /C verification computes it (every byte after
// the first line feed, a final Ctrl-Z left out), except that every line
// end is counted as CR LF: a line ended by a line feed alone counts as if a
// CR stood before it.  A list with CR LF throughout gives the /C value.
std::uint16_t crc_as_crlf(std::span<const std::uint8_t> bytes);

// What checking one list found besides its problems.
struct ListSummary {
  // The header's check value (the five digits after its last colon), when
  // it has one.
  std::optional<std::uint32_t> header_crc;
  std::uint16_t computed_crc = 0;
  std::size_t lines = 0;    // lines before the Ctrl-Z (a last line without line end counts)
  std::size_t entries = 0;  // data lines among them (every line not a comment)
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;

  // True when the header has a check value and it is not the computed CRC.
  bool crc_differs() const { return header_crc && *header_crc != computed_crc; }
};

// Checks one list whose bytes come in pieces (as a file is read), and
// passes its problems to a sink: the same as check_list over the pieces
// joined, in the memory of one line and of the problems found (they are
// passed at the end, since the CRC's, on line 1, is known only then).
class ListChecker {
 public:
  // A check of the list of the file whose name gives the day `name_day`
  // (see check_list), whose problems go to `sink`.
  ListChecker(std::optional<int> name_day, ProblemSink& sink);
  ~ListChecker();
  ListChecker(const ListChecker&) = delete;
  ListChecker& operator=(const ListChecker&) = delete;

  // The next bytes of the list, in order; a piece may end anywhere (in a
  // line, between a CR and its LF).
  void feed(std::span<const std::uint8_t> bytes);

  // Once every byte is fed: passes every problem to the sink, in file
  // order, and gives the summary.  Call it once.
  ListSummary finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Checks the list `bytes` (for which not_a_list gave nullopt) and passes
// every problem to `sink`, in file order (by line, and within a line from
// the CRC and the header's rules to the line end, the bytes, then the
// fields left to right).  `name_day` is the day number of the file's name
// (its extension of three digits), when it has one: the header's day must
// be it.  The counts of the summary are those of the problems passed.
ListSummary check_list(std::span<const std::uint8_t> bytes, std::optional<int> name_day,
                       ProblemSink& sink);

}  // namespace zelt
