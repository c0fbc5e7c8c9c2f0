/*
 * Turns nodelist lines into addresses and fields. A caller feeds the lines of a list to
 * entry_address in order with one ListPlace, because Zone, Region and Host lines change the place
 * that later lines are numbered from. entry_fields splits a single line and needs no such state.
 */
#include "update/list_entry.h"

#include "text/ascii.h"

namespace {

// At most 18 digits: the number fits an int64 whatever they are.
constexpr std::size_t kMaxDigits = 18;

std::optional<std::int64_t> read_number(std::string_view text) {
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string address_text(const NodeAddress& address) {
  return std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
         std::to_string(address.node);
}

std::optional<NodeAddress> entry_address(std::string_view line, ListPlace& place) {
  if (line.empty() || line[0] == ';') return std::nullopt;
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view keyword = line.substr(0, comma);
  std::string_view rest = line.substr(comma + 1);
  const std::optional<std::int64_t> number = read_number(rest.substr(0, rest.find(',')));
  // Checked before the keyword so that a malformed Zone or Host line cannot move `place`.
  if (!number) return std::nullopt;
  if (names_equal_case_blind(keyword, "Zone")) {
    place = ListPlace{*number, *number};
    return NodeAddress{*number, *number, 0};
  }
  if (names_equal_case_blind(keyword, "Region") || names_equal_case_blind(keyword, "Host")) {
    place.net = *number;
    return NodeAddress{place.zone, *number, 0};
  }
  return NodeAddress{place.zone, place.net, *number};
}

// The fields are views into the caller's text, which must outlive them.
EntryFields entry_fields(std::string_view line) {
  EntryFields fields{};
  for (int i = 0; i < FLAGS; ++i) {
    const std::size_t comma = line.find(',');
    fields[i] = line.substr(0, comma);
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
  // Seven commas are used up by now, so any further ones stay in the flags.
  fields[FLAGS] = line;
  return fields;
}

const char* entry_field_name(int field) {
  // In the order of EntryField; `field` must be 0 to 7.
  static const char* const names[kEntryFields] = {"status", "number", "name",  "location",
                                                  "sysop",  "phone",  "speed", "flags"};
  return names[field];
}
