#pragma once

#include <string>
#include <string_view>

namespace perennia {

// Conversions between the UTF-8 text kept in memory and the encodings dataset files and web pages use.
// Invalid input never throws: a malformed sequence becomes U+FFFD (or "?" in a single-byte code page).
std::string Utf16LeToUtf8(std::string_view aBytes);
std::string Utf8ToUtf16Le(std::string_view aText);
std::string Windows1252ToUtf8(std::string_view aBytes);
std::string Utf8ToWindows1252(std::string_view aText);

// A string(n) field holds n UTF-16 code units on disk. Utf16Length counts the units Utf8ToUtf16Le writes
// for aText; CutToUtf16Units keeps the longest beginning of at most aMaxUnits units and never splits a
// character, so a pair of surrogates is kept or dropped whole.
size_t Utf16Length(std::string_view aText);
std::string CutToUtf16Units(std::string aText, size_t aMaxUnits);

// Place of the first byte that does not belong to well-formed UTF-8, or npos when there is none.
size_t FindInvalidUtf8(std::string_view aText);

// Text from outside (a damaged file, a bad CSV value) as it goes into a message: in double quotes, at
// most aMaxCharacters characters followed by "..." when there are more, control characters, quotes,
// backslashes and bytes that are not UTF-8 written as escapes (\x01, \", \\), so that a message stays
// one readable line whatever the input held.
std::string QuoteForMessage(std::string_view aText, size_t aMaxCharacters = 80);

// Appends one Unicode code point as UTF-8, for decoders of other code pages.
void AppendUtf8(std::string &aOut, char32_t aCode);

} // namespace perennia
