// Doubles of the console's devices: a display that records what it is asked
// to show, a standard output that keeps its characters, and a speaker that
// records its tones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/screen_image.h"
#include "tui/speaker.h"
#include "tui/text_window.h"

namespace zelt {

class RecordingDisplay : public Display {
 public:
  void begin() override { ++begins; }
  void show(const ScreenImage& image) override {
    ++shows;
    last = image;
    if (on_show) on_show(image);
  }
  void end() override { ++ends; }

  int begins = 0, shows = 0, ends = 0;
  ScreenImage last;  // the picture of the latest show
  // Called with every picture as it is shown.
  std::function<void(const ScreenImage&)> on_show;
};

class StringOutput : public CharOutput {
 public:
  void put_char(unsigned char c) override { text += static_cast<char>(c); }
  // Keeps the text, or with `fail_with` set keeps nothing and fails with it.
  int put_text(const std::string& more) override {
    if (fail_with != 0) return fail_with;
    text += more;
    return 0;
  }
  std::string text;   // every character sent, in order
  int fail_with = 0;  // the error number put_text fails with (0: it does not)
};

class RecordingSpeaker : public Speaker {
 public:
  bool plays_tones() const override { return tones; }
  void start_tone(unsigned hz) override {
    if (on_first_tone && started.empty()) on_first_tone();
    started.push_back(hz);
    ++playing;
  }
  void stop_tone() override {
    ++stops;
    --playing;
  }
  void ring_bell() override { ++bells; }

  bool tones = false;             // what plays_tones answers
  std::vector<unsigned> started;  // the frequency of every tone started
  int stops = 0, playing = 0, bells = 0;
  // Called once, as the first tone starts.
  std::function<void()> on_first_tone;
};

}  // namespace zelt
