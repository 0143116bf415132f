#pragma once

#include <filesystem>
#include <string_view>

namespace perennia {

// The program file's name: the single-instance rule applies only to a copy of this name.
inline constexpr std::string_view kProgramFileName = "Perennia";
// The name a downloaded new version runs under while it replaces the program file.
inline constexpr std::string_view kNewVersionFileName = "nv";

// A second copy is refused only when it runs under the program's own file name and another copy holds the
// instance lock; a copy under any other name (the new-version hand-over) always starts.
bool RefusesSecondInstance(std::string_view aProgramFileName, bool aLockTaken);

// The running copy is a downloaded new version that is to take the program file's place.
bool IsNewVersionProgram(std::string_view aProgramFileName);

// A downloaded new version left beside the program after the hand-over is deleted at the next start.
void RemoveDownloadedNewVersion(const std::filesystem::path &aProgramFolder);

} // namespace perennia
