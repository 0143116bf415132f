#pragma once

#include <string>
#include <vector>

namespace perennia {

// One line of the one-line prompt window: its label, the text its box starts with, and whether the box
// hides what is typed.
struct PromptField
{
    std::string label;
    std::string value;
    bool masked = false;
};

// The lines of PromptDialog for its prompts and values. A prompt whose first character is a control
// character asks for a masked box and loses that character. Throws std::invalid_argument with
// "Prompt array must not be empty" or "Length of value array must be >= length of prompt array".
std::vector<PromptField> MakePromptFields(const std::vector<std::string> &aPrompts,
                                          const std::vector<std::string> &aValues);

// The longest text a prompt box takes.
inline constexpr int kPromptMaxLength = 255;

} // namespace perennia
