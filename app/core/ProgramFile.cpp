#include "ProgramFile.h"

namespace perennia {

bool RefusesSecondInstance(std::string_view aProgramFileName, bool aLockTaken)
{
    return !aLockTaken && aProgramFileName == kProgramFileName;
}

bool IsNewVersionProgram(std::string_view aProgramFileName)
{
    return aProgramFileName == kNewVersionFileName;
}

void RemoveDownloadedNewVersion(const std::filesystem::path &aProgramFolder)
{
    std::error_code ignored;
    std::filesystem::remove(aProgramFolder / std::string(kNewVersionFileName), ignored);
}

} // namespace perennia
