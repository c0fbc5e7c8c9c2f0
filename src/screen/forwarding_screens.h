// A Screens that passes every call on to another one, chosen after
// construction.  The run record needs its Screens when it is made, while the
// console needs the run's options: main makes the run with this forwarder and
// points it at the console's screens once the console is open.
#pragma once

#include "base/screens.h"

class ForwardingScreens : public Screens {
 public:
  Screens* target = nullptr;  // must be set before the first call

  void screen_init() override { target->screen_init(); }
  void open_main_window() override { target->open_main_window(); }
  void activate_main_window() override { target->activate_main_window(); }
  void show_pass_names(std::string& previous_nodelist, std::string& nodediff,
                       std::string& new_nodelist) override {
    target->show_pass_names(previous_nodelist, nodediff, new_nodelist);
  }
  int show_status(const std::string& text) override { return target->show_status(text); }
  void close_status() override { target->close_status(); }
  int error_box(const std::string& message) override { return target->error_box(message); }
  void alarm_beep() override { target->alarm_beep(); }
  void disk_write_error() override { target->disk_write_error(); }
  void show_help() override { target->show_help(); }
  void open_crc_checkpoint() override { target->open_crc_checkpoint(); }
  void show_crc_values(std::uint16_t header_value, std::uint16_t computed) override {
    target->show_crc_values(header_value, computed);
  }
  int close_top_window() override { return target->close_top_window(); }
  void clear_screen() override { target->clear_screen(); }
  void screen_shutdown() override { target->screen_shutdown(); }
};
