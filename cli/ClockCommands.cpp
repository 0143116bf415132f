/*
 * Runs three commands that need no portfolio: the market clock, the update check and a finance
 * site's address for a symbol. RunClockCommand dispatches on the first word. The clock reads
 * either a UTC moment given with --now or a clock shifted to --today. The other two commands build
 * GlobalSettings from the data folder, which is located only when they call the request's
 * dataFolder function. Usage problems throw ClockUsageError; a missing address or an unusable
 * answer is written to the error stream and the command returns 1.
 */
#include "ClockCommands.h"

#include <Calendar.h>
#include <CurlHttpClient.h>
#include <DataFolder.h>
#include <FinanceSites.h>
#include <MarketClock.h>
#include <Ports.h>
#include <Settings.h>
#include <Sources.h>
#include <VersionCheck.h>

#include <ctime>
#include <ostream>

namespace perennia::cli {
namespace {

// 1970-01-01 on the day scale.
constexpr int64_t kUnixEpochDay = 719163;

// The system's local time at a UTC moment, with the offset the system's zone has at that moment.
DateTime LocalAt(DateTime aUtc)
{
    // Subtracting the epoch's milliseconds from the day-scale milliseconds gives milliseconds
    // since 1970, which are truncated to whole seconds for localtime_r. tm_gmtoff, the zone's
    // offset in seconds east of UTC at that moment, is then added back in milliseconds; an offset
    // of 7200 adds 7,200,000.
    const std::time_t seconds = static_cast<std::time_t>((aUtc.msecs - kUnixEpochDay * kMsecsPerDay) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return DateTime{aUtc.msecs + static_cast<int64_t>(local.tm_gmtoff) * 1000};
}

// A UTC moment written YYYY-MM-DDTHH:MM:SSZ.
DateTime ParseUtcMoment(const std::string &aText)
{
    // The shape is checked first: 20 characters, with T at index 10 and Z at index 19.
    // ParseIsoDateTime then validates the first 19 characters. The Z is required but not otherwise
    // used.
    const std::optional<DateTime> moment = aText.size() == 20 && aText[10] == 'T' && aText[19] == 'Z'
                                               ? ParseIsoDateTime(aText.substr(0, 19))
                                               : std::nullopt;
    if (!moment)
        throw ClockUsageError("\"" + aText + "\" is not a time of the form YYYY-MM-DDTHH:MM:SSZ");
    return *moment;
}

int PrintClock(const ClockCommandRequest &aRequest, std::ostream &aOut)
{
    const auto &words = aRequest.words;
    std::optional<std::string> now;
    // --now may appear once, either as two words or as --now=VALUE. A second --now, a --now with
    // no following word, or any other word falls through to the usage error.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--now" && i + 1 < words.size() && !now)
            now = words[++i];
        else if (words[i].rfind("--now=", 0) == 0 && !now)
            now = words[i].substr(6);
        else
            throw ClockUsageError("clock takes only --now YYYY-MM-DDTHH:MM:SSZ");
    }
    ClockReading reading;
    if (now) {
        const DateTime utc = ParseUtcMoment(*now);
        // A given moment fixes both UTC and local time, so the output is the same on every run.
        // Without --now, the clock reads the present, shifted to the --today day when one was
        // given.
        reading = ReadMarketClock(utc, LocalAt(utc));
    } else {
        reading = ReadMarketClock(DayShiftedClock(aRequest.today));
    }
    aOut << "local," << reading.local << "\neastern," << reading.eastern << "\nlabel," << reading.label
         << "\ncountdown," << reading.countdown << "\n";
    return 0;
}

int CheckVersion(const ClockCommandRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    // The request's words include the command itself, so a size of 1 means no arguments.
    if (aRequest.words.size() != 1)
        throw ClockUsageError("version-check takes no arguments");
    // The data folder is located only here, through the request's function, so the clock command
    // never needs one.
    const GlobalSettings settings(aRequest.dataFolder(), DataFolder::ProgramFolder());
    const CurlHttpClientFactory clients(CurlOptions::FromSettings(settings));
    const VersionCheck check
        = CheckForNewVersion(*clients.NewClient(), SourceAddresses::FromSettings(settings));
    // A missing update address is not a failure: the fixed message goes to the output and the exit
    // code is 0.
    switch (check.outcome) {
    case VersionCheck::Outcome::NoAddress:
        aOut << kNoUpdateAddress << "\n";
        return 0;
    case VersionCheck::Outcome::Unusable:
        aErr << "perennia-cli: the update address gave no version number\n";
        return 1;
    case VersionCheck::Outcome::Answered:
        break;
    }
    // Only an answered check reaches here; newer prints as the words true or false.
    aOut << "latest," << check.latest << "\nnewer," << (check.newer ? "true" : "false") << "\n";
    return 0;
}

int PrintSiteAddress(const ClockCommandRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    const auto &words = aRequest.words;
    if (words.size() != 3)
        throw ClockUsageError("site takes 2 arguments");
    // For an unknown name, the error lists every site's caption in order, separated by commas.
    const FinanceSite *site = FinanceSiteNamed(words[1]);
    if (site == nullptr) {
        std::string names;
        for (const FinanceSite &each : FinanceSites())
            names += (names.empty() ? "" : ", ") + std::string(each.caption);
        throw ClockUsageError("\"" + words[1] + "\" is not one of the sites " + names);
    }
    const GlobalSettings settings(aRequest.dataFolder(), DataFolder::ProgramFolder());
    const std::string setting = SiteAddressSetting(settings, *site);
    // An empty setting means the site has no address; the message names its [Sources] key so the
    // user can set it.
    if (setting.empty()) {
        aErr << "perennia-cli: " << site->caption << " has no address ([Sources] " << site->settingKey
             << ")\n";
        return 1;
    }
    // SymbolPageAddress combines the setting with the symbol and yields nothing unless the result
    // is an http or https address.
    const std::optional<std::string> address = SymbolPageAddress(setting, words[2]);
    if (!address) {
        aErr << "perennia-cli: \"" << setting << "\" and \"" << words[2]
             << "\" make no http or https address\n";
        return 1;
    }
    aOut << *address << "\n";
    return 0;
}

} // namespace

int RunClockCommand(const ClockCommandRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    // Any first word other than clock or version-check is handled as site; Run sends only these
    // three words here.
    const std::string &command = aRequest.words.at(0);
    if (command == "clock")
        return PrintClock(aRequest, aOut);
    if (command == "version-check")
        return CheckVersion(aRequest, aOut, aErr);
    return PrintSiteAddress(aRequest, aOut, aErr);
}

} // namespace perennia::cli
