/*
 * Asks the update endpoint for a plain version number, compares it with kProgramVersionNumber, and
 * formats the message and download page that go with a newer one.
 */
#include "VersionCheck.h"

#include "FinanceSites.h"
#include "Sources.h"

#include <Settings.h>
#include <Text.h>

#include <algorithm>

namespace perennia {

std::optional<int> VersionFromAnswer(const HttpResponse &aAnswer)
{
    if (!aAnswer.ok || aAnswer.status != 200)
        return std::nullopt;
    const std::string_view text = Trim(aAnswer.body);
    // At most 9 digits keeps the number below 1,000,000,000, inside int's range.
    if (text.empty() || text.size() > 9
        || !std::all_of(text.begin(), text.end(), [](char aChar) { return aChar >= '0' && aChar <= '9'; }))
        return std::nullopt;
    int number = 0;
    for (const char digit : text)
        number = number * 10 + (digit - '0');
    return number;
}

VersionCheck CheckForNewVersion(HttpClient &aClient, const SourceAddresses &aSources)
{
    VersionCheck check;
    if (aSources.BaseOf(Source::UpdateEndpoint).empty())
        return check;
    const HttpResponse answer = aClient.Get(aSources.AddressOf(Source::UpdateEndpoint, "/version.txt"),
                                            InfoOf(Source::UpdateEndpoint).userAgent);
    const std::optional<int> latest = VersionFromAnswer(answer);
    // An unusable answer gives latest 0, so newer stays false; with 442 against 441 newer is true.
    check.outcome = latest ? VersionCheck::Outcome::Answered : VersionCheck::Outcome::Unusable;
    check.latest = latest.value_or(0);
    check.newer = check.latest > kProgramVersionNumber;
    return check;
}

std::string NewVersionText(int aLatest)
{
    std::string number = std::to_string(aLatest);
    // Only three-digit numbers are dotted: 442 gives "4.4.2", 1000 stays "1000".
    if (number.size() == 3)
        number = {number[0], '.', number[1], '.', number[2]};
    return "Version " + number + " is out.";
}

std::optional<std::string> DownloadPage(const GlobalSettings &aSettings)
{
    // The setting has no built-in page.
    std::string address(Trim(aSettings.SourceAddress("DownloadPage", "")));
    if (!IsWebAddress(address))
        return std::nullopt;
    return address;
}

} // namespace perennia
