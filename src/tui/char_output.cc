#include "tui/char_output.h"

#include "platform/tty.h"

namespace zelt {

void StdoutCharOutput::put_char(unsigned char c) { write_standard_output(static_cast<char>(c)); }

int StdoutCharOutput::put_text(const std::string& text) {
  return write_standard_output_text(text.data(), text.size());
}

void StderrCharOutput::put_char(unsigned char c) {
  const char byte = static_cast<char>(c);
  write_standard_error_text(&byte, 1);
}

int StderrCharOutput::put_text(const std::string& text) {
  return write_standard_error_text(text.data(), text.size());
}

}  // namespace zelt
