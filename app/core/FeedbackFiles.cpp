/*
 * Names, writes and mails kept reports. FeedbackFileName builds a time-stamped name.
 * KeepFeedbackText tries serials 1, 2, … until a new file can be created. MailtoAddress turns a
 * report into a mailto: link with CR LF line ends.
 */
#include "FeedbackFiles.h"

#include <EmailAddress.h>

#include <Calendar.h>
#include <FinanceSites.h>
#include <Text.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace perennia {
namespace {

// The counter goes this far before the folder is taken to be unusable.
constexpr int kMostFilesPerSecond = 10000;

// Mail bodies break lines with CR LF; a lone LF or CR becomes one.
std::string WithMailLineEnds(std::string_view aText)
{
    std::string text;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '\r') {
            text += "\r\n";
            // CR LF is one line end, so its LF is skipped: "a\r\nb" and "a\nb" both give "a\r\nb".
            if (i + 1 < aText.size() && aText[i + 1] == '\n')
                ++i;
        } else if (aText[i] == '\n') {
            text += "\r\n";
        } else {
            text += aText[i];
        }
    }
    return text;
}

} // namespace

std::string FeedbackFileName(std::string_view aKind, DateTime aNow, int aSerial)
{
    const Date day = DateOf(aNow);
    const CivilDate civil = CivilFromDate(day);
    // Seconds since the day's start; 13:05:09 is 47109 seconds and prints as 130509.
    const int64_t seconds = (aNow.msecs - MakeDateTime(day).msecs) / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", civil.year, civil.month, civil.day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    std::string name = std::string(aKind) + "-" + stamp;
    // Serial 1 adds nothing; serial 3 adds "-3".
    if (aSerial > 1)
        name += "-" + std::to_string(aSerial);
    return name + ".txt";
}

std::filesystem::path KeepFeedbackText(const std::filesystem::path &aDataFolder, std::string_view aKind,
                                       std::string_view aText, DateTime aNow)
{
    const std::filesystem::path &folder = aDataFolder;
    std::error_code error;
    for (int serial = 1; serial <= kMostFilesPerSecond; ++serial) {
        const std::filesystem::path file = folder / FeedbackFileName(aKind, aNow, serial);
        // "x": the file is created only when no file of that name exists, so nothing kept is replaced.
        std::FILE *out = std::fopen(file.c_str(), "wbx");
        if (out == nullptr) {
            // A name that is taken moves on to the next serial; any other failure to create ends
            // the search.
            if (std::filesystem::exists(file))
                continue;
            throw std::runtime_error("Cannot write " + file.string());
        }
        const bool written = std::fwrite(aText.data(), 1, aText.size(), out) == aText.size();
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) {
            // A partly written file is removed before throwing, so no truncated report stays
            // behind.
            std::filesystem::remove(file, error);
            throw std::runtime_error("Cannot write " + file.string());
        }
        return file;
    }
    // Reached only when all kMostFilesPerSecond names of that second are taken.
    throw std::runtime_error("Cannot write another file into " + folder.string());
}

std::string MailtoAddress(std::string_view aTo, std::string_view aSubject, std::string_view aBody)
{
    const std::string to(Trim(aTo));
    // The empty result for an invalid recipient is what callers read as no mail to open.
    if (!IsValidEmail(to))
        return {};
    return "mailto:" + to + "?subject=" + PercentEncode(WithMailLineEnds(aSubject))
           + "&body=" + PercentEncode(WithMailLineEnds(aBody));
}

} // namespace perennia
