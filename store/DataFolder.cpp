#include "DataFolder.h"

#include "Text.h"

#include <stdexcept>

namespace perennia {

namespace fs = std::filesystem;

DataFolder::DataFolder(fs::path aRoot)
    : root_(std::move(aRoot))
{}

fs::path DataFolder::Locate(const std::optional<std::string> &aOption, const char *aEnvironmentValue,
                            const fs::path &aProgramFolder)
{
    if (aOption && !aOption->empty())
        return fs::absolute(*aOption);
    if (aEnvironmentValue != nullptr && *aEnvironmentValue != '\0')
        return fs::absolute(aEnvironmentValue);
    return aProgramFolder / std::string(FileNames::kDataFolder);
}

fs::path DataFolder::ProgramFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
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
    return EqualsNoCase(name, AllPortfoliosCaption) || EqualsNoCase(name, "General");
}

} // namespace perennia
