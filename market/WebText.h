#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace perennia {

// A value that must be a number and is not one. Inside a batch it ends the worker's task for the symbol;
// inside a command it ends the command with this message.
class ParseFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The operations every web reader cuts values out of a page with. A reader keeps a view of the text still
// to be read (the page outlives it) and each step shortens it from the front, so the next marker is
// searched after the previous one.
//
// A marker that the text does not contain leaves the text uncut and reports false: the value that follows
// it is not found and keeps its default, and the following steps read on from the same place.

// Removes everything up to and including the first occurrence of aMarker.
bool CutThrough(std::string_view &aText, std::string_view aMarker);

// Removes everything up to and including the first character of the first occurrence of aMarker, so
// that the text begins just inside the marker and the next search for it finds the next occurrence: the
// form for walking repeated rows.
bool SkipTo(std::string_view &aText, std::string_view aMarker);

// The text before the first occurrence of aTerminator; empty when the terminator does not occur.
std::string_view TextBefore(std::string_view aText, std::string_view aTerminator);

// aCount characters from position aPosition, counting from 1; fewer when the text ends sooner. Pages are
// UTF-8 once decoded, so a character is a whole code point: the Hebrew letters of the Tel Aviv pages take
// two bytes each.
std::string_view TextAt(std::string_view aText, std::size_t aPosition, std::size_t aCount);

// Removes aCount characters (code points, as TextAt counts them) from the start of the text, or all of
// it when it is shorter: the readers' "remove the currency sign and a blank".
void CutCharacters(std::string_view &aText, std::size_t aCount);

bool Contains(std::string_view aText, std::string_view aPhrase);

// A symbol (or any other text the user or a file gave) made safe to place inside an address: the
// characters that would end its part of the address or start another ("/", "?", "#", "&", "%" and the
// like), control characters and bytes outside ASCII are percent-encoded; everything a symbol normally holds
// (letters, digits, ".", "-", ":", "^", "=", blanks) stays as it is.
std::string SymbolInAddress(std::string_view aText);

// The text without any aCharacter, as readers drop thousands separators before parsing.
std::string RemoveAll(std::string_view aText, char aCharacter);

// One reading step: cut through aMarker, then take the text before aTerminator. nullopt when the marker
// is missing (the text is then left as it was); an empty value when the terminator is missing.
std::optional<std::string_view> ReadAfter(std::string_view &aText, std::string_view aMarker,
                                          std::string_view aTerminator);

// A decimal number with "." as the decimal separator whatever the user's locale: an optional sign,
// digits with an optional fraction and exponent, surrounded by nothing but blanks. nullopt otherwise
// (empty text included).
std::optional<double> TryParseWebNumber(std::string_view aText);
// As TryParseWebNumber, but a text that is no number is a ParseFailure naming it.
double ParseWebNumber(std::string_view aText);

} // namespace perennia
