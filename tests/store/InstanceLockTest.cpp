/*
 * Checks that only one InstanceLock at a time holds a lock file, that destroying the holder lets
 * the next one take it, and that a path under a regular file gives no lock.
 */
#include <InstanceLock.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace perennia {
namespace {

TEST(InstanceLockTest, OnlyOneHolderAtATime)
{
    test::TempFolder folder;
    const auto file = folder.Path() / "run" / "Perennia.lock";
    std::optional<InstanceLock> first(std::in_place, file);
    EXPECT_TRUE(first->Taken());
    {
        InstanceLock second(file);
        EXPECT_FALSE(second.Taken());
    }
    // A refused attempt does not disturb the holder.
    EXPECT_FALSE(InstanceLock(file).Taken());
    // Resetting the optional destroys the holder and frees the lock.
    first.reset();
    EXPECT_TRUE(InstanceLock(file).Taken());
}

TEST(InstanceLockTest, AFolderThatCannotHoldTheFileGivesNoLock)
{
    test::TempFolder folder;
    const auto blocker = folder.Path() / "file";
    {
        // The inner scope closes the stream, so the file exists before a lock is tried beneath it.
        std::ofstream(blocker) << "x";
    }
    EXPECT_FALSE(InstanceLock(blocker / "Perennia.lock").Taken());
}

} // namespace
} // namespace perennia
