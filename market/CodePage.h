#pragma once

#include <string>
#include <string_view>

namespace perennia {

// The single-byte code pages web answers are read in. Pages are taken as single-byte text of the Western
// code page; the Tel Aviv trading site writes Hebrew in its own code page, and its Hebrew markers compare
// equal only after decoding from it.
enum class CodePage { Windows1252, Windows1255 };

// Windows-1255 bytes as UTF-8. Bytes the code page leaves without a character become the C1 control of
// the same value, as web browsers read them; the bytes browsers reject become U+FFFD.
std::string Windows1255ToUtf8(std::string_view aBytes);

std::string DecodeSingleByte(std::string_view aBytes, CodePage aCodePage);

} // namespace perennia
