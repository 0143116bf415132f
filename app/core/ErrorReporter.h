#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace perennia {

class Interaction;
class Workspace;

// The version the error reports carry.
inline constexpr std::string_view kApplicationVersion = "4.4.1";

// One error report or piece of feedback as it would be sent.
struct ErrorReport
{
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string sender;
    std::string subject;
};

// Where every error that escapes an operation ends, and the user's feedback with it. Nothing is sent over
// the network: a report is shown in a message box and kept.
class ErrorReporter
{
public:
    // aShowEmail puts the confirmed address into the contact box; it may be empty.
    ErrorReporter(Workspace &aWorkspace, Interaction &aInteraction,
                  std::function<void(const std::string &)> aShowEmail = {});

    // Unless the report is feedback (FeedbackPending), asks for the user's address until it is a valid one;
    // Cancel drops the report. Records the address, shows the error and keeps the report. FeedbackPending
    // is cleared in every case.
    void BugReportHandler(std::string_view aMessage);

    const std::vector<ErrorReport> &Reports() const { return reports_; }

private:
    Workspace &workspace_;
    Interaction &interaction_;
    std::function<void(const std::string &)> showEmail_;
    std::vector<ErrorReport> reports_;
};

} // namespace perennia
