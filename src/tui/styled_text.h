// Text for a window in its colours: characters and attribute switches in
// order, built with typed calls in place of a format string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelt {

// Each character shows in the attribute of the switch before it, or in the
// window's text attribute when no switch comes first.  The text is held in
// the layer's in-line form: a switch is the three bytes ESC 'A' attr.  At
// most kLimit bytes of that form are kept and what would go past is dropped,
// switches and line feeds alike, so that one piece of output cannot run on
// through a window's rows however long the text handed in.
class StyledText {
 public:
  static constexpr std::size_t kLimit = 255;

  // The characters that follow show in `attr`.
  StyledText& in(std::uint8_t attr);
  // `text` as it is (a line feed in it goes to the next row, ESC 'A' x in it
  // switches the attribute, as the layer's write does).
  StyledText& text(std::string_view text);
  // `value` in decimal with zeros in front to `width` digits (more digits
  // when it needs them).
  StyledText& digits(unsigned value, int width);
  // The cursor goes to column 0 of the next row.
  StyledText& line_feed();

  // The in-line form, at most kLimit bytes.
  std::string_view bytes() const { return bytes_; }

 private:
  void append(std::string_view piece);
  std::string bytes_;
};

}  // namespace zelt
