/*
 * Prints settings as CSV rows of section, key and value. First come the global lines with defaults
 * applied, then every [Sources] address not already among them, then, if a portfolio is named, its
 * lines with the section prefixed by its name. The portfolio name is checked before any settings
 * are opened.
 */
#include "SettingsCommand.h"

#include <Csv.h>
#include <DataFolder.h>
#include <FinanceSites.h>
#include <ScreenerListCommands.h>
#include <Settings.h>
#include <Sources.h>
#include <Text.h>
#include <Workspace.h>

#include <ostream>
#include <stdexcept>
#include <vector>

namespace perennia::cli {
namespace {

// The web addresses of [Sources] whose defaults the market readers and the commands hold.
void AddSourceAddresses(const GlobalSettings &aSettings, std::vector<SettingLine> &aLines)
{
    // Skips a key already present under Sources (case-insensitive), so a line from
    // GlobalSettingLines wins and each key appears once. Otherwise it adds the stored address,
    // falling back to the default.
    const auto add = [&aSettings, &aLines](std::string_view aKey, std::string_view aDefault) {
        for (const SettingLine &line : aLines)
            if (EqualsNoCase(line.section, "Sources") && EqualsNoCase(line.key, aKey))
                return;
        aLines.push_back({"Sources", std::string(aKey), aSettings.SourceAddress(aKey, aDefault)});
    };
    // Every Source value from 0 to kSourceCount - 1 is visited through its info.
    for (std::size_t i = 0; i < kSourceCount; ++i) {
        const SourceInfo &info = InfoOf(static_cast<Source>(i));
        add(info.settingKey, info.defaultAddress);
    }
    for (const FinanceSite &site : FinanceSites())
        add(site.settingKey, site.defaultAddress);
    add("DownloadPage", "");
    add(kCorvinListSource, "");
}

} // namespace

int PrintSettings(const std::filesystem::path &aDataFolder, const std::optional<std::string> &aPortfolio,
                  Date aToday, std::ostream &aOut)
{
    Workspace workspace(aDataFolder, DataFolder::ProgramFolder());
    // The name must be a plain folder name and must exist, or a runtime_error is thrown before the
    // settings are read.
    if (aPortfolio && (!IsPlainFolderName(*aPortfolio) || !workspace.Folder().PortfolioExists(*aPortfolio)))
        throw std::runtime_error("There is no portfolio named \"" + *aPortfolio + "\"");
    workspace.OpenGlobalSettings();
    std::vector<SettingLine> lines = GlobalSettingLines(workspace.Settings(), aToday);
    AddSourceAddresses(workspace.Settings(), lines);
    if (aPortfolio) {
        // The folder's own spelling of the name.
        const std::string name = workspace.Folder().FindPortfolio(*aPortfolio).value_or(*aPortfolio);
        workspace.OpenPortfolio(name);
        const std::string prefix = name + ":";
        // Each line is taken by value, so the prefix changes only the copy that is appended.
        for (SettingLine line : PortfolioSettingLines(workspace.Portfolio())) {
            line.section = prefix + line.section;
            lines.push_back(std::move(line));
        }
    }
    aOut << FormatCsvRow({"section", "key", "value"}) << "\n";
    for (const SettingLine &line : lines)
        aOut << FormatCsvRow({line.section, line.key, line.value}) << "\n";
    return 0;
}

} // namespace perennia::cli
