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

// Appends one Unicode code point as UTF-8, for decoders of other code pages.
void AppendUtf8(std::string &aOut, char32_t aCode);

} // namespace perennia
