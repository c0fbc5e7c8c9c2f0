// Everything the user sees and hears.  The run driver and the pass steps
// call these operations and pass only their texts; frames, colours and
// placement are the screens' own.  The real implementation draws through the
// text-window layer; tests use RecordingScreens.
//
// Without a terminal the screens draw nothing and wait for nobody: every
// message that a box would show (error boxes, the disk-write-error box, a
// nodelist compiler not found) becomes one line on standard error instead,
// "zelt: " + the message + " (" + the detail + ")", the part in brackets
// left out when there is no detail.  A run with nothing to report writes
// nothing there.
#pragma once

#include <cstdint>
#include <string>

class Screens {
 public:
  virtual ~Screens() = default;

  // Prepares the screen (monochrome when /M was given) and hides the cursor.
  virtual void screen_init() = 0;
  // Opens the full-screen main window with its title and notice line.
  virtual void open_main_window() = 0;
  // Lifts the main window over every other window and makes it active.
  virtual void activate_main_window() = 0;
  // Shows the pass's three paths, upper-casing each in place (a-z only).
  virtual void show_pass_names(std::string& previous_nodelist, std::string& nodediff,
                               std::string& new_nodelist) = 0;
  // Opens a new status window showing `text`; 0 when the text was shown.
  virtual int show_status(const std::string& text) = 0;
  // Drops the latest status window from the stack (its picture stays).
  virtual void close_status() = 0;
  // Pops up an error box near the cursor, beeps unless /S, waits for a key or
  // about 10 seconds, and puts the screen back.  0 when it was shown.
  // `detail` names the file the message concerns and, where known, why
  // ("NODEDIFF.Z52: ARJ archives are not read"); the box shows `message`
  // alone, and the detail is for where there is no screen to show it on.
  // Without a terminal: beeps unless /S, writes the message's line and
  // returns 0 at once.
  virtual int error_box(const std::string& message, const std::string& detail = {}) = 0;
  // Rings the bell unless /S was given.
  virtual void alarm_beep() = 0;
  // A miss the run goes on after (a nodelist compiler not found): rings the
  // bell unless /S and shows `text` in a new status window, as alarm_beep and
  // show_status would.  `detail` says what was looked for where.  Without a
  // terminal the text's line is written as for an error box.
  virtual void alarm_status(const std::string& text, const std::string& detail) = 0;
  // Shows the disk-write-error box with its siren and waits for a key; the
  // detail names the file that could not be written.  The caller then ends
  // the run (end_on_write_error).  Without a terminal: no siren and no wait,
  // the box's line instead.
  virtual void disk_write_error(const std::string& detail = {}) = 0;
  // Sets the screen up itself, shows the help screen and waits for a key; or,
  // with nothing to draw on or standard output not a terminal, writes the
  // help text to standard output as plain lines, drawing nothing.  False
  // when that text could not be written; a line on standard error says so.
  virtual bool show_help() = 0;
  // Writes the program's name and version and a line with its licence to
  // standard output; draws nothing.  False when they could not be written; a
  // line on standard error says so.
  virtual bool show_version() = 0;
  // Opens the CRC checkpoint window.
  virtual void open_crc_checkpoint() = 0;
  // Shows the header's CRC and the computed CRC in the checkpoint window.
  virtual void show_crc_values(std::uint16_t header_value, std::uint16_t computed) = 0;
  // Closes the window on top, putting back what it covered.
  virtual int close_top_window() = 0;
  // Clears the whole screen (before an external program runs).
  virtual void clear_screen() = 0;
  // Shows the cursor, clears the screen and gives the terminal back.
  virtual void screen_shutdown() = 0;
};
