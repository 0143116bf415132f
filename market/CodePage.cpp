/*
 * Converts single-byte encoded text to UTF-8. Bytes below 0x80 are copied as they are. Each higher
 * byte is looked up in a 128-entry table indexed by byte minus 0x80, and the code point found is
 * written as UTF-8 by AppendUtf8. DecodeSingleByte dispatches on the code page and sends every
 * case but Windows1255 to the codec library.
 */
#include "CodePage.h"

#include <TextCodec.h>

#include <array>

namespace perennia {
namespace {

// Bytes that the table does not map decode to this code point instead of being dropped.
constexpr char32_t kReplacement = 0xFFFD;

// Code points of bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> kCp1255High = {
    0x20AC,       0x0081,       0x201A,       0x0192,       0x201E,       0x2026,       0x2020,
    0x2021, // 0x80
    0x02C6,       0x2030,       0x008A,       0x2039,       0x008C,       0x008D,       0x008E,
    0x008F, // 0x88
    0x0090,       0x2018,       0x2019,       0x201C,       0x201D,       0x2022,       0x2013,
    0x2014, // 0x90
    0x02DC,       0x2122,       0x009A,       0x203A,       0x009C,       0x009D,       0x009E,
    0x009F, // 0x98
    0x00A0,       0x00A1,       0x00A2,       0x00A3,       0x20AA,       0x00A5,       0x00A6,
    0x00A7, // 0xA0
    0x00A8,       0x00A9,       0x00D7,       0x00AB,       0x00AC,       0x00AD,       0x00AE,
    0x00AF, // 0xA8
    0x00B0,       0x00B1,       0x00B2,       0x00B3,       0x00B4,       0x00B5,       0x00B6,
    0x00B7, // 0xB0
    0x00B8,       0x00B9,       0x00F7,       0x00BB,       0x00BC,       0x00BD,       0x00BE,
    0x00BF, // 0xB8
    0x05B0,       0x05B1,       0x05B2,       0x05B3,       0x05B4,       0x05B5,       0x05B6,
    0x05B7, // 0xC0
    0x05B8,       0x05B9,       0x05BA,       0x05BB,       0x05BC,       0x05BD,       0x05BE,
    0x05BF, // 0xC8
    0x05C0,       0x05C1,       0x05C2,       0x05C3,       0x05F0,       0x05F1,       0x05F2,
    0x05F3, // 0xD0
    0x05F4,       kReplacement, kReplacement, kReplacement, kReplacement, kReplacement, kReplacement,
    kReplacement, // 0xD8
    0x05D0,       0x05D1,       0x05D2,       0x05D3,       0x05D4,       0x05D5,       0x05D6,
    0x05D7, // 0xE0
    0x05D8,       0x05D9,       0x05DA,       0x05DB,       0x05DC,       0x05DD,       0x05DE,
    0x05DF, // 0xE8
    0x05E0,       0x05E1,       0x05E2,       0x05E3,       0x05E4,       0x05E5,       0x05E6,
    0x05E7, // 0xF0
    0x05E8,       0x05E9,       0x05EA,       kReplacement, kReplacement, 0x200E,       0x200F,
    kReplacement, // 0xF8
};

void AppendUtf8(std::string &aOut, char32_t aCode)
{
    // Writes one, two or three bytes. This covers code points up to 0xFFFF, and every table entry
    // is within that range.
    if (aCode < 0x80) {
        aOut += static_cast<char>(aCode);
    } else if (aCode < 0x800) {
        // Two-byte form: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
        aOut += static_cast<char>(0xC0 | (aCode >> 6));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else {
        // Three-byte form: 0xFFFD gives 0xEF, 0xBF and 0xBD.
        aOut += static_cast<char>(0xE0 | (aCode >> 12));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    }
}

} // namespace

std::string Windows1255ToUtf8(std::string_view aBytes)
{
    std::string text;
    // Reserves one byte per input byte; higher bytes grow into two or three, so the string may
    // still reallocate.
    text.reserve(aBytes.size());
    for (const char byte : aBytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            text += byte;
        else
            AppendUtf8(text, kCp1255High[value - 0x80u]);
    }
    return text;
}

std::string DecodeSingleByte(std::string_view aBytes, CodePage aCodePage)
{
    switch (aCodePage) {
    case CodePage::Windows1255:
        return Windows1255ToUtf8(aBytes);
    case CodePage::Windows1252:
        break;
    }
    // Windows1252 breaks out to this line, and a value outside both cases falls through to it as
    // well.
    return Windows1252ToUtf8(aBytes);
}

} // namespace perennia
