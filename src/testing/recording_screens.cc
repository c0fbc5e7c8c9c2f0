#include "testing/recording_screens.h"

#include <algorithm>

#include "platform/dos_text.h"

namespace zelt {

std::vector<std::string> RecordingScreens::calls_starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

std::vector<std::string> RecordingScreens::names_and_boxes() const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (c.rfind("show_pass_names ", 0) == 0 || c.rfind("error_box ", 0) == 0) out.push_back(c);
  }
  return out;
}

bool RecordingScreens::called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void RecordingScreens::record(std::string call) {
  calls.push_back(std::move(call));
  if (on_call) on_call(calls.back());
}

void RecordingScreens::screen_init() { record("screen_init"); }
void RecordingScreens::open_main_window() { record("open_main_window"); }
void RecordingScreens::activate_main_window() { record("activate_main_window"); }

void RecordingScreens::show_pass_names(const std::string& previous_nodelist,
                                       const std::string& nodediff,
                                       const std::string& new_nodelist) {
  std::string shown = previous_nodelist + "|" + nodediff + "|" + new_nodelist;
  upper_case_a_z(shown);
  record("show_pass_names " + shown);
}

int RecordingScreens::show_status(const std::string& text) {
  record("show_status " + text);
  return 0;
}

int RecordingScreens::error_box(const std::string& message, const std::string& detail) {
  error_details.push_back(detail);
  record("error_box " + message);
  return 0;
}

void RecordingScreens::alarm_status(const std::string& text, const std::string& detail) {
  error_details.push_back(detail);
  record("alarm_status " + text);
}

void RecordingScreens::headless_note(const std::string& message, const std::string& detail) {
  error_details.push_back(detail);
  record("headless_note " + message);
}

void RecordingScreens::disk_write_error(const std::string& detail) {
  error_details.push_back(detail);
  record("disk_write_error");
}

bool RecordingScreens::show_help() {
  record("show_help");
  return !output_fails;
}

bool RecordingScreens::show_version() {
  record("show_version");
  return !output_fails;
}

void RecordingScreens::begin_crc_check() { record("begin_crc_check"); }

void RecordingScreens::show_crc_values(std::uint16_t header_value, std::uint16_t computed) {
  record("show_crc_values " + std::to_string(header_value) + " " + std::to_string(computed));
}

void RecordingScreens::end_crc_check() { record("end_crc_check"); }

void RecordingScreens::clear_screen() { record("clear_screen"); }
void RecordingScreens::screen_shutdown() { record("screen_shutdown"); }

}  // namespace zelt
