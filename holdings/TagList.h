#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// The tag list of the global settings (General/Tags) as comma text: items separated by commas, an item in
// double quotes may hold commas and spaces ("" inside stands for one quote). Empty items are dropped.
std::vector<std::string> ReadTagList(std::string_view aText);
// Every item quoted, so that a tag with a comma or a space reads back whole.
std::string WriteTagList(const std::vector<std::string> &aTags);

} // namespace perennia
