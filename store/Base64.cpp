/*
 * Converts between bytes and base64 text in the standard alphabet with "=" padding. Decoding looks
 * each character up in kDecode, a 256-entry table built at compile time from kAlphabet. In that
 * table, every byte outside the alphabet, "=" included, maps to kNotInAlphabet.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace perennia {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto &entry : table)
        entry = kNotInAlphabet;
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

} // namespace

std::string EncodeBase64(std::string_view aBytes)
{
    std::string out;
    // Every started group of three bytes becomes four characters, so 4 bytes reserve 8.
    out.reserve((aBytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto byteAt = [&](size_t aIndex) {
        return static_cast<uint32_t>(static_cast<unsigned char>(aBytes[aIndex]));
    };
    for (; i + 3 <= aBytes.size(); i += 3) {
        // Three bytes form 24 bits, which are read as four 6-bit alphabet indexes from the top.
        const uint32_t group = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += kAlphabet[(group >> 6) & 0x3F];
        out += kAlphabet[group & 0x3F];
    }
    // One or two leftover bytes are zero-filled to a full group. For example, "Ma" (0x4D 0x61)
    // gives indexes 19, 22 and 4 and then padding, which is "TWE="; one leftover byte gives two
    // characters and "==".
    const size_t rest = aBytes.size() - i;
    if (rest > 0) {
        const uint32_t group = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view aText)
{
    if (aText.size() % 4 != 0)
        return std::nullopt;
    // Only the last one or two characters may be "="; a "=" anywhere else is not in the table and
    // fails the lookup. Empty text passes and gives an empty string.
    size_t padding = 0;
    if (!aText.empty() && aText.back() == '=')
        padding = aText[aText.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(aText.size() / 4 * 3);
    for (size_t i = 0; i < aText.size(); i += 4) {
        const bool last = i + 4 == aText.size();
        const size_t digits = last ? 4 - padding : 4;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            uint8_t value = 0;
            if (k < digits) {
                value = kDecode[static_cast<unsigned char>(aText[i + k])];
                if (value == kNotInAlphabet)
                    return std::nullopt;
            }
            // Padded positions add zero bits so that the group stays 24 bits wide. Two digits
            // yield one byte and three digits yield two.
            group = group << 6 | value;
        }
        out += static_cast<char>(group >> 16);
        if (digits > 2)
            out += static_cast<char>((group >> 8) & 0xFF);
        if (digits > 3)
            out += static_cast<char>(group & 0xFF);
        // Bits the padding leaves over must be zero, so that every blob has one text form.
        if ((digits == 2 && (group & 0xFFFF) != 0) || (digits == 3 && (group & 0xFF) != 0))
            return std::nullopt;
    }
    return out;
}

} // namespace perennia
