/*
 * Checks rules that need no window: email address form, prompt fields, the greeting by hour,
 * window placement from a stored position, start page codes and the single-instance rule. Most of
 * the checks run through a table of cases, and each failure is tagged with its input.
 */
#include <EmailAddress.h>
#include <Greeting.h>
#include <ProgramFile.h>
#include <PromptFields.h>
#include <StartupSequence.h>
#include <WindowPlacement.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace perennia {
namespace {

TEST(IsValidEmailTest, FollowsTheAddressRule)
{
    struct Case
    {
        const char *address;
        bool valid;
    };
    // Accepted addresses, as these cases show, have exactly one "@" with something before it, at
    // least five characters after it, at least two characters after the first "." following the
    // "@", and no spaces or non-ASCII letters. A trailing space is enough to reject an address.
    const Case cases[] = {
        {"dana@mail.com", true},   {"d.a-n_a@sub.mail.org", true},
        {"a@ab.cd", true},    // five characters after "@", "." third from the end
        {"a@abcd", false},    // four characters after "@"
        {"a@b.cd", false},    // four characters after "@"
        {"a@abc.d", false},   // one character after the first "."
        {"a@abcde", false},   // no "."
        {"@mail.com", false}, // nothing before "@"
        {"dana", false},           {"", false},
        {"da na@mail.com", false}, {"dana@mail .com", false},
        {"dana@ma@il.com", false}, {"dana@mail.com ", false},
        {"dåna@mail.com", false},  {"dana@a.bcdef", true}, // the first "." decides, however early
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEmail(c.address), c.valid) << c.address;
}

TEST(PromptFieldsTest, MasksPromptsStartingWithAControlCharacter)
{
    // A prompt that starts with control character 1 gives a masked field whose label has that
    // character removed. The third value has no prompt and is dropped, leaving two fields.
    const auto fields
        = MakePromptFields({"Enter new name:", "\x01Password:"}, {"Portfolio", "secret", "extra"});
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].label, "Enter new name:");
    EXPECT_EQ(fields[0].value, "Portfolio");
    EXPECT_FALSE(fields[0].masked);
    EXPECT_EQ(fields[1].label, "Password:");
    EXPECT_EQ(fields[1].value, "secret");
    EXPECT_TRUE(fields[1].masked);
}

TEST(PromptFieldsTest, RefusesMissingPromptsOrValues)
{
    // Exact exception texts are checked. More values than prompts is accepted, as the previous
    // test shows.
    try {
        MakePromptFields({}, {});
        FAIL() << "an empty prompt list was accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Prompt array must not be empty");
    }
    try {
        MakePromptFields({"A", "B"}, {"a"});
        FAIL() << "fewer values than prompts were accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Length of value array must be >= length of prompt array");
    }
}

TEST(GreetingTest, NamesThePartOfDayByTheHour)
{
    // By these checks, 8 to 11 is morning, 12 to 17 is afternoon, 21 is evening, and 22 as well as
    // 0 to 7 is night.
    EXPECT_EQ(PartOfDay(7), "night");
    EXPECT_EQ(PartOfDay(8), "morning");
    EXPECT_EQ(PartOfDay(11), "morning");
    EXPECT_EQ(PartOfDay(12), "afternoon");
    EXPECT_EQ(PartOfDay(17), "afternoon");
    EXPECT_EQ(PartOfDay(21), "evening");
    EXPECT_EQ(PartOfDay(22), "night");
    EXPECT_EQ(PartOfDay(0), "night");
    EXPECT_EQ(GreetingLine(21, "Dana", "Income"), "Good evening Dana, you are now viewing Income");
}

TEST(RestoreWindowPositionTest, PlacesTheWindowByTheStoredPosition)
{
    struct Case
    {
        const char *name;
        WindowPosition stored;
        int screenWidth;
        int screenHeight;
        WindowPlacement expected;
    };
    // The stored sizes 600, 800 come out as 800, 600 in the placement, so the two structs list the
    // sizes in opposite orders. Centring 1000 by 720 on 1920 by 1080 gives (1920-1000)/2 = 460 and
    // (1080-720)/2 = 180. With 1001 by 721 the exact values are 459.5 and 179.5, which round to
    // the even 460 and 180. A window too wide for the screen keeps its place but gets 1000 by 720,
    // and a negative place moves to 0, 0.
    const Case cases[] = {
        {"maximised by default", WindowPosition{}, 1920, 1080, WindowPlacement{}},
        {"stored place", {10, 20, 600, 800, false}, 1920, 1080, {false, 10, 20, 800, 600}},
        {"centred when no place is stored",
         {std::nullopt, std::nullopt, 720, 1000, false},
         1920,
         1080,
         {false, 460, 180, 1000, 720}},
        {"centring rounds halves to even",
         {std::nullopt, std::nullopt, 721, 1001, false},
         1920,
         1080,
         {false, 460, 180, 1001, 721}},
        {"too wide for the screen", {100, 50, 700, 1600, false}, 1280, 1024, {false, 100, 50, 1000, 720}},
        {"negative place", {-30, -5, 720, 1000, false}, 1920, 1080, {false, 0, 0, 1000, 720}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RestoreWindowPosition(c.stored, c.screenWidth, c.screenHeight), c.expected) << c.name;
}

TEST(StartPageCodeTest, MapsTheStartChoiceToAPage)
{
    // Choices 0 and 1 are kept, 2 gives 10, 3 to 9 give one less, and 10 gives back the second
    // argument.
    EXPECT_EQ(StartPageCode(0, 7), 0);
    EXPECT_EQ(StartPageCode(1, 7), 1);
    EXPECT_EQ(StartPageCode(2, 7), 10);
    EXPECT_EQ(StartPageCode(3, 7), 2);
    EXPECT_EQ(StartPageCode(9, 7), 8);
    EXPECT_EQ(StartPageCode(10, 7), 7);
    EXPECT_EQ(StartPageCode(10, 11), 11);
}

TEST(SingleInstanceRuleTest, RefusesOnlyTheProgramsOwnFileName)
{
    // Only the exact file name refuses a second instance: the lower-case name does not, and
    // neither does a true second argument.
    EXPECT_TRUE(RefusesSecondInstance("Perennia", false));
    EXPECT_FALSE(RefusesSecondInstance("Perennia", true));
    EXPECT_FALSE(RefusesSecondInstance("nv", false));
    EXPECT_FALSE(RefusesSecondInstance("perennia", false));
    EXPECT_TRUE(IsNewVersionProgram("nv"));
    EXPECT_FALSE(IsNewVersionProgram("Perennia"));
}

} // namespace
} // namespace perennia
