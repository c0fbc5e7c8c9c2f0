#include "tui/styled_text.h"

#include <algorithm>

namespace zelt {

namespace {

constexpr char kEsc = 27;

}  // namespace

void StyledText::append(std::string_view piece) {
  const std::size_t room = kLimit - std::min(kLimit, bytes_.size());
  bytes_.append(piece.substr(0, room));
}

StyledText& StyledText::in(std::uint8_t attr) {
  const char switch_bytes[3] = {kEsc, 'A', static_cast<char>(attr)};
  append(std::string_view(switch_bytes, sizeof switch_bytes));
  return *this;
}

StyledText& StyledText::text(std::string_view text) {
  append(text);
  return *this;
}

StyledText& StyledText::digits(unsigned value, int width) {
  std::string number;
  do {
    number.insert(number.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  // Zeros past the limit would be dropped anyway.
  const std::size_t wanted = std::min<std::size_t>(width > 0 ? width : 0, kLimit);
  if (number.size() < wanted) number.insert(0, wanted - number.size(), '0');
  append(number);
  return *this;
}

StyledText& StyledText::line_feed() {
  append("\n");
  return *this;
}

}  // namespace zelt
