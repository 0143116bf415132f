#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perennia {

// The standard base64 alphabet with "=" padding (RFC 4648), the text form of blob values in CSV.
std::string EncodeBase64(std::string_view aBytes);
// nullopt for text that is not base64 of that form: a character outside the alphabet, a length that is
// not a multiple of four, padding anywhere but at the end or bits left over in the last character.
std::optional<std::string> DecodeBase64(std::string_view aText);

} // namespace perennia
