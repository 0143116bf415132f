/*
 * Checks ErrorReporter's BugReportHandler. For an error, it prompts for a contact address until a
 * valid one is given, stores it in settings, passes it to the callback, shows the message and
 * keeps a report with the version and the address. Cancel in the prompt drops all of that. While
 * FeedbackPending is set, it skips the prompt, uses the stored address, shows no message and
 * clears the mark.
 */
#include <ErrorReporter.h>

#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

class ErrorReporterTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so folder comes before workspace and contactBox
    // before the reporter whose callback writes it. The settings are opened once all members
    // exist.
    ErrorReporterTest() { workspace.OpenGlobalSettings(); }

    test::TempFolder folder;
    Workspace workspace{folder.Path(), folder.Path()};
    test::ScriptedInteraction interaction;
    std::string contactBox;
    ErrorReporter reporter{workspace, interaction, [this](const std::string &aEmail) {
                               contactBox = aEmail;
                           }};
};

TEST_F(ErrorReporterTest, AsksUntilTheAddressIsValidThenShowsAndKeepsTheReport)
{
    workspace.Settings().SetEmail("old@mail");
    // The first answer is rejected and the second accepted, and both are used up. The stored
    // address does not spare the prompt.
    interaction.promptAnswers = {std::string("not an address"), std::string("dana@mail.com")};
    reporter.BugReportHandler("The file cannot be read");

    EXPECT_TRUE(interaction.promptAnswers.empty());
    ASSERT_EQ(reporter.Reports().size(), 1u);
    const ErrorReport &report = reporter.Reports().front();
    EXPECT_EQ(report.message, "The file cannot be read");
    EXPECT_EQ(report.sender, "dana@mail.com");
    EXPECT_EQ(report.subject, "Feedback from Perennia");
    const std::vector<std::pair<std::string, std::string>> fields
        = {{"Application Version", "4.4.1"}, {"Email", "dana@mail.com"}};
    EXPECT_EQ(report.fields, fields);
    EXPECT_EQ(workspace.Settings().Email(), "dana@mail.com");
    EXPECT_EQ(contactBox, "dana@mail.com");
    EXPECT_EQ(interaction.messages, std::vector<std::string>{"The file cannot be read"});
}

TEST_F(ErrorReporterTest, CancelDropsTheReport)
{
    workspace.Settings().SetEmail("dana@mail.com");
    // std::nullopt plays the part of Cancel in the prompt.
    interaction.promptAnswers = {std::nullopt};
    reporter.BugReportHandler("Something failed");
    EXPECT_TRUE(reporter.Reports().empty());
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_EQ(workspace.Settings().Email(), "dana@mail.com");
    EXPECT_EQ(contactBox, "");
}

TEST_F(ErrorReporterTest, FeedbackGoesWithoutAQuestionAndClearsThePendingMark)
{
    workspace.Settings().SetEmail("dana@mail.com");
    workspace.FeedbackPending = true;
    reporter.BugReportHandler("Please add a chart");
    EXPECT_FALSE(workspace.FeedbackPending);
    ASSERT_EQ(reporter.Reports().size(), 1u);
    EXPECT_EQ(reporter.Reports().front().sender, "dana@mail.com");
    EXPECT_TRUE(interaction.messages.empty());

    // The next report is an error again and asks.
    interaction.promptAnswers = {std::nullopt};
    reporter.BugReportHandler("An error");
    EXPECT_TRUE(interaction.promptAnswers.empty());
}

TEST(ErrorReporterWithoutSettingsTest, ReportsAnErrorThatCameBeforeTheSettingsWereOpen)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    test::ScriptedInteraction interaction;
    // The reporter is built without a callback, on a workspace whose settings were never opened.
    ErrorReporter reporter(workspace, interaction);
    interaction.promptAnswers = {std::string("dana@mail.com")};
    reporter.BugReportHandler("Settings.ini cannot be read");
    ASSERT_EQ(reporter.Reports().size(), 1u);
    EXPECT_EQ(interaction.messages, std::vector<std::string>{"Settings.ini cannot be read"});
}

} // namespace
} // namespace perennia
