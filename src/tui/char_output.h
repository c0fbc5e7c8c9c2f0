// Where single characters and texts go besides the screen: the process's
// standard output (the bell, the plain help) and standard error (the lines of
// a run without a terminal).
#pragma once

#include <string>

namespace zelt {

// Where the text-window layer's standard_output_char sends its character
// (the process's standard output), or where the lines of a run without a
// terminal go (standard error).
class CharOutput {
 public:
  virtual ~CharOutput() = default;
  virtual void put_char(unsigned char c) = 0;
  // Sends every character of `text`, in order.  0 when all of them went out,
  // else the system's error number of the failure (ENOSPC, EBADF ...).
  virtual int put_text(const std::string& text) {
    for (char c : text) put_char(static_cast<unsigned char>(c));
    return 0;
  }
};

// Writes to file descriptor 1, unbuffered.
class StdoutCharOutput : public CharOutput {
 public:
  void put_char(unsigned char c) override;
  int put_text(const std::string& text) override;  // in one write where it can
};

// Writes to file descriptor 2, unbuffered.
class StderrCharOutput : public CharOutput {
 public:
  void put_char(unsigned char c) override;
  int put_text(const std::string& text) override;  // in one write where it can
};

}  // namespace zelt
