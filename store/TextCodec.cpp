/*
 * Converts between in-memory UTF-8 and UTF-16LE or Windows-1252, measures and cuts text by UTF-16
 * units, finds broken UTF-8, and quotes text for messages. NextUtf8 is the one strict decoder that
 * all UTF-8 readers share, and it returns kInvalid for a malformed sequence. Each caller decides
 * what kInvalid becomes: U+FFFD, '?', one counted unit, a position, or escapes. AppendUtf8 is the
 * matching encoder.
 */
#include "TextCodec.h"

#include <array>
#include <cstdint>

namespace perennia {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// control of the same value, as web browsers do, so that any byte string survives a round trip.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes the low byte first, as little-endian UTF-16 requires.
void AppendUtf16Unit(std::string &aOut, char32_t aUnit)
{
    aOut += static_cast<char>(aUnit & 0xFF);
    aOut += static_cast<char>((aUnit >> 8) & 0xFF);
}

// Lies above U+10FFFF, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the UTF-8 sequence starting at aPos and advances past it. A malformed sequence yields kInvalid and
// consumes its longest valid beginning (at least one byte), so each broken sequence is replaced only once.

char32_t NextUtf8(std::string_view aText, size_t &aPos)
{
    const auto byteAt = [&](size_t aIndex) {
        return static_cast<unsigned char>(aText[aIndex]);
    };
    // The lead byte is consumed even when it proves invalid. A stray continuation byte, or a C0,
    // C1 or F5..FF lead, therefore advances the position by exactly one.
    const unsigned char lead = byteAt(aPos++);
    if (lead < 0x80)
        return lead;

    int trailing = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The lead's marker bits are masked off to leave its payload. Lead C2 keeps 0x02, and C2 A9
    // then gives (2 << 6) | 0x29 = 0xA9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            high = 0x9F; // surrogates are not characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return kInvalid;
    }

