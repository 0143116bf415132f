/*
 * Finds the data folder and the portfolio folders and files inside it. Locate picks the root from
 * an option, an environment value, the program's own folder or the user's data home. Names below
 * the root are resolved without regard to letter case by Entry and FindPortfolio. Both prefer the
 * exact spelling and fall back to a directory scan. IsPlainFolderName screens the names given to
 * the portfolio lookups, so that only a single folder name is joined to the root.
 */
#include "DataFolder.h"

#include "Text.h"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace perennia {

namespace fs = std::filesystem;

DataFolder::DataFolder(fs::path aRoot)
    : root_(std::move(aRoot))
{}

namespace {

fs::path UserDataFolder(const DataFolder::UserDataHome &aUser)
{
    // A relative XDG_DATA_HOME is not valid and is ignored, as the base directory rules say.
    if (aUser.xdgDataHome != nullptr && *aUser.xdgDataHome == '/')
        return fs::path(aUser.xdgDataHome) / "Perennia";
    // For example, XDG_DATA_HOME set to the relative "data" with HOME at /home/u gives
    // /home/u/.local/share/Perennia.
    if (aUser.home != nullptr && *aUser.home != '\0')
        return fs::path(aUser.home) / ".local" / "share" / "Perennia";
    return {};
}

} // namespace

DataFolder::UserDataHome DataFolder::UserDataHome::FromEnvironment()
{
    return {std::getenv("XDG_DATA_HOME"), std::getenv("HOME")};
}

fs::path DataFolder::Locate(const std::optional<std::string> &aOption, const char *aEnvironmentValue,
                            const fs::path &aProgramFolder, const UserDataHome &aUser)
{
    if (aOption && !aOption->empty())
        return fs::absolute(*aOption);
    if (aEnvironmentValue != nullptr && *aEnvironmentValue != '\0')
        return fs::absolute(aEnvironmentValue);
    const fs::path beside = aProgramFolder / std::string(FileNames::kDataFolder);
    std::error_code error;
    // The folder beside the program is chosen when it already exists or when the program folder is
    // writable, so that it can be made there.
    if (fs::is_directory(beside, error) || ::access(aProgramFolder.c_str(), W_OK) == 0)
        return beside;
    const fs::path user = UserDataFolder(aUser);
    // With no usable user home, the path beside the program is returned even though it may not be
    // writable.
    return user.empty() ? beside : user;
}

bool DataFolder::IsUserDataFolder(const fs::path &aLocated, const UserDataHome &aUser)
{
    const fs::path user = UserDataFolder(aUser);
    return !user.empty() && aLocated == user;
}

fs::path DataFolder::ProgramFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current directory is used as the program's folder.
    return error ? fs::current_path() : program.parent_path();
}

void DataFolder::Create() const
{
    fs::create_directories(root_);
}

std::vector<std::string> DataFolder::Portfolios() const
{
    std::vector<std::string> names;
    std::error_code error;
    // A listing error ends the scan quietly with the names found so far; an unreadable root gives
    // none.
    for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            names.push_back(it->path().filename().string());
    }
    return names;
}

std::optional<std::string> DataFolder::FindPortfolio(std::string_view aName) const
{
    if (!IsPlainFolderName(aName))
        return std::nullopt;
    std::error_code error;
    // The exact spelling is tried first, so it wins over any other spelling and no scan is needed.
    if (fs::is_directory(root_ / std::string(aName), error))
        return std::string(aName);
    for (const std::string &name : Portfolios()) {
        if (EqualsNoCase(name, aName))
            return name;
    }
    return std::nullopt;
}

fs::path DataFolder::PortfolioFolder(std::string_view aName) const
{
    if (!IsPlainFolderName(aName))
        throw std::invalid_argument("\"" + std::string(aName)
                                    + "\" cannot be the name of a portfolio folder");
    return root_ / FindPortfolio(aName).value_or(std::string(aName));
}

fs::path DataFolder::Entry(const fs::path &aFolder, std::string_view aName)
{
    const fs::path exact = aFolder / std::string(aName);
    std::error_code error;
    if (fs::exists(exact, error))
        return exact;
    for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error)) {
        if (EqualsNoCase(it->path().filename().string(), aName))
            return it->path();
    }
    return exact;
}

bool IsPlainFolderName(std::string_view aName)
{
    if (aName.empty() || aName == "." || aName == "..")
        return false;
    for (char c : aName) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool IsReservedPortfolioName(std::string_view aName)
{
    const std::string_view name = Trim(aName);
    // Trimming first means " general " is reserved too.
    return EqualsNoCase(name, AllPortfoliosCaption) || EqualsNoCase(name, "General");
}

} // namespace perennia
