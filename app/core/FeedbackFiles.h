#pragma once

#include <Value.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace perennia {

// The name of a kept text: aKind ("feedback" or "error"), the local time as YYYYMMDD-HHMMSS, and from the
// second file of the same second on a counter ("-2", "-3", ...); ".txt".
std::string FeedbackFileName(std::string_view aKind, DateTime aNow, int aSerial = 1);

// Keeps aText in the data folder itself under FeedbackFileName (a subfolder there would be taken for a
// portfolio), never replacing a file that is there (the
// counter goes up until a free name is found). Returns the file written; throws std::runtime_error naming
// the file when it cannot be written.
std::filesystem::path KeepFeedbackText(const std::filesystem::path &aDataFolder, std::string_view aKind,
                                       std::string_view aText, DateTime aNow);

// A mailto: address to aTo with the subject and body percent-encoded (every byte but letters, digits and
// "-._~"; line ends as CR LF), or empty when aTo is not a valid e-mail address.
std::string MailtoAddress(std::string_view aTo, std::string_view aSubject, std::string_view aBody);

} // namespace perennia