    for (int i = 0; i < trailing; ++i) {
        if (aPos >= aText.size())
            return kInvalid;
        const unsigned char next = byteAt(aPos);
        // A byte out of range is not consumed, so the next call starts on it. For E2 41, E2 yields
        // kInvalid and then 41 decodes as 'A'.
        if (next < low || next > high)
            return kInvalid;
        code = (code << 6) | (next & 0x3F);
        ++aPos;
        // The narrowed range applies only to the first trailing byte; later ones take the full
        // range 80..BF.
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

} // namespace

// The byte count follows from the code point's size: 0xE9 gives C3 A9, while anything from 0x10000
// takes four bytes.
void AppendUtf8(std::string &aOut, char32_t aCode)
{
    if (aCode < 0x80) {
        aOut += static_cast<char>(aCode);
    } else if (aCode < 0x800) {
        aOut += static_cast<char>(0xC0 | (aCode >> 6));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else if (aCode < 0x10000) {
        aOut += static_cast<char>(0xE0 | (aCode >> 12));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else {
        aOut += static_cast<char>(0xF0 | (aCode >> 18));
        aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    }
}

std::string Utf16LeToUtf8(std::string_view aBytes)
{
    std::string out;
    out.reserve(aBytes.size());
    const size_t unitCount = aBytes.size() / 2;
    const auto unitAt = [&](size_t aIndex) {
        return static_cast<char32_t>(static_cast<unsigned char>(aBytes[2 * aIndex]))
               | static_cast<char32_t>(static_cast<unsigned char>(aBytes[2 * aIndex + 1])) << 8;
    };
    for (size_t i = 0; i < unitCount; ++i) {
        const char32_t unit = unitAt(i);
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < unitCount) {
                const char32_t next = unitAt(i + 1);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // An unpaired high surrogate becomes U+FFFD, and the unit after it is then read on its
            // own.
            AppendUtf8(out, kReplacement);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    // A lone trailing byte cannot form a unit, so it becomes one U+FFFD.
    if (aBytes.size() % 2 != 0)
        AppendUtf8(out, kReplacement);
    return out;
}

std::string Utf8ToUtf16Le(std::string_view aText)
{
    std::string out;
    out.reserve(aText.size() * 2);
    size_t pos = 0;
    while (pos < aText.size()) {
        char32_t code = NextUtf8(aText, pos);
        if (code == kInvalid)
            code = kReplacement;
        // A character above U+FFFF splits into a surrogate pair. 0x1F600 minus 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendUtf16Unit(out, 0xD800 + (code >> 10));
            AppendUtf16Unit(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUtf16Unit(out, code);
        }
    }
    return out;
}

size_t Utf16Length(std::string_view aText)
{
    size_t units = 0;
    size_t pos = 0;
    while (pos < aText.size()) {
        const char32_t code = NextUtf8(aText, pos);
        // A malformed sequence counts as one unit, because Utf8ToUtf16Le writes it as a single
        // U+FFFD.
        units += code != kInvalid && code >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string CutToUtf16Units(std::string aText, size_t aMaxUnits)
{
    // Each UTF-8 byte gives at most one unit, so short text needs no walk.
    if (aText.size() <= aMaxUnits)
        return aText;
    size_t units = 0;
    size_t pos = 0;
    while (pos < aText.size()) {
        const size_t start = pos;
        const char32_t code = NextUtf8(aText, pos);
        units += code != kInvalid && code >= 0x10000 ? 2 : 1;
        // The character that crosses the limit is dropped whole. With a limit of 3, "ab" followed
        // by a four-byte character reaches 4 units and is cut back to "ab".
        if (units > aMaxUnits) {
            aText.resize(start);
            break;
        }
    }
    return aText;
}

size_t FindInvalidUtf8(std::string_view aText)
{
    size_t pos = 0;
    while (pos < aText.size()) {
        const size_t start = pos;
        // Returns the start of the broken sequence, not the byte inside it where decoding failed.
        if (NextUtf8(aText, pos) == kInvalid)
            return start;
    }
    return std::string_view::npos;
}

std::string QuoteForMessage(std::string_view aText, size_t aMaxCharacters)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto escapeByte = [](std::string &aOut, unsigned aByte) {
        aOut += "\\x";
        aOut += kDigits[(aByte >> 4) & 0xF];
        aOut += kDigits[aByte & 0xF];
    };
    std::string out = "\"";
    size_t pos = 0;
    size_t count = 0;
    while (pos < aText.size()) {
        // This check is reached only while text remains, so a text of exactly aMaxCharacters
        // characters ends with a plain quote. With a limit of 2, "abc" becomes "ab" in quotes
        // followed by "...".
        if (count == aMaxCharacters)
            return out + "\"...";
        const size_t start = pos;
        const char32_t code = NextUtf8(aText, pos);
        // Each byte of a malformed sequence is escaped, yet the whole sequence counts as one
        // character toward the limit.
        if (code == kInvalid) {
            for (size_t i = start; i < pos; ++i)
                escapeByte(out, static_cast<unsigned char>(aText[i]));
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            escapeByte(out, static_cast<unsigned>(code));
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else {
            out += aText.substr(start, pos - start);
        }
        ++count;
    }
    return out + "\"";
}

std::string Windows1252ToUtf8(std::string_view aBytes)
{
    std::string out;
    out.reserve(aBytes.size());
    for (const char c : aBytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 80..9F are looked up in the table at index byte − 0x80. Every other byte is its
        // own code point, as in Latin-1.
        if (byte >= 0x80 && byte <= 0x9F)
            AppendUtf8(out, kCp1252High[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view aText)
{
    std::string out;
    out.reserve(aText.size());
    size_t pos = 0;
    while (pos < aText.size()) {
        const char32_t code = NextUtf8(aText, pos);
        // Code points that equal their own byte pass straight through. Others are looked up by a
        // linear search of the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += static_cast<char>(code);
            continue;
        }
        // Any character the code page lacks becomes '?'. A malformed sequence does too, since
        // kInvalid matches no table entry.
        char mapped = '?';
        for (size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] == code) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

} // namespace perennia
