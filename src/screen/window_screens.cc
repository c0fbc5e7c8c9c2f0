#include "screen/window_screens.h"

#include <algorithm>
#include <string>

#include "base/messages.h"
#include "platform/dos_text.h"
#include "platform/tty.h"

namespace zelt {

namespace {

// Attributes (foreground on background).
constexpr std::uint8_t kClearedScreen = 0x0F;      // white on black
constexpr std::uint8_t kDiskErrorBorder = 0x13;    // cyan on blue
constexpr std::uint8_t kFileName = 0x1A;           // light green on blue
constexpr std::uint8_t kFrame = 0x1B;              // light cyan on blue
constexpr std::uint8_t kComputedCrc = 0x1C;        // light red on blue
constexpr std::uint8_t kStatusText = 0x1E;         // yellow on blue
constexpr std::uint8_t kInterior = 0x1F;           // white on blue
constexpr std::uint8_t kTitle = 0x30;              // black on cyan
constexpr std::uint8_t kDiskErrorText = 0x4A;      // light green on red
constexpr std::uint8_t kDiskErrorInterior = 0x4E;  // yellow on red
constexpr std::uint8_t kErrorMessage = 0x4E;       // yellow on red
constexpr std::uint8_t kErrorFrame = 0x4F;         // white on red
constexpr std::uint8_t kNotice = 0x5E;             // yellow on magenta
constexpr std::uint8_t kBlinkingDone = 0x9E;       // yellow on blue, blinking

// An error box waits this many clock ticks (about 10 seconds) for a key.
constexpr int kErrorBoxTicks = 182;
// The pass's names stand on interior rows 12 to 14 of the main window, whose
// interior has 23 rows.
constexpr int kFirstNameRow = 12;
constexpr int kMainInteriorRows = 23;

// The line shown under the title of the main window and the help screen.
const char kNoticeLine[] =
    " Applies this week's nodediff to last week's nodelist -- ZELT for POSIX ";

// The help screen's lines, interior rows 6 to 19.
const char* const kHelpLines[14] = {
    "   /K  --  Deletes the old nodelist and this week's nodediff after",
    "           processing them.",
    "   /M  --  Monochrome Mode.",
    "   /Q  --  Calculates the quick CRC.",
    "   /C  --  Calculates the CRC of the new nodelist.",
    "   /F  --  Call FDNC to process the nodelist.",
    "   /T  --  Call IMNC to process the nodelist.",
    "   /S  --  Tell ZELT to not beep when an error occurs.",
    "   /DK --  There must be K amount of disk space (in KBytes.)",
    "   /I[n][PathName] - Input Nodelist file, upto 10.",
    "   /N[n][PathName] - Input Nodediff file, upto 10.",
    "   /O[n][PathName] - Output Nodelist file, upto 10.",
    "   /Z  --  Tell ZELT to place ^Z at end of new nodelist.",
    "   /E  --  Exit with code 5 when a file of a pass could not be opened.",
};

// The switches that the help screen has no room for (its picture stays as
// it is): the plain help lists them after the help words, so that it names
// every switch that the command line reads.
const char* const kMoreHelpLines[] = {
    "   /R  --  After the run, writes what each new nodelist changed to",
    "           standard output.",
    "   /RJ --  The same report as one JSON object per line.",
    "   --check [--quiet] [--json] FILE...  --  Checks each nodelist FILE",
    "           (plain or archived): its CRC and its lines; nothing else is done.",
};

// The program's version, as CMakeLists.txt's project() gives it (the
// compile definition ZELT_VERSION of this library): the titles, the help
// and --version show it.
constexpr char kVersion[] = ZELT_VERSION;

// What --version writes.
std::string version_text() {
  return std::string("zelt ") + kVersion +
         "\nLicense MIT <https://opensource.org/licenses/MIT>: free to use, change and share; "
         "no warranty.\n";
}

// The help's heading, "ZELT v" the version " -- Help Screen": the help
// screen's title (a space either side) and the plain help's first line.
std::string help_heading() { return std::string("ZELT v") + kVersion + " -- Help Screen"; }

// The help as plain lines, for a pipe, a file or cron's mail: the help
// screen's texts without its frame and key prompt, the help words, and the
// switches the screen has no room for.
std::string plain_help_text() {
  std::string text = help_heading() + "\n";
  text += "Applies this week's nodediff to last week's nodelist -- ZELT for POSIX\n\n";
  text += "Usage: zelt [switches]\n\n";
  for (const char* line : kHelpLines) text += std::string(line) + "\n";
  text += "   HELP, /?, -?, ?, --help, -h  --  This help.  --version  --  The version.\n";
  text += "\n";
  for (const char* line : kMoreHelpLines) text += std::string(line) + "\n";
  text += "\nFor more information, read the docs! (man zelt)\n";
  return text;
}

// `text` as plain printable ASCII: every control byte and every byte above
// 126 becomes '?', so that a line on standard error is one line whatever a
// file name holds.
std::string printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '?';
  }
  return shown;
}

