/*
 * String-view helpers the page readers cut values with: searching and cutting at markers, counting
 * UTF-8 code points, percent-encoding text for addresses and parsing numbers with a fixed decimal
 * point.
 */
#include "WebText.h"

#include <ValueLimits.h>

#include <cctype>
#include <charconv>
#include <cmath>

namespace perennia {

bool CutThrough(std::string_view &aText, std::string_view aMarker)
{
    const std::size_t at = aText.find(aMarker);
    if (at == std::string_view::npos)
        return false;
    aText.remove_prefix(at + aMarker.size());
    return true;
}

bool SkipTo(std::string_view &aText, std::string_view aMarker)
{
    const std::size_t at = aText.find(aMarker);
    if (at == std::string_view::npos)
        return false;
    // Only the marker's first character is dropped: with "<tr>a<tr>b" and marker "<tr>" the text
    // becomes "tr>a<tr>b", and the next search finds the second row.
    aText.remove_prefix(at + 1);
    return true;
}

std::string_view TextBefore(std::string_view aText, std::string_view aTerminator)
{
    const std::size_t at = aText.find(aTerminator);
    return at == std::string_view::npos ? std::string_view{} : aText.substr(0, at);
}

namespace {

// The byte offset just after aCount code points from the start, or the text's size when it has fewer.
std::size_t OffsetOfCharacter(std::string_view aText, std::size_t aCount)
{
    std::size_t at = 0;
    for (; aCount > 0 && at < aText.size(); --aCount) {
        // Each step takes one lead byte, then every following continuation byte (10xxxxxx), so a
        // two-byte letter counts as one.
        ++at;
        while (at < aText.size() && (static_cast<unsigned char>(aText[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

} // namespace

std::string_view TextAt(std::string_view aText, std::size_t aPosition, std::size_t aCount)
{
    // Positions count from 1, so 0 selects nothing.
    if (aPosition == 0)
        return {};
    // The start lies after aPosition - 1 code points: position 3 with count 2 in "abcdef" starts
    // at byte 2 and gives "cd".
    const std::size_t start = OffsetOfCharacter(aText, aPosition - 1);
    if (start >= aText.size())
        return {};
    const std::string_view rest = aText.substr(start);
    return rest.substr(0, OffsetOfCharacter(rest, aCount));
}

void CutCharacters(std::string_view &aText, std::size_t aCount)
{
    aText.remove_prefix(OffsetOfCharacter(aText, aCount));
}

bool Contains(std::string_view aText, std::string_view aPhrase)
{
    return aText.find(aPhrase) != std::string_view::npos;
}

std::string SymbolInAddress(std::string_view aText)
{
    static constexpr std::string_view kStructural = "/?#&%+\\\"<>`{}|[]";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(aText.size());
    for (const char c : aText) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and bytes 0x80 and above are encoded as well as the listed
        // characters.
        if (byte < 0x20 || byte >= 0x7F || kStructural.find(c) != std::string_view::npos) {
            text += '%';
            // High nibble then low nibble, so "/" (0x2F) becomes "%2F".
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::string RemoveAll(std::string_view aText, char aCharacter)
{
    std::string result;
    result.reserve(aText.size());
    for (const char c : aText) {
        if (c != aCharacter)
            result += c;
    }
    return result;
}

std::optional<std::string_view> ReadAfter(std::string_view &aText, std::string_view aMarker,
                                          std::string_view aTerminator)
{
    if (!CutThrough(aText, aMarker))
        return std::nullopt;
    return TextBefore(aText, aTerminator);
}

std::optional<double> TryParseWebNumber(std::string_view aText)
{
    // A page's number is read as a person's typed one: blanks around it, one sign, no "inf", "nan" or hex.
    return ParseTypedNumber(aText);
}

double ParseWebNumber(std::string_view aText)
{
    if (const auto value = TryParseWebNumber(aText))
        return *value;
    // A page can put a long piece of markup where a number was expected; the message shows its start.
    constexpr std::size_t kShown = 60;
    // A text longer than 60 bytes is shown as its first 60 and "...".
    const std::string shown
        = aText.size() > kShown ? std::string(aText.substr(0, kShown)) + "..." : std::string(aText);
    throw ParseFailure("\"" + shown + "\" is not a valid number");
}

} // namespace perennia
