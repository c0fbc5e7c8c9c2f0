// Every text that the run's steps hand to the screens: the messages of the
// error boxes, the status lines, and the details that say which file a
// message concerns and why; and the lines on standard error of what --check
// and the screens could not do.  The screens' own texts (titles, the help,
// the frames' words) stay with the windows that draw them; the reasons that
// the platform and the archive reader give come from those layers as values,
// and the findings of --check with the rules that find them (check/).
//
// A detail is the file's name and a phrase: the phrases below begin with
// what stands between the two (": " or " "), so that `path + kReadError` is
// the whole detail, "NODEDIFF.352: read error".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelt {

// --- Error boxes -----------------------------------------------------------

// A buffer could not be had; the run ends with EXIT_NO_MEMORY.
inline constexpr char kMemoryAllocationError[] = "MEMORY ALLOCATION ERROR";

// A write of the new list failed: the disk-write-error box, its siren and a
// key; the run ends with EXIT_WRITE_ERROR.
inline constexpr char kDiskWriteError[] =
    "Disk Write Error.  You might have run out of disk space.";

// A pass skipped or ended early; the run goes on with the next pass.
inline constexpr char kAlreadyExists[] = "Nodelist already exists, continuing to next pass";
inline constexpr char kNodediffError[] = "Error loading NodeDiff, continuing to next pass";
inline constexpr char kPreviousError[] = "Error loading Previous NodeList, continuing to next pass";
inline constexpr char kCreateError[] = "Error Creating New NodeList, continuing to next pass";

// An archived week could not be read because the archive library could not
// be loaded; the archive is passed over like an unusable one.
inline constexpr char kArchiveLibraryMissing[] = "Archive library missing, archive passed over";

// No nodediff for a pass: no file matches the pattern, or none that matches
// is usable.  The run ends with EXIT_NO_NODEDIFF.
inline constexpr char kNoNodediffFile[] = "ERROR Finding NodeDiff";
inline constexpr char kNoValidNodediff[] = "Unable to locate a valid NodeDiff!";

// The first lines of the nodediff and the previous list differ (/Q); the run
// ends with EXIT_CRC_FAILURE.
inline constexpr char kQuickCrcFailure[] = "Quick CRC Failure";

// A list's CRC is not the one its header line gives; the run ends with
// EXIT_CRC_FAILURE.
inline constexpr char kCrcMismatch[] = "CRC mismatch";
// The new list could not be read back for its CRC check; the run ends with
// EXIT_CRC_FAILURE.
inline constexpr char kCrcReadErrorMessage[] = "Error reading New NodeList";
// The Ctrl-Z that /Z asks for could not be written behind the improper-CRC
// marker.
inline constexpr char kCtrlZNotPlaced[] = "Unable to place CTRL-Z in Nodelist File!";

// A nodelist compiler asked for (/T, /F) is not found; the run goes on.
inline constexpr char kImncNotFound[] = "IMNC.EXE Not Found";
inline constexpr char kFdncNotFound[] = "FDNC.EXE Not Found";
// A nodelist compiler was found but the command processor that runs it
// could not be started; the run ends with EXIT_COMPILER_FAILED.
inline constexpr char kCompilerNotStarted[] = "Unable to start the command processor";

// /D found too little free space; the run ends with EXIT_NO_DISK_SPACE
// before any pass.
inline constexpr char kNotEnoughDiskSpace[] = "Not enough free disk space";

// /K did not erase an input of a week whose list is in place (read-only: its
// owner's mark to keep it, or the system refused); the run goes on and its
// exit code stays.
inline constexpr char kOldFileKept[] = "Old file kept, not erased";

// Without /Q a nodediff whose first line is not last week's list's is applied
// as asked; a run without a terminal says so in a line.
inline constexpr char kAppliedToAnotherList[] =
    "NodeDiff applied to a NodeList it was not made for";

// The /R report could not be written to standard output (its line is
// written after the screen is given back, headless or not).
inline constexpr char kReportNotWritten[] = "Unable to write the report";
// The plain help or --version's text could not be written to standard
// output; the run ends with EXIT_OUTPUT_LOST.
inline constexpr char kHelpNotWritten[] = "Unable to write the help";
inline constexpr char kVersionNotWritten[] = "Unable to write the version";

// --- The lines of --check --------------------------------------------------

