/*
 * Turns an error message or pending feedback into a report. BugReportHandler gets the user's
 * address and stores it in the global settings. With a clock and an existing data folder, it keeps
 * the report text as a file through KeepFeedbackText. When a feedback address is configured, it
 * hands the report to the mail program as a mailto address. Every report that is not cancelled is
 * also appended to reports_.
 */
#include "ErrorReporter.h"

#include "FeedbackFiles.h"

#include <DataFolder.h>
#include <EmailAddress.h>
#include <Ports.h>
#include <Workspace.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace perennia {
namespace {

// An error can come before the global settings are open (a damaged settings file); the address is then
// neither read nor stored.
GlobalSettings *OpenSettings(Workspace &aWorkspace)
{
    try {
        // Only std::logic_error becomes null; any other exception reaches the caller.
        return &aWorkspace.Settings();
    } catch (const std::logic_error &) {
        return nullptr;
    }
}

} // namespace

ErrorReporter::ErrorReporter(Workspace &aWorkspace, Interaction &aInteraction,
                             std::function<void(const std::string &)> aShowEmail, const Clock *aClock)
    : workspace_(aWorkspace)
    , interaction_(aInteraction)
    , showEmail_(std::move(aShowEmail))
    , clock_(aClock)
{}

std::string ErrorReporter::ReportText(const ErrorReport &aReport)
{
    std::string text = "Subject: " + aReport.subject + "\n";
    for (const auto &[name, value] : aReport.fields)
        text += name + ": " + value + "\n";
    return text + "\n" + aReport.message + "\n";
}

void ErrorReporter::BugReportHandler(std::string_view aMessage)
{
    const bool feedback = workspace_.FeedbackPending;
    // The flag is cleared before any prompt, so even a cancelled report leaves the next call
    // treated as an error.
    workspace_.FeedbackPending = false;
    GlobalSettings *settings = OpenSettings(workspace_);
    std::string email = settings != nullptr ? settings->Email() : std::string();
    if (!feedback) {
        // The prompt repeats, prefilled with the last entry, until the address is valid; Cancel
        // returns before anything is stored or kept.
        for (;;) {
            std::optional<std::string> answer
                = interaction_.Prompt("Perennia",
                                      "Oops, an error occured. Do you want to send us the bug report?\r\n"
                                      "Please enter your email so we can contact you",
                                      email);
            if (!answer)
                return;
            email = *answer;
            if (IsValidEmail(email))
                break;
        }
    }
    ErrorReport report;
    report.message = std::string(aMessage);
    report.fields = {{"Application Version", std::string(kApplicationVersion)}, {"Email", email}};
    report.sender = email;
    report.subject = "Feedback from Perennia";
    if (settings != nullptr)
        settings->SetEmail(email);
    if (showEmail_)
        showEmail_(email);
    std::string saved;
    std::error_code noFolder;
    // Without a clock, or when the data folder does not exist, nothing is written and saved stays
    // empty.
    if (clock_ != nullptr && std::filesystem::is_directory(workspace_.Folder().Root(), noFolder)) {
        try {
            saved = KeepFeedbackText(workspace_.Folder().Root(), feedback ? "feedback" : "error",
                                     ReportText(report), clock_->NowLocal())
                        .string();
        } catch (const std::exception &error) {
            // A failed save is shown but does not stop the mail step.
            saved.clear();
            interaction_.ShowMessage(std::string("The report could not be saved: ") + error.what());
        }
    }
    const std::string mailto
        = settings != nullptr ? MailtoAddress(settings->FeedbackAddress(), report.subject, ReportText(report))
                              : std::string();
    std::string message = feedback ? std::string() : report.message;
    // The save location is only shown when no mail program opens: feedback gets a thank-you line,
    // and an error gets it after its message.
    if (mailto.empty() && !saved.empty())
        message
            += (message.empty() ? "Thank you. Your feedback was saved in " : "\n\nThe report was saved in ")
               + saved;
    if (!message.empty())
        interaction_.ShowMessage(message);
    if (!mailto.empty())
        interaction_.OpenInBrowser(mailto);
    reports_.push_back(std::move(report));
}

} // namespace perennia
