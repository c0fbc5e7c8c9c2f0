// The PC speaker: tones of a given frequency, for the disk-error siren.
#pragma once

namespace zelt {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // True when start_tone really sounds.
  virtual bool plays_tones() const = 0;
  // Starts a tone of `hz` hertz; 18 Hz and below make no sound.
  virtual void start_tone(unsigned hz) = 0;
  virtual void stop_tone() = 0;
  // Rings the terminal's bell once: the siren's stand-in where tones cannot
  // play, so a siren is never silent on a terminal.
  virtual void ring_bell() = 0;
};

// No speaker and no terminal (headless): tones and bell make no sound.
class SilentSpeaker : public Speaker {
 public:
  bool plays_tones() const override { return false; }
  void start_tone(unsigned) override {}
  void stop_tone() override {}
  void ring_bell() override {}
};

// The speaker of a Linux virtual console, played with KIOCSOUND on the
// console's descriptor `fd`; on any other terminal tones are silent and the
// bell is a BEL written to `fd`.
class ConsoleSpeaker : public Speaker {
 public:
  explicit ConsoleSpeaker(int fd);
  ~ConsoleSpeaker() override;
  bool plays_tones() const override { return plays_tones_; }
  void start_tone(unsigned hz) override;
  void stop_tone() override;
  void ring_bell() override;

 private:
  int fd_;
  bool plays_tones_ = false;
};

}  // namespace zelt
