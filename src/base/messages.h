// The screen texts that more than one part of the program shows.
#pragma once

// A buffer could not be had; the run ends with EXIT_NO_MEMORY.
inline constexpr char kMemoryAllocationError[] = "MEMORY ALLOCATION ERROR";

// A pass skipped or ended early; the run goes on with the next pass.
inline constexpr char kAlreadyExists[] = "Nodelist already exists, continuing to next pass";
inline constexpr char kNodediffError[] = "Error loading NodeDiff, continuing to next pass";
inline constexpr char kPreviousError[] = "Error loading Previous NodeList, continuing to next pass";
inline constexpr char kCreateError[] = "Error Creating New NodeList, continuing to next pass";

// An archived week could not be read because the archive library could not
// be loaded; the archive is passed over like an unusable one.
inline constexpr char kArchiveLibraryMissing[] = "Archive library missing, archive passed over";