// A layer result as the integer the screens hand on.
int code(WindowResult result) { return static_cast<int>(result); }

}  // namespace

WindowScreens::WindowScreens(const RunOptions& options, TextWindowLayer& layer, Speaker& speaker,
                             Clock& clock, ScreensOutput output)
    : options_(options), layer_(layer), speaker_(speaker), clock_(clock), output_(output) {}

void WindowScreens::error_line(const std::string& message, const std::string& detail) {
  if (output_.errors == nullptr) return;
  output_.errors->put_text(error_line_text(printable(message), printable(detail)));
}

bool WindowScreens::write_output(const std::string& text, const char* not_written) {
  const int error = layer_.standard_output_text(text);
  if (error == 0) return true;
  error_line(not_written, on_standard_output(error_number_text(error)));
  return false;
}

void WindowScreens::screen_init() {
  layer_.video_init();
  if (options_.mono) layer_.set_mono();
  layer_.hide_cursor();
  layer_.flush();
}

void WindowScreens::open_main_window() {
  main_window_handle_ =
      layer_.open({0, 0, 24, 79}, BoxStyle::double_line, kFrame, kInterior).handle;
  layer_.title(std::string(" ZELT -- NodeDiff Processor, v") + kVersion + " ",
               TitlePosition::centred, kTitle);
  layer_.print_centered(2, kNotice, kNoticeLine);
  layer_.go_to(3, 0);
  layer_.flush();
}

void WindowScreens::activate_main_window() {
  layer_.activate(main_window_handle_);
  layer_.flush();
}

void WindowScreens::show_pass_names(const std::string& previous_nodelist,
                                    const std::string& nodediff, const std::string& new_nodelist) {
  activate_main_window();
  // The names of an earlier pass may have been longer (and wrapped further):
  // blank every row from the first name's down, so that no tail of them is
  // left behind a shorter name.
  layer_.set_attr(kInterior);
  for (int row = kFirstNameRow; row < kMainInteriorRows; ++row) {
    layer_.go_to(row, 0);
    layer_.clear_to_end_of_row();
  }
  layer_.go_to(kFirstNameRow, 0);
  // The names are shown upper-cased; the paths themselves keep their spelling.
  std::string previous_shown = previous_nodelist;
  std::string nodediff_shown = nodediff;
  std::string new_shown = new_nodelist;
  upper_case_a_z(previous_shown);
  layer_.write(StyledText()
                   .in(kInterior)
                   .text("Previous NodeList:   ")
                   .in(kFileName)
                   .text(previous_shown)
                   .line_feed());
  upper_case_a_z(nodediff_shown);
  layer_.write(StyledText()
                   .in(kInterior)
                   .text("Current NodeDiff:    ")
                   .in(kFileName)
                   .text(nodediff_shown)
                   .line_feed());
  upper_case_a_z(new_shown);
  layer_.write(
      StyledText().in(kInterior).text("Current NodeList:    ").in(kFileName).text(new_shown));
  layer_.flush();
}

int WindowScreens::show_status(const std::string& text) {
  const OpenedWindow status = layer_.open({16, 51, 18, 73}, BoxStyle::double_line, kFrame, kFrame);
  status_window_handle_ = status.handle;
  if (!status) {
    // Without its window the text would land on whatever window is active.
    return code(status.result);
  }
  layer_.border_text(" ZELT Status ", BorderRow::top, 5, kTitle);
  const WindowResult shown = layer_.print_centered(0, kStatusText, text);
  layer_.flush();
  return code(shown);
}

int WindowScreens::error_box(const std::string& message, const std::string& detail) {
  if (output_.headless) {
    // Nobody can see the box or press its key: the message is told, not shown.
    error_line(message, detail);
    return code(WindowResult::ok);
  }
  const auto [y, x] = layer_.cursor();
  const int columns = layer_.screen_columns();
  // The detail (the file and why) stands on a row of its own under the
  // message, cut to what the screen holds; a box without one is the
  // message's row alone.
  std::string shown_detail = detail;
  const std::size_t room = static_cast<std::size_t>(std::max(columns - 4, 3));
  if (shown_detail.size() > room) shown_detail = shown_detail.substr(0, room - 3) + "...";
  const int rows = shown_detail.empty() ? 1 : 2;
  const int n = static_cast<int>(std::max(message.size(), shown_detail.size()));
  // From row 21 down (row 20 for a box with a detail) the box stands above
  // the cursor, its bottom row two rows above it; otherwise it starts two
  // rows below.
  const int top = y <= 21 - rows ? y + 2 : y - 3 - rows;
  int left = x;
  if (x + n + 3 >= columns) left = columns - 1 - (n + 3);
  if (left < 0) return code(WindowResult::does_not_fit);
  const OpenedWindow box = layer_.open({top, left, top + 1 + rows, left + n + 3},
                                       BoxStyle::single_line, kErrorFrame, kErrorFrame);
  if (!box) return code(box.result);
  layer_.title("[ Error ]", TitlePosition::centred, kErrorFrame);
  layer_.set_attr(kErrorMessage);
  layer_.write(' ');
  layer_.write(message);
  if (!shown_detail.empty()) {
    layer_.go_to(1, 0);
    layer_.write(' ');
    layer_.write(shown_detail);
  }
  alarm_beep();
  layer_.wait_key_timed(kErrorBoxTicks);  // flushes; the key is not used
  layer_.close();
  layer_.set_cursor(y, x);
  layer_.flush();
  return code(WindowResult::ok);
}

