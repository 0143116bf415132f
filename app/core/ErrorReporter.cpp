#include "ErrorReporter.h"

#include <EmailAddress.h>

#include <Ports.h>
#include <Workspace.h>

#include <optional>
#include <stdexcept>

namespace perennia {
namespace {

// An error can come before the global settings are open (a damaged settings file); the address is then
// neither read nor stored.
GlobalSettings *OpenSettings(Workspace &aWorkspace)
{
    try {
        return &aWorkspace.Settings();
    } catch (const std::logic_error &) {
        return nullptr;
    }
}

} // namespace

ErrorReporter::ErrorReporter(Workspace &aWorkspace, Interaction &aInteraction,
                             std::function<void(const std::string &)> aShowEmail)
    : workspace_(aWorkspace)
    , interaction_(aInteraction)
    , showEmail_(std::move(aShowEmail))
{}

void ErrorReporter::BugReportHandler(std::string_view aMessage)
{
    const bool feedback = workspace_.FeedbackPending;
    workspace_.FeedbackPending = false;
    GlobalSettings *settings = OpenSettings(workspace_);
    std::string email = settings != nullptr ? settings->Email() : std::string();
    if (!feedback) {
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
    if (!feedback)
        interaction_.ShowMessage(report.message);
    reports_.push_back(std::move(report));
}

} // namespace perennia
