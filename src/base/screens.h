// Everything the user sees and hears.  The run driver and the pass steps
// call these operations and pass only their texts; frames, colours and
// placement are the screens' own.  Each operation is whole: the screens keep
// their own stack of windows, and no caller opens or closes a window by
// itself.  The real implementation draws through the text-window layer;
// tests use RecordingScreens.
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

namespace zelt {

class Screens {
 public:
  virtual ~Screens() = default;

  // Prepares the screen (monochrome when /M was given) and hides the cursor.
  virtual void screen_init() = 0;
  // Opens the full-screen main window with its title and notice line.
  virtual void open_main_window() = 0;
  // Lifts the main window over every other window and makes it active.
  virtual void activate_main_window() = 0;
  // Shows the pass's three paths in the main window, each upper-cased (a-z
  // only) as it is shown; the callers' texts are left as they are.
  virtual void show_pass_names(const std::string& previous_nodelist, const std::string& nodediff,
                               const std::string& new_nodelist) = 0;
  // Opens a new status window showing `text`; 0 when the text was shown.
  virtual int show_status(const std::string& text) = 0;
  // Pops up an error box near the cursor, beeps unless /S, waits for a key or
  // about 10 seconds, and puts the screen back.  0 when it was shown.
  // `detail` names the file the message concerns and, where known, why
  // ("NODEDIFF.Z52: ARJ archives are not read"); the box shows it on a row
  // of its own under `message` (cut to what the screen holds).
  // Without a terminal: no bell, no wait; writes the message's line and
  // returns 0 at once.
  virtual int error_box(const std::string& message, const std::string& detail = {}) = 0;
  // A miss the run goes on after (a nodelist compiler not found): rings the
  // bell unless /S and shows `text` in a new status window, as show_status
  // would.  `detail` says what was looked for where.  Without a terminal the
  // text's line is written as for an error box, and no bell rings.
  virtual void alarm_status(const std::string& text, const std::string& detail) = 0;
  // Something a script must hear of though the run does what its switches
  // asked (a nodediff applied without /Q whose first line is another list's):
  // without a terminal the message's line is written as for an error box;
  // on a terminal nothing is shown and nothing waits.
  virtual void headless_note(const std::string& message, const std::string& detail) = 0;
  // Shows the disk-write-error box with its siren and waits for a key; the
  // detail names the file that could not be written.  The box stays: the
  // caller then ends the run.  Without a terminal: no siren and no wait, the
  // box's line instead.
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
  // A CRC check begins: a status window says "Calculating CRC" and the CRC
  // checkpoint window opens above it.
  virtual void begin_crc_check() = 0;
  // Shows the header's CRC and the computed CRC below the checkpoint
  // window's texts (in the active window when no check has begun).
  virtual void show_crc_values(std::uint16_t header_value, std::uint16_t computed) = 0;
  // The CRC check that began last passed: its two windows go and the screen
  // shows again what it showed before the check.  Nothing happens when no
  // check is open.
  virtual void end_crc_check() = 0;
  // Clears the whole screen (before an external program runs).
  virtual void clear_screen() = 0;
  // The run's screen ends: shows the cursor, clears the screen and gives the
  // terminal back, whatever windows are still open.
  virtual void screen_shutdown() = 0;
};

}  // namespace zelt
