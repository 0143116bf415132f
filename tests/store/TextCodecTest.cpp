/*
 * Tests the text conversions between UTF-8, UTF-16LE and the Windows-1252 code page, along with
 * QuoteForMessage and FindInvalidUtf8. Each conversion test runs a table of labeled cases, and
 * SCOPED_TRACE names the case that fails. Bad input is never refused: the conversions put a
 * replacement in place of what they cannot read. The round-trip tests check that valid text comes
 * back unchanged.
 */
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace perennia {
namespace {

// Builds raw bytes from ints, so zeros and bytes above 0x7F can sit in a case without
// string-escape pitfalls. Each value is cast to char, so 0xFF becomes the byte 0xFF.
std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string bytes;
    for (int byte : aBytes)
        bytes += static_cast<char>(byte);
    return bytes;
}

// The Unicode replacement character in UTF-8, expected wherever UTF-16 input cannot be decoded.
const std::string kReplacement = "\xEF\xBF\xBD";

struct CodecCase
{
    const char *label;
    std::string input;
    std::string expected;
};

TEST(TextCodec, Utf16LeToUtf8)
{
    // UTF-16LE puts the low byte first, so {'O', 0} is the single unit for O. Each unpaired
    // surrogate or odd last byte becomes one replacement. With two high surrogates before a low
    // one, only the first is unpaired; the second forms the pair.
    const CodecCase kCases[] = {
        {"ASCII", Bytes({'O', 0, 'k', 0}), "Ok"},
        {"Hebrew", Bytes({0xE1, 0x05, 0xD5, 0x05}), "\xD7\xA1\xD7\x95"},
        {"euro sign", Bytes({0xAC, 0x20}), "\xE2\x82\xAC"},
        {"surrogate pair", Bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"highest code point", Bytes({0xFF, 0xDB, 0xFF, 0xDF}), "\xF4\x8F\xBF\xBF"},
        {"high surrogate before a letter", Bytes({0x3D, 0xD8, 'A', 0}), kReplacement + "A"},
        {"high surrogate at the end", Bytes({'A', 0, 0x3D, 0xD8}), "A" + kReplacement},
        {"low surrogate alone", Bytes({0x00, 0xDE, 'B', 0}), kReplacement + "B"},
        {"two high surrogates then a low one", Bytes({0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}),
         kReplacement + "\xF0\x9F\x98\x80"},
        {"odd byte count", Bytes({'A', 0, 'B'}), "A" + kReplacement},
        {"empty", "", ""},
    };
    for (const CodecCase &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(Utf16LeToUtf8(testCase.input), testCase.expected);
    }
}

TEST(TextCodec, Utf8ToUtf16Le)
{
    // The same replacement character as one UTF-16LE unit, low byte first.
    const std::string r = Bytes({0xFD, 0xFF});
    // A truncated sequence gives one replacement, and decoding resumes at the next byte, so the
    // letter after it survives. Overlong forms, encoded surrogates and code points above U+10FFFF
    // give one replacement per byte, so the four bytes beyond U+10FFFF give four.
    const CodecCase kCases[] = {
        {"ASCII", "Ok", Bytes({'O', 0, 'k', 0})},
        {"two-byte character", "\xC3\xA9", Bytes({0xE9, 0})},
        {"three-byte character", "\xE2\x82\xAC", Bytes({0xAC, 0x20})},
        {"four-byte character becomes a pair", "\xF0\x9F\x98\x80", Bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {"truncated sequence before a letter",
         "\xE2\x82"
         "A",
         r + Bytes({'A', 0})},
        {"truncated sequence at the end", "A\xC3", Bytes({'A', 0}) + r},
        {"stray continuation byte",
         "\x80"
         "A",
         r + Bytes({'A', 0})},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead byte", "\xFF", r},
    };
    for (const CodecCase &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(Utf8ToUtf16Le(testCase.input), testCase.expected);
    }
}

TEST(TextCodec, Utf8SurvivesUtf16AtRangeBoundaries)
{
    // Each text sits at an edge between UTF-8 sequence lengths or at an edge of the surrogate
    // range, where an off-by-one in either direction would show up.
    for (const char *text : {"\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                             "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(text)), text);
    }
}

TEST(TextCodec, Windows1252ToUtf8)
{
    // Bytes 0x80 to 0x9F map to the code page's own characters where it defines one. An undefined
    // byte such as 0x81 becomes the matching C1 control, and 0xA0 and above match Latin-1.
    const CodecCase kCases[] = {
        {"ASCII", "Plain", "Plain"},
        {"0x80 euro", "\x80", "\xE2\x82\xAC"},
        {"0x85 ellipsis", "\x85", "\xE2\x80\xA6"},
        {"0x8A S caron", "\x8A", "\xC5\xA0"},
        {"0x93 0x94 quotes", "\x93\x94", "\xE2\x80\x9C\xE2\x80\x9D"},
        {"0x99 trade mark", "\x99", "\xE2\x84\xA2"},
        {"0x9F Y diaeresis", "\x9F", "\xC5\xB8"},
        {"0x81 undefined stays a control", "\x81", "\xC2\x81"},
        {"0xA0 no-break space", "\xA0", "\xC2\xA0"},
        {"Latin-1 letters", "Cant\xF9 \xE9", "Cant\xC3\xB9 \xC3\xA9"},
    };
    for (const CodecCase &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(Windows1252ToUtf8(testCase.input), testCase.expected);
    }
}

TEST(TextCodec, Utf8ToWindows1252)
{
    // Anything without a code becomes "?": a character outside the code page, one outside the
    // basic plane, or a malformed sequence. A malformed sequence gives one "?" and keeps the
    // letters around it. The C1 control U+0080 has no byte because 0x80 is taken by the euro sign.
    const CodecCase kCases[] = {
        {"euro", "\xE2\x82\xAC", "\x80"},
        {"trade mark and Y diaeresis", "\xE2\x84\xA2\xC5\xB8", "\x99\x9F"},
        {"Latin-1 letter", "\xC3\xA9", "\xE9"},
        {"C1 control of an undefined byte", "\xC2\x9D", "\x9D"},
        {"C1 control the code page replaces", "\xC2\x80", "?"},
        {"Hebrew has no code", "\xD7\xA1", "?"},
        {"character outside the basic plane", "\xF0\x9F\x98\x80", "?"},
        {"malformed sequence",
         "a\xE2\x82"
         "b",
         "a?b"},
    };
    for (const CodecCase &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(Utf8ToWindows1252(testCase.input), testCase.expected);
    }
}

TEST(TextCodec, EveryWindows1252ByteSurvivesUtf8)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Every one of the 256 bytes, undefined ones included, comes back unchanged after a trip
    // through UTF-8.
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(TextCodec, QuoteForMessageEscapesAndCutsOutsideText)
{
    // Control characters, bytes that are not UTF-8, quotes and backslashes are escaped, while
    // valid characters beyond ASCII are kept. Text is cut after 80 characters, with "..." outside
    // the closing quote, so 1 << 20 (1,048,576) letters show as 80.
    const struct
    {
        const char *label;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain text", "Coca-Cola", "\"Coca-Cola\""},
        {"characters beyond ASCII stay", "\xD7\x90\xE2\x82\xAC", "\"\xD7\x90\xE2\x82\xAC\""},
        {"control characters", Bytes({'a', 0, '\n', 0x7F}), "\"a\\x00\\x0A\\x7F\""},
        {"quotes and backslashes", "say \"x\\y\"", "\"say \\\"x\\\\y\\\"\""},
        {"bytes that are not UTF-8", Bytes({'A', 0xFF, 0xC3}), "\"A\\xFF\\xC3\""},
        {"cut after 80 characters", std::string(1 << 20, 'z'), "\"" + std::string(80, 'z') + "\"..."},
        {"exactly 80 characters are whole", std::string(80, 'z'), "\"" + std::string(80, 'z') + "\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.label;
}

TEST(TextCodec, FindInvalidUtf8)
{
    // The result is the offset of the first byte of the first bad sequence, or npos when all is
    // valid. In "ab", 0xC3, "c" the cut sequence starts at offset 2.
    EXPECT_EQ(FindInvalidUtf8("plain \xE2\x82\xAC \xF0\x9F\x98\x80"), std::string_view::npos);
    EXPECT_EQ(FindInvalidUtf8(Bytes({'a', 'b', 0xC3, 'c'})), 2u) << "a sequence cut short";
    EXPECT_EQ(FindInvalidUtf8(Bytes({'a', 0xED, 0xA0, 0x80})), 1u) << "a surrogate written as UTF-8";
    EXPECT_EQ(FindInvalidUtf8(Bytes({0xC0, 0x80})), 0u) << "an overlong form";
}

} // namespace
} // namespace perennia