// A file named after --check could not be read or holds no list; the next
// file is checked, and the run ends with EXIT_NOT_CHECKED.
inline constexpr char kListNotChecked[] = "List not checked";
// The check's lines could not be written to standard output.
inline constexpr char kCheckNotWritten[] = "Unable to write the check";
// The detail of kListNotChecked when --check names no file.
inline constexpr char kCheckNamesNoFile[] =
    "--check names no file: zelt --check [--quiet] [--json] FILE...";

// --- Status lines ----------------------------------------------------------

inline constexpr char kPerformingQuickCrc[] = "Performing QuickCRC";
inline constexpr char kProcessingNodediff[] = "Processing NodeDiff";
inline constexpr char kErasingOldFiles[] = "Erasing Old Files";
inline constexpr char kCalculatingCrc[] = "Calculating CRC";
inline constexpr char kCheckingFullList[] = "Checking Full NodeList";
inline constexpr char kInstallingFullList[] = "Installing Full NodeList";
inline constexpr char kCallingImnc[] = "Calling IMNC";
inline constexpr char kCallingFdnc[] = "Calling FDNC";

// --- Details: phrases behind a file's name ---------------------------------

// A path that does not fit a path field.
inline constexpr char kLongerThanField[] = ": longer than a path field";
// The new list of a week is there already.
inline constexpr char kAlreadyThere[] = " is already there";
// The new list appeared under its name while ZELT wrote it, made or
// installed (the commit found the name taken).
inline constexpr char kAppearedWhileWritten[] = ": appeared while it was written";
// A read of an input failed after it was opened.
inline constexpr char kReadError[] = ": read error";
// A write that /Z needed failed.
inline constexpr char kWriteFailed[] = ": write failed";
// A file read whole (an archive, a full list) could not be.
inline constexpr char kUnreadableOrTooBig[] = ": cannot be read or is larger than 64 MiB";
// Memory ran out for the buffer of a file read whole (an archive, a full
// list).
inline constexpr char kNoMemoryToReadWhole[] = ": no memory to read it whole";
// An archive whose member is of another day than the pass's week.
inline constexpr char kHoldsAnotherDay[] = ": holds another day";
// The pass's nodediff pattern matched no file.
inline constexpr char kNoFileMatches[] = ": no file matches";
// The pass's nodediff pattern matched files, none of them usable.
inline constexpr char kNoDayNumberOrArchive[] = ": no three-digit day number or usable archive";
// Files on the way to a week the pass cannot reach: "NODEDIFF.003,
// NODEDIFF.010" + this.
inline constexpr char kNotReachedEither[] = ": not reached either";
// Last week's list is missing and no earlier week's list leads to it.
inline constexpr char kNoEarlierList[] = " not found; no earlier list reaches it";
// The reasons files were passed over are joined to a detail with this.
inline constexpr char kReasonSeparator[] = "; ";
// The archive library was loaded but lacks a call that the readers use:
// "libarchive.so.13 has no archive_read_new".
inline constexpr char kLacksCall[] = " has no ";
// A file could not be opened and the file system gave no reason.
inline constexpr char kCannotBeOpened[] = "cannot be opened";
// A write failed and the file gave no reason.
inline constexpr char kWriteFailedWithoutReason[] = "write failed";
// A list checked by --check: a read failed ("NODELIST.352: read error" and
// the reason when there is one), an archive is larger than any archive
// read, a file is no nodelist ("NODELIST.352: not a nodelist: an empty
// file"), an archive's reader failed ("NODELIST.Z52: ZIP archive: " and
// the reader's words).
inline constexpr char kArchiveOver64MiB[] = ": an archive over 64 MiB";
inline constexpr char kNotANodelist[] = ": not a nodelist: ";
inline constexpr char kArchiveOfFormat[] = " archive: ";
// An archive named after --check holds no file to check.
inline constexpr char kArchiveHoldsNoFile[] = ": the archive holds no file";

// --- Details without a file ------------------------------------------------

// Where a nodelist compiler was looked for.
inline constexpr char kNotOnPath[] = "not in the current directory or on PATH";
// Memory ran out for an archive's member as it was unpacked: "NODEDIFF.Z52"
// + ": " + this.
inline constexpr char kNoMemoryForMember[] = "no memory for the unpacked member";
// Memory ran out inside a pass (a nodediff line too long to hold).
inline constexpr char kMemoryRanOut[] = "memory ran out while a pass was applied";
// A pass's plan had no step (not reached).
inline constexpr char kNoStepToTake[] = "no step to take";

// --- Details with numbers or two names -------------------------------------

// "NODEDIFF.352 and NODELIST.345: their first lines differ".
inline std::string first_lines_differ(const std::string& nodediff, const std::string& previous) {
  return nodediff + " and " + previous + ": their first lines differ";
}

