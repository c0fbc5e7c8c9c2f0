// The program's screens drawn through the text-window layer: the main window
// with the pass's names, status windows, error boxes with their bell and
// time-out, the help screen, the CRC checkpoint window, and the disk-write
// error box with its siren.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/text_window.h"
#include "run/run_options.h"
#include "screen/screens.h"

// The line shown under the title of the main window and the help screen.
extern const char kNoticeLine[];
// The help screen's lines, interior rows 6 to 19.
extern const char* const kHelpLines[14];

class WindowScreens : public Screens {
 public:
  // `options` is read when the screens need `silent` and `mono`, so it may be
  // filled after construction.
  WindowScreens(const RunOptions& options, TextWindowLayer& layer, Speaker& speaker, Clock& clock);

  void screen_init() override;
  void open_main_window() override;
  void activate_main_window() override;
  void show_pass_names(std::string& previous_nodelist, std::string& nodediff,
                       std::string& new_nodelist) override;
  int show_status(const std::string& text) override;
  void close_status() override;
  int error_box(const std::string& message) override;
  void alarm_beep() override;
  // Shows the box, sounds the siren (about 3.5 seconds, whatever /S says),
  // shows its texts and waits for one key without discarding earlier ones.
  // Then returns: end_on_write_error closes the box and ends the run.
  void disk_write_error() override;
  void show_help() override;
  void open_crc_checkpoint() override;
  void show_crc_values(std::uint16_t header_value, std::uint16_t computed) override;
  int close_top_window() override;
  void clear_screen() override;
  void screen_shutdown() override;

  int main_window_handle() const { return main_window_handle_; }
  int status_window_handle() const { return status_window_handle_; }

 private:
  void siren();

  const RunOptions& options_;
  TextWindowLayer& layer_;
  Speaker& speaker_;
  Clock& clock_;
  int main_window_handle_ = 0;
  int status_window_handle_ = 0;
};
