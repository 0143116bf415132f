#pragma once

#include <string>
#include <string_view>

namespace perennia {

// Letter case is folded for ASCII letters only: symbols, field names, section and key names and file
// names are compared this way.
char FoldCase(char aChar);
std::string ToLowerAscii(std::string_view aText);
std::string ToUpperAscii(std::string_view aText);
bool EqualsNoCase(std::string_view aLeft, std::string_view aRight);
int CompareNoCase(std::string_view aLeft, std::string_view aRight);
std::string_view Trim(std::string_view aText);

// Number of Unicode characters of UTF-8 text.
size_t Utf8Length(std::string_view aText);

} // namespace perennia
