// The entries of a nodelist (FTS-5000): which lines are entries, the
// address each one has from the list's structure, and its fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/ascii.h"

namespace zelt {

// A node's address zone:net/node.
struct NodeAddress {
  std::int64_t zone = 0;
  std::int64_t net = 0;
  std::int64_t node = 0;
  bool operator==(const NodeAddress&) const = default;
};

// "zone:net/node".
std::string address_text(const NodeAddress& address);

// Where a list's reading stands: the zone and net that the last Zone,
// Region or Host line set.  A list (or a segment of one) starts in zone 0,
// net 0 until its first such line.
struct ListPlace {
  std::int64_t zone = 0;
  std::int64_t net = 0;
  bool operator==(const ListPlace&) const = default;
};

// The address of `line` read at `place`, which it moves on: "Zone,n" is
// n:n/0 and sets zone and net to n; "Region,n" and "Host,n" are zone:n/0 and
// set the net to n; any other keyword (Hub, Pvt, Hold, Down, none, or one
// the format does not name) is the node zone:net/n of the current net.
// Keywords are matched case-blind (a-z only).  No address for a line that
// is no entry: a comment (';' first), an empty line, or a line whose second
// field is not a decimal number of up to 18 digits; such a line leaves
// `place` as it was.
std::optional<NodeAddress> entry_address(std::string_view line, ListPlace& place);

// False for a line that cannot move a list's place: one whose first byte is
// not the first letter of Zone, Region or Host (in either case), such as a
// node's line (",5,...", "Pvt,5,...") or a comment.  entry_address leaves
// `place` as it was for every such line; one for which this is true may
// move it or not (a Hub's line does not).
inline bool may_move_place(std::string_view line) {
  if (line.empty()) return false;
  const char first = fold_a_z(line[0]);
  return first == 'Z' || first == 'R' || first == 'H';
}

// The fields of an entry line in the order they stand: the keyword, the
// number, name, location, sysop, phone and speed, and the flags (the rest
// of the line, commas and all).
enum class EntryField : std::uint8_t { STATUS, NUMBER, NAME, LOCATION, SYSOP, PHONE, SPEED, FLAGS };
constexpr std::size_t kEntryFields = 8;
// Every field, in the order they stand.
constexpr std::array<EntryField, kEntryFields> kEveryEntryField = {
    EntryField::STATUS, EntryField::NUMBER, EntryField::NAME,  EntryField::LOCATION,
    EntryField::SYSOP,  EntryField::PHONE,  EntryField::SPEED, EntryField::FLAGS};

// The field's place among the fields: 0 for STATUS ... 7 for FLAGS.
constexpr std::size_t field_index(EntryField field) { return static_cast<std::size_t>(field); }

// An entry line's fields, each a view of the line's bytes (valid as long
// as they are); a field a short line lacks is empty.
class EntryFields {
 public:
  std::string_view operator[](EntryField field) const { return fields_[field_index(field)]; }
  std::string_view& operator[](EntryField field) { return fields_[field_index(field)]; }

 private:
  std::array<std::string_view, kEntryFields> fields_{};
};

// `line` split at its commas into its fields; never fails.
EntryFields entry_fields(std::string_view line);

// The field's name in the report: "status", "number", "name", "location",
// "sysop", "phone", "speed", "flags".
const char* entry_field_name(EntryField field);

}  // namespace zelt
