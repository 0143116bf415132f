/*
 * Parses and writes the comma text of the tag list. ReadTagList takes each item either as a quoted
 * run, where "" stands for a quote, or as the trimmed text up to the next comma. WriteTagList
 * quotes every tag and doubles its inner quotes, so its output reads back through ReadTagList to
 * the same non-empty tags.
 */
#include "TagList.h"

#include <Text.h>

namespace perennia {

std::vector<std::string> ReadTagList(std::string_view aText)
{
    std::vector<std::string> tags;
    size_t pos = 0;
    // "<=" gives one more pass after a trailing comma: for "a," the pass at the end yields an
    // empty item, which is dropped.
    while (pos <= aText.size()) {
        while (pos < aText.size() && aText[pos] == ' ')
            ++pos;
        std::string item;
        if (pos < aText.size() && aText[pos] == '"') {
            ++pos;
            // A quote that is never closed takes the rest of the text as the item.
            while (pos < aText.size()) {
                if (aText[pos] == '"') {
                    if (pos + 1 < aText.size() && aText[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += aText[pos++];
            }
            // Anything between the closing quote and the next comma belongs to no item.
            while (pos < aText.size() && aText[pos] != ',')
                ++pos;
        } else {
            const size_t comma = aText.find(',', pos);
            const size_t end = comma == std::string_view::npos ? aText.size() : comma;
            item = std::string(Trim(aText.substr(pos, end - pos)));
            pos = end;
        }
        if (!item.empty())
            tags.push_back(std::move(item));
        // After the last item this puts pos at size + 1, which ends the loop.
        ++pos; // the comma
    }
    return tags;
}

std::string WriteTagList(const std::vector<std::string> &aTags)
{
    std::string text;
    for (const std::string &tag : aTags) {
        if (!text.empty())
            text += ',';
        text += '"';
        for (const char c : tag) {
            text += c;
            if (c == '"')
                text += '"';
        }
        text += '"';
    }
    return text;
}

} // namespace perennia
