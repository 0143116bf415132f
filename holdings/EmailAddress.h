#pragma once

#include <string_view>

namespace perennia {

// The address check of the wizard, the contact box and the error report: something before the first "@",
// at least five characters after it with a "." that has two characters or more behind it, and nothing but
// ASCII letters, digits, ".", "-" and "_" on either side.
bool IsValidEmail(std::string_view aValue);

} // namespace perennia
