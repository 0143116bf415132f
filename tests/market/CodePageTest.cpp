/*
 * Tests the single-byte decoders, Windows1255ToUtf8 and DecodeSingleByte with a chosen code page,
 * against the UTF-8 text each byte string should become, including bytes with no ordinary
 * character.
 */
#include <CodePage.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

TEST(CodePage, HebrewPagesDecodeSoTheirMarkersCompareEqual)
{
    // "לא נמצאו נתונים" in windows-1255.
    const std::string bytes = "\xEC\xE0 \xF0\xEE\xF6\xE0\xE5 \xF0\xFA\xE5\xF0\xE9\xED";
    EXPECT_EQ(Windows1255ToUtf8(bytes), "לא נמצאו נתונים");
    EXPECT_EQ(DecodeSingleByte(bytes, CodePage::Windows1255), "לא נמצאו נתונים");
    // The same bytes read as windows-1252 must differ, showing the code-page argument is used.
    EXPECT_NE(DecodeSingleByte(bytes, CodePage::Windows1252), "לא נמצאו נתונים");
}

TEST(CodePage, EveryByteHasAMeaning)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"<td class=\"x\">12.5</td>", "<td class=\"x\">12.5</td>"},
        {"\xA4", "₪"},
        {"\x80", "€"},
        {"\xCA", "\xD6\xBA"}, // U+05BA, which browsers also read here
        {"\x81", "\xC2\x81"}, // left without a character: the C1 control
        {"\xFD\xFE", "\xE2\x80\x8E\xE2\x80\x8F"},
        {"\xD9\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // The NUL case checks that the length is kept and the text is not cut at the zero byte.
    for (const auto &c : cases)
        EXPECT_EQ(Windows1255ToUtf8(c.bytes), c.text);
    EXPECT_EQ(DecodeSingleByte("caf\xE9", CodePage::Windows1252), "café");
}

} // namespace
} // namespace perennia