void WindowScreens::alarm_beep() {
  // Without a terminal nobody hears a bell: the byte would only land in
  // standard output (a cron job's mail, a /R report's file).
  if (options_.silent != 1 && !output_.headless) layer_.standard_output_char(7);
}

void WindowScreens::alarm_status(const std::string& text, const std::string& detail) {
  alarm_beep();  // nothing without a terminal
  show_status(text);
  if (output_.headless) error_line(text, detail);
}

void WindowScreens::headless_note(const std::string& message, const std::string& detail) {
  if (output_.headless) error_line(message, detail);
}

void WindowScreens::siren() {
  // Where the speaker cannot play, the bell rings once so that the siren is
  // never silent; the sweep keeps its timing either way.
  if (!speaker_.plays_tones()) speaker_.ring_bell();
  for (unsigned hz = 0; hz <= 1500; hz += 3) {
    speaker_.start_tone(hz);
    clock_.sleep_ms(7);
    speaker_.stop_tone();
  }
}

void WindowScreens::disk_write_error(const std::string& detail) {
  layer_.open({10, 4, 12, 75}, BoxStyle::double_line, kDiskErrorBorder, kDiskErrorInterior);
  if (output_.headless) {
    error_line(kDiskWriteError, detail);
    return;
  }
  layer_.flush();  // the box stands empty while the siren sounds
  siren();
  layer_.print_centered(0, kDiskErrorText, kDiskWriteError);
  layer_.border_text("Press Any Key", BorderRow::bottom, 30, kDiskErrorText);
  layer_.read_key();  // flushes; keys typed earlier count
}

bool WindowScreens::show_help() {
  if (output_.plain_help || output_.headless)
    return write_output(plain_help_text(), kHelpNotWritten);
  screen_init();
  layer_.open({1, 2, 24, 77}, BoxStyle::double_line, kFrame, kInterior);
  layer_.title(" " + help_heading() + " ", TitlePosition::centred, kFrame);
  layer_.print_centered(2, kNotice, kNoticeLine);
  layer_.write("\n\n\n\n\n\n");
  constexpr int kLines = static_cast<int>(sizeof kHelpLines / sizeof kHelpLines[0]);
  for (int i = 0; i < kLines; ++i) {
    layer_.write(kHelpLines[i]);
    if (i + 1 < kLines) layer_.write('\n');
  }
  layer_.print_centered(21, kFileName, "Press any key to continue.");
  layer_.print_centered(4, kComputedCrc, "For more information, read the docs!");
  layer_.read_key();  // flushes; keys typed earlier count
  layer_.show_cursor();
  layer_.close();
  layer_.flush();
  return true;
}

bool WindowScreens::show_version() { return write_output(version_text(), kVersionNotWritten); }

void WindowScreens::begin_crc_check() {
  show_status(kCalculatingCrc);
  crc_check_open_ = true;
  layer_.open({5, 20, 15, 57}, BoxStyle::double_line, kFrame, kInterior);
  layer_.title(" ZELT - NodeDiff CRC CheckPoint ", TitlePosition::centred, kTitle);
  layer_.write(StyledText()
                   .line_feed()
                   .line_feed()
                   .in(kBlinkingDone)
                   .text("  NodeDiff processing is complete.")
                   .in(kInterior)
                   .line_feed());
  layer_.write("  Please stand by while the CRC is\n");
  layer_.write("  being calculated.\n");
  layer_.flush();
}

void WindowScreens::show_crc_values(std::uint16_t header_value, std::uint16_t computed) {
  layer_.write(StyledText()
                   .line_feed()
                   .text("  ")
                   .in(kInterior)
                   .text("Actual CRC:          ")
                   .in(kStatusText)
                   .digits(header_value, 5)
                   .line_feed());
  layer_.write(StyledText()
                   .text("  ")
                   .in(kInterior)
                   .text("Computed CRC:        ")
                   .in(kComputedCrc)
                   .digits(computed, 5)
                   .line_feed());
  layer_.flush();
}

void WindowScreens::end_crc_check() {
  if (!crc_check_open_) return;
  crc_check_open_ = false;
  close_top_window();  // the checkpoint window
  close_top_window();  // "Calculating CRC"
}

void WindowScreens::close_top_window() {
  layer_.close();
  layer_.flush();
}

void WindowScreens::clear_screen() {
  layer_.clear_screen(kClearedScreen);
  layer_.flush();
}

void WindowScreens::screen_shutdown() {
  layer_.show_cursor();
  clear_screen();
  layer_.video_done();
}

}  // namespace zelt
