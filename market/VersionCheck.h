#pragma once

#include "HttpClient.h"

#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class GlobalSettings;
class SourceAddresses;

// The program's own version, 4.4.1 written without dots.
inline constexpr int kProgramVersionNumber = 441;

inline constexpr const char *kNoUpdateAddress = "No update address is set";

// The version number an answer of the update endpoint gives: only an answer with status 200 whose body,
// blanks and line ends trimmed, is 1 to 9 digits. Anything else gives none.
std::optional<int> VersionFromAnswer(const HttpResponse &aAnswer);

struct VersionCheck
{
    enum class Outcome { NoAddress, Unusable, Answered };
    Outcome outcome = Outcome::NoAddress;
    int latest = 0;
    // latest is greater than the program's own version.
    bool newer = false;
};

// Asks the update endpoint ([Sources] UpdateEndpoint) for "version.txt". Without an address nothing is
// asked. The answer is only read as a number: nothing that comes from the endpoint is ever run or saved.
VersionCheck CheckForNewVersion(HttpClient &aClient, const SourceAddresses &aSources);

// "Version N is out." with N dotted as the program writes its own (442 as 4.4.2) when it has three digits.
std::string NewVersionText(int aLatest);

// The page ([Sources] DownloadPage, empty by default) where a new version can be fetched by hand; none
// when it is not set or is not an http or https address.
std::optional<std::string> DownloadPage(const GlobalSettings &aSettings);

} // namespace perennia
