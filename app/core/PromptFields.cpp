#include "PromptFields.h"

#include <stdexcept>

namespace perennia {

std::vector<PromptField> MakePromptFields(const std::vector<std::string> &aPrompts,
                                          const std::vector<std::string> &aValues)
{
    if (aPrompts.empty())
        throw std::invalid_argument("Prompt array must not be empty");
    if (aValues.size() < aPrompts.size())
        throw std::invalid_argument("Length of value array must be >= length of prompt array");
    std::vector<PromptField> fields;
    for (size_t i = 0; i < aPrompts.size(); ++i) {
        PromptField field{aPrompts[i], aValues[i], false};
        if (!field.label.empty() && static_cast<unsigned char>(field.label.front()) < 32) {
            field.masked = true;
            field.label.erase(0, 1);
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

} // namespace perennia
