// The error-box texts of a pass, shared by its resolution and its
// application.
#pragma once

constexpr const char* kAlreadyExists = "Nodelist already exists, continuing to next pass";
constexpr const char* kNodediffError = "Error loading NodeDiff, continuing to next pass";
constexpr const char* kPreviousError = "Error loading Previous NodeList, continuing to next pass";
constexpr const char* kCreateError = "Error Creating New NodeList, continuing to next pass";
