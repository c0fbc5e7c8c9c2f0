// The program's screens drawn through the text-window layer: the main window
// with the pass's names, status windows, error boxes with their bell and
// time-out, the help screen, the CRC checkpoint window, and the disk-write
// error box with its siren.
#pragma once

#include <cstdint>
#include <string>

#include "base/run_options.h"
#include "base/screens.h"
#include "platform/clock.h"
#include "tui/speaker.h"
#include "tui/text_window.h"

namespace zelt {

// Where the screens write besides the display.
struct ScreensOutput {
  // The help goes to standard output as plain lines instead of being drawn.
  bool plain_help = false;
  // There is no terminal: nothing waits for a key, rings the bell or sounds
  // the siren, the help is written as plain lines, and every message a box
  // would show goes to `errors` as one line ("zelt: " message " (" detail
  // ")").
  bool headless = false;
  // Standard error: the lines of a run without a terminal, and the line that
  // says the help or version text could not be written.  Null: nowhere.
  CharOutput* errors = nullptr;
};

class WindowScreens : public Screens {
 public:
  // Draws through `layer` as `options` say (`silent`, `mono`); `layer`,
  // `speaker`, `clock` and `output.errors` must outlive the screens.
  WindowScreens(const RunOptions& options, TextWindowLayer& layer, Speaker& speaker, Clock& clock,
                ScreensOutput output = {});

  void screen_init() override;
  void open_main_window() override;
  void activate_main_window() override;
  void show_pass_names(const std::string& previous_nodelist, const std::string& nodediff,
                       const std::string& new_nodelist) override;
  int show_status(const std::string& text) override;
  int error_box(const std::string& message, const std::string& detail = {}) override;
  // Rings the bell (a BEL byte on standard output) unless /S was given or
  // there is no terminal (ScreensOutput::headless).
  void alarm_beep();
  void alarm_status(const std::string& text, const std::string& detail) override;
  void headless_note(const std::string& message, const std::string& detail) override;
  // Shows the box, sounds the siren (about 3.5 seconds, whatever /S says),
  // shows its texts and waits for one key without discarding earlier ones.
  // Then returns with the box open; the run ends next.  Without a terminal
  // the box opens all the same and its line is written, with no siren and
  // no wait.
  void disk_write_error(const std::string& detail = {}) override;
  bool show_help() override;
  bool show_version() override;
  void begin_crc_check() override;
  void show_crc_values(std::uint16_t header_value, std::uint16_t computed) override;
  void end_crc_check() override;
  void clear_screen() override;
  void screen_shutdown() override;

  int main_window_handle() const { return main_window_handle_; }
  int status_window_handle() const { return status_window_handle_; }

 private:
  void siren();
  // Closes the window on top, putting back what it covered.
  void close_top_window();
  // The line of a message on standard error, whether headless or not.
  void error_line(const std::string& message, const std::string& detail);
  // Writes `text` to standard output; false, with the line of the message
  // `not_written` on standard error, when it could not be written.
  bool write_output(const std::string& text, const char* not_written);

  const RunOptions options_;
  TextWindowLayer& layer_;
  Speaker& speaker_;
  Clock& clock_;
  const ScreensOutput output_;
  int main_window_handle_ = 0;
  int status_window_handle_ = 0;
  // A CRC check's two windows are open (begin_crc_check, not yet ended).
  bool crc_check_open_ = false;
};

}  // namespace zelt
