/*
 * Folds case, orders and compares text for ASCII letters only, trims spaces, tabs, CR and LF, and
 * counts UTF-8 characters. Bytes 0x80 and above are never folded, so UTF-8 text passes through
 * unchanged.
 */
#include "Text.h"

#include <algorithm>

namespace perennia {

char FoldCase(char aChar)
{
    return aChar >= 'A' && aChar <= 'Z' ? static_cast<char>(aChar - 'A' + 'a') : aChar;
}

std::string ToLowerAscii(std::string_view aText)
{
    std::string result(aText);
    std::transform(result.begin(), result.end(), result.begin(), FoldCase);
    return result;
}

std::string ToUpperAscii(std::string_view aText)
{
    std::string result(aText);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

bool EqualsNoCase(std::string_view aLeft, std::string_view aRight)
{
    return aLeft.size() == aRight.size() && CompareNoCase(aLeft, aRight) == 0;
}

// Folded bytes compare as unsigned, so any byte from 0x80 sorts after ASCII. When one text is a
// prefix of the other, the shorter sorts first: "ab" comes before "ABC".
int CompareNoCase(std::string_view aLeft, std::string_view aRight)
{
    const size_t count = std::min(aLeft.size(), aRight.size());
    for (size_t i = 0; i < count; ++i) {
        const auto l = static_cast<unsigned char>(FoldCase(aLeft[i]));
        const auto r = static_cast<unsigned char>(FoldCase(aRight[i]));
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (aLeft.size() == aRight.size())
        return 0;
    return aLeft.size() < aRight.size() ? -1 : 1;
}

std::string_view Trim(std::string_view aText)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!aText.empty() && isSpace(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && isSpace(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so "é" as C3 A9 counts once.
size_t Utf8Length(std::string_view aText)
{
    return static_cast<size_t>(std::count_if(
        aText.begin(), aText.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace perennia
