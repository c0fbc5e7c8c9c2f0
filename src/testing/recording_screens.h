// A Screens that draws nothing and records what a user would see, one line of
// text for each operation, in the order they came: for tests of the code that
// drives the screens.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/screens.h"

namespace zelt {

class RecordingScreens : public Screens {
 public:
  // Every operation so far, e.g. "error_box Quick CRC Failure", "show_status
  // Processing NodeDiff", "show_pass_names A|B|C" (the names as shown,
  // upper-cased), "begin_crc_check", "screen_shutdown".
  std::vector<std::string> calls;
  // Called with each call's text as it is made, e.g. to look at the files at
  // the moment an error box shows.
  std::function<void(const std::string&)> on_call;
  // The detail of each error box, alarm status and disk write error, in the
  // order they came.
  std::vector<std::string> error_details;
  // show_help and show_version answer that their text could not be written.
  bool output_fails = false;

  // Returns the calls whose text begins with `prefix`.
  std::vector<std::string> calls_starting(const std::string& prefix) const;
  // The pass's names and the boxes, in the order they were shown: what a
  // user reads of a pass.
  std::vector<std::string> names_and_boxes() const;
  // True when some call equals `call` exactly.
  bool called(const std::string& call) const;

  void screen_init() override;
  void open_main_window() override;
  void activate_main_window() override;
  void show_pass_names(const std::string& previous_nodelist, const std::string& nodediff,
                       const std::string& new_nodelist) override;
  int show_status(const std::string& text) override;
  int error_box(const std::string& message, const std::string& detail = {}) override;
  void alarm_status(const std::string& text, const std::string& detail) override;
  void headless_note(const std::string& message, const std::string& detail) override;
  void disk_write_error(const std::string& detail = {}) override;
  bool show_help() override;
  bool show_version() override;
  void begin_crc_check() override;
  void show_crc_values(std::uint16_t header_value, std::uint16_t computed) override;
  void end_crc_check() override;
  void clear_screen() override;
  void screen_shutdown() override;

 private:
  void record(std::string call);
};

}  // namespace zelt
