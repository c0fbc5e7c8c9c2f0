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

class WindowScreens : public Screens {
 public:
  // Draws through `layer` as `options` say (`silent`, `mono`); `layer`,
  // `speaker` and `clock` must outlive the screens.  With `plain_help` the
  // help is written to standard output as plain lines instead of drawn.
  WindowScreens(const RunOptions& options, TextWindowLayer& layer, Speaker& speaker, Clock& clock,
                bool plain_help = false);

  void screen_init() override;
  void open_main_window() override;
  void activate_main_window() override;
  void show_pass_names(std::string& previous_nodelist, std::string& nodediff,
                       std::string& new_nodelist) override;
  int show_status(const std::string& text) override;
  void close_status() override;
  int error_box(const std::string& message, const std::string& detail = {}) override;
  void alarm_beep() override;
  // Shows the box, sounds the siren (about 3.5 seconds, whatever /S says),
  // shows its texts and waits for one key without discarding earlier ones.
  // Then returns: end_on_write_error closes the box and ends the run.
  void disk_write_error() override;
  void show_help() override;
  void show_version() override;
  void open_crc_checkpoint() override;
  void show_crc_values(std::uint16_t header_value, std::uint16_t computed) override;
  int close_top_window() override;
  void clear_screen() override;
  void screen_shutdown() override;

  int main_window_handle() const { return main_window_handle_; }
  int status_window_handle() const { return status_window_handle_; }

 private:
  void siren();

  const RunOptions options_;
  TextWindowLayer& layer_;
  Speaker& speaker_;
  Clock& clock_;
  const bool plain_help_;
  int main_window_handle_ = 0;
  int status_window_handle_ = 0;
};
