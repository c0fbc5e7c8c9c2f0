#include "update/list_entry.h"

#include <bit>
#include <cstring>

#include "text/ascii.h"

namespace zelt {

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
  // Fields are short: a loop over their bytes finds a comma sooner than a
  // search would.
  if (line.empty() || line[0] == ';') return std::nullopt;
  std::size_t comma = 0;
  while (comma < line.size() && line[comma] != ',') ++comma;
  if (comma == line.size()) return std::nullopt;
  const std::string_view keyword = line.substr(0, comma);
  std::size_t end = comma + 1;
  while (end < line.size() && line[end] != ',') ++end;
  const std::optional<std::int64_t> number = read_number(line.substr(comma + 1, end - comma - 1));
  if (!number) return std::nullopt;
  if (!keyword.empty()) {
    if (names_equal_case_blind(keyword, "Zone")) {
      place = ListPlace{*number, *number};
      return NodeAddress{*number, *number, 0};
    }
    if (names_equal_case_blind(keyword, "Region") || names_equal_case_blind(keyword, "Host")) {
      place.net = *number;
      return NodeAddress{place.zone, *number, 0};
    }
  }
  return NodeAddress{place.zone, place.net, *number};
}

EntryFields entry_fields(std::string_view line) {
  EntryFields fields;
  std::size_t field = 0;
  std::size_t start = 0;
  // A comma at `at` ends the field being read; the one that ends the speed
  // also sets the flags, the rest of the line, and returns true.
  auto comma = [&](std::size_t at) {
    fields[static_cast<EntryField>(field++)] = line.substr(start, at - start);
    start = at + 1;
    if (field != field_index(EntryField::FLAGS)) return false;
    fields[EntryField::FLAGS] = line.substr(start);
    return true;
  };
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: each byte that is a comma has its high bit set
    // in `commas`, the first byte lowest.
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    for (; i + 8 <= line.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, line.data() + i, 8);
      const std::uint64_t x = word ^ 0x2c2c2c2c2c2c2c2cull;  // commas become zero bytes
      std::uint64_t commas = ~(((x & kLow7) + kLow7) | x | kLow7);
      while (commas != 0) {
        if (comma(i + static_cast<std::size_t>(std::countr_zero(commas)) / 8)) return fields;
        commas &= commas - 1;
      }
    }
  }
  for (; i < line.size(); ++i) {
    if (line[i] == ',' && comma(i)) return fields;
  }
  fields[static_cast<EntryField>(field)] = line.substr(start);
  return fields;
}

const char* entry_field_name(EntryField field) {
  static const char* const names[kEntryFields] = {"status", "number", "name",  "location",
                                                  "sysop",  "phone",  "speed", "flags"};
  return names[field_index(field)];
}

}  // namespace zelt
