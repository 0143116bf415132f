/*
 * ConfirmCloseDuringBatch asks before closing while a batch runs. On no, it returns false and
 * leaves the batch alone. On yes, it sets CancelRequested and, while BatchRunning stays true,
 * shows "Shutting down...(n)" with the remaining item count and processes events. It returns true
 * once the batch has ended.
 */
#include <BatchWait.h>

#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace perennia {
namespace {

TEST(ConfirmCloseDuringBatchTest, NoKeepsTheWindowAndTheBatch)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    test::ScriptedInteraction interaction;
    // The one scripted answer is no.
    interaction.answers = {false};
    workspace.BatchRunning = true;
    EXPECT_FALSE(ConfirmCloseDuringBatch(workspace, interaction));
    EXPECT_EQ(interaction.questions,
              std::vector<std::string>{"Are you sure you want to exit in the middle of processing?"});
    EXPECT_FALSE(workspace.CancelRequested);
    EXPECT_TRUE(interaction.progressTexts.empty());
}

TEST(ConfirmCloseDuringBatchTest, YesStopsTheBatchAndWaitsForItsEnd)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    test::ScriptedInteraction interaction;
    interaction.answers = {true};
    workspace.BatchRunning = true;
    workspace.ItemsRemaining = 3;
    // The thread behaves as the batch: it waits for the cancel request, then keeps running for 60
    // ms, so the close has to wait and process events.
    std::thread batch([&workspace] {
        while (!workspace.CancelRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        workspace.BatchRunning = false;
    });
    EXPECT_TRUE(ConfirmCloseDuringBatch(workspace, interaction));
    batch.join();
    EXPECT_TRUE(workspace.CancelRequested);
    ASSERT_FALSE(interaction.progressTexts.empty());
    // The 3 comes from ItemsRemaining.
    EXPECT_EQ(interaction.progressTexts.front(), "Shutting down...(3)");
    EXPECT_GT(interaction.processEventsCalls, 0);
}

TEST(ConfirmCloseDuringBatchTest, ABatchThatEndedMeanwhileIsNotWaitedFor)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    test::ScriptedInteraction interaction;
    interaction.answers = {true};
    // The answer is yes, but the batch is already over, so no event processing happens.
    workspace.BatchRunning = false;
    EXPECT_TRUE(ConfirmCloseDuringBatch(workspace, interaction));
    EXPECT_EQ(interaction.processEventsCalls, 0);
}

} // namespace
} // namespace perennia
