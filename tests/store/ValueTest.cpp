#include <DataPacket.h>
#include <FieldDef.h>
#include <Value.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace perennia {
namespace {

// Texts on both sides of the seven bytes a value keeps in itself, with the bytes that trip up text kept by
// length: zeros inside and at the end, and characters of several bytes.
const std::vector<std::string> kTexts{
    "",
    "K",
    "S1999",
    "LON:VOD",
    "NYSE:KO1",
    std::string("a\0b", 3),
    std::string("abcdef\0", 7),
    std::string("abcdefg\0", 8),
    "Nestl\xC3\xA9",
    "\xF0\x9F\x93\x88 chart",
    std::string(300, 'x'),
};

int Sign(int aNumber)
{
    return aNumber < 0 ? -1 : (aNumber > 0 ? 1 : 0);
}

TEST(TextValue, KeepsEveryTextWholeThroughCopiesMovesAndAssignments)
{
    for (const std::string &text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const TextValue value(text);
        EXPECT_EQ(value.View(), text);
        EXPECT_EQ(value.size(), text.size());
        EXPECT_EQ(value.empty(), text.empty());

        TextValue copy(value);
        EXPECT_EQ(copy.Str(), text);
        TextValue moved(std::move(copy));
        EXPECT_EQ(moved.Str(), text);
        EXPECT_TRUE(copy.empty()) << "a moved-from text is left empty"; // NOLINT(bugprone-use-after-move)

        // Assignment over every other text, short over long and long over short.
        for (const std::string &other : kTexts) {
            TextValue target(other);
            target = value;
            EXPECT_EQ(target.Str(), text);
            TextValue source(value);
            target = TextValue(other);
            target = std::move(source);
            EXPECT_EQ(target.Str(), text);
        }
        TextValue self(text);
        const TextValue &alias = self;
        self = alias;
        EXPECT_EQ(self.Str(), text) << "assignment to itself keeps the text";

        const Value held = Value(text);
        ASSERT_TRUE(std::holds_alternative<TextValue>(held));
        EXPECT_EQ(FormatValue(held), text);
        EXPECT_EQ(std::get<Blob>(Value(Blob{text})).bytes.Str(), text);
    }
}

TEST(TextValue, OrdersAsItsBytesDo)
{
    for (const std::string &left : kTexts) {
        for (const std::string &right : kTexts) {
            SCOPED_TRACE(testing::PrintToString(left) + " against " + testing::PrintToString(right));
            EXPECT_EQ(CompareValues(Value(left), Value(right), false), Sign(left.compare(right)));
            EXPECT_EQ(Sign(CompareValues(Value(Blob{left}), Value(Blob{right}), false)),
                      Sign(left.compare(right)));
            EXPECT_EQ(TextValue(left) == TextValue(right), left == right);
            EXPECT_EQ(TextValue(left) < TextValue(right), left < right);
        }
    }
    EXPECT_EQ(CompareValues(Value("nestle"), Value("NESTLE"), true), 0);
    EXPECT_GT(CompareValues(Value("nestle"), Value("NESTLE"), false), 0);
}

TEST(TextValue, TextsAndBlobsOfEveryLengthRoundTripThroughTheFileForm)
{
    Packet packet;
    packet.fields = {StringField("name", 400), BlobField("data")};
    for (const std::string &each : kTexts) {
        // The file's single-byte text ends at its first zero byte; blobs keep every byte.
        packet.rows.push_back({Value(std::string(each.c_str())), Value(Blob{each})});
    }

    const std::string bytes = EncodePacket(packet);
    const Packet decoded = DecodePacket(bytes);
    EXPECT_EQ(decoded.rows, packet.rows);
    EXPECT_EQ(EncodePacket(decoded), bytes);
}

} // namespace
} // namespace perennia