// A list whose header names another year than the week it is looked at for:
// "NODELIST.358" + list_of_year(2025, kLastWeeks) gives "NODELIST.358 is
// the list of 2025, not last week's".
inline constexpr char kLastWeeks[] = "last week's";
inline constexpr char kThisWeeks[] = "this week's";
inline std::string list_of_year(int year, const std::string& not_whose) {
  return " is the list of " + std::to_string(year) + ", not " + not_whose;
}

// "NODEDIFF.352: its first line is not NODELIST.345's" (a nodediff passed
// over because it belongs to another list).
inline std::string first_line_not_of(const std::string& nodediff, const std::string& list) {
  return nodediff + ": its first line is not " + list + "'s";
}

// "NODELIST.352: memory ran out while it was made from NODEDIFF.352": memory
// ran out inside the pass that makes `list` (from `nodediff`, when known).
inline std::string memory_ran_out_making(const std::string& list, const std::string& nodediff) {
  std::string detail = list + ": memory ran out while it was made";
  if (!nodediff.empty()) detail += " from " + nodediff;
  return detail;
}

// "NODEDIFF.*: memory ran out while the pass's files were read": memory ran
// out before the pass knew its files, while it read those of `pattern`.
inline std::string memory_ran_out_reading(const std::string& pattern) {
  return pattern + ": memory ran out while the pass's files were read";
}

// "NODELIST.Z52: memory ran out while it was read and checked": memory ran
// out while --check read or checked the file `path`.
inline std::string memory_ran_out_checking(const std::string& path) {
  return path + ": memory ran out while it was read and checked";
}

// ": the archive holds 3 files and none is named NODELIST.nnn with the day
// of its name": an archive named after --check whose files (`files` of
// them, more than one) hold no list of its name.
inline std::string archive_holds_no_list(int files, const std::string& stem) {
  return ": the archive holds " + std::to_string(files) + " files and none is named " + stem +
         ".nnn with the day of its name";
}

// "FDNC.EXE: COMSPEC is unset or empty": why the compiler's command processor
// could not be started.
inline std::string compiler_not_started(const std::string& compiler, const std::string& why) {
  return compiler + ": " + why;
}

// "the current directory's file system: 1200 KB free": what /D found.
inline std::string free_space_found(std::uint64_t kilobytes) {
  return "the current directory's file system: " + std::to_string(kilobytes) + " KB free";
}

// "no memory for a stream buffer of 32767 bytes".
inline std::string no_stream_buffer(std::size_t size) {
  return "no memory for a stream buffer of " + std::to_string(size) + " bytes";
}

// "no memory for the read buffer of NODELIST.352's CRC check".
inline std::string no_crc_buffer(const std::string& path) {
  return "no memory for the read buffer of " + path + "'s CRC check";
}

// "NODELIST.352: header 21642, computed 21104": a made list's CRC mismatch.
inline std::string header_and_computed(const std::string& path, std::uint16_t claimed,
                                       std::uint16_t computed) {
  return path + ": header " + std::to_string(claimed) + ", computed " + std::to_string(computed);
}

// "; not marked: read-only": behind header_and_computed when the list could
// not be opened to be marked.
inline std::string not_marked(const std::string& why) { return "; not marked: " + why; }

// "; the marker may not be on disk: input/output error": behind
// header_and_computed when the marked list could not be flushed to disk.
inline std::string marker_not_on_disk(const std::string& why) {
  return "; the marker may not be on disk: " + why;
}

// "NODELIST.Z52: the CRC of NODELIST.352 is 21104, its header says 21642": an
// installed full list's CRC mismatch.
inline std::string full_list_crc(const std::string& name, const std::string& list,
                                 std::uint16_t computed, std::uint16_t claimed) {
  return name + ": the CRC of " + list + " is " + std::to_string(computed) + ", its header says " +
         std::to_string(claimed);
}

// --- Lines on standard error -----------------------------------------------

// A message told as a line on standard error (a run without a terminal, what
// --check or the screens could not write): "zelt: MESSAGE (DETAIL)" and a
// line feed, the part in brackets left out for an empty detail.
inline std::string error_line_text(const std::string& message, const std::string& detail) {
  std::string line = "zelt: " + message;
  if (!detail.empty()) line += " (" + detail + ")";
  return line + "\n";
}

// The detail of a line that says standard output could not be written:
// "standard output: No space left on device".
inline std::string on_standard_output(const std::string& why) { return "standard output: " + why; }

}  // namespace zelt
