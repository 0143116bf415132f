/*
 * Reads the data folder's Tel Aviv securities CSV into the dataset, or loads the built-in rows
 * when there is no such file. LoadIsraelisMapTable reads the whole file and passes its text to
 * ReadSecurities. ReadSecurities checks the encoding, the header, each row's fields and
 * uniqueness, and throws through Refuse at the first bad row. Only when every row passes is the
 * dataset emptied, refilled and given its next identity. Any exception becomes a message, and the
 * built-in rows are loaded instead.
 */
#include "TelAvivSecurities.h"

#include "AtomicFile.h"
#include "BuiltinTables.h"
#include "Csv.h"
#include "Dataset.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <vector>

namespace perennia {
namespace {

// Floor for the next identity. The loader only raises it, so a file whose highest identity is 10
// still leaves the next one at 462.
constexpr int32_t kShippedNextId = 462;

// Checks lead and continuation bytes only. For example, "é" as C3 A9 gets length 2 and passes,
// because A9 masked with C0 is 80.
bool IsUtf8(std::string_view aText)
{
    for (std::size_t i = 0; i < aText.size();) {
        const auto lead = static_cast<unsigned char>(aText[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0x80)
            return false;
        // Leads F5 to FF fall into the 3-byte branch above and are refused here. A sequence cut
        // short by the end of the text is refused here too.
        if (lead >= 0xF5 || i + length > aText.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(aText[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

struct Security
{
    int32_t id = 0;
    std::string name;
    std::string code;
    std::string symbol;
    std::string fullName;
};

[[noreturn]] void Refuse(std::size_t aLine, const std::string &aWhy)
{
    throw std::invalid_argument(std::string(kTelAvivSecuritiesFile) + ", line " + std::to_string(aLine) + ": "
                                + aWhy);
}

std::vector<Security> ReadSecurities(std::string text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3); // the byte-order mark spreadsheet programs write
    if (!IsUtf8(text))
        throw std::invalid_argument(std::string(kTelAvivSecuritiesFile) + " is not UTF-8 text");
    std::vector<CsvRow> rows;
    try {
        rows = ParseCsv(text);
    } catch (const std::invalid_argument &error) {
        throw std::invalid_argument(std::string(kTelAvivSecuritiesFile) + ": " + error.what());
    }
    const CsvRow header = {"ID", "stock_name", "stock_code", "google_code", "stock_full_name"};
    if (rows.empty() || rows.front() != header)
        Refuse(1, "the columns must be ID,stock_name,stock_code,google_code,stock_full_name");

    std::vector<Security> securities;
    std::set<int32_t> ids;
    std::set<std::string> codes;
    std::set<std::string> symbols;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow &row = rows[r];
        const std::size_t line = r + 1;
        // A blank line parses as one empty field. It is skipped here so that it does not fail the
        // five-field check.
        if (row.size() == 1 && Trim(row.front()).empty())
            continue;
        if (row.size() != header.size())
            Refuse(line, "expected 5 fields, found " + std::to_string(row.size()));
        Security security;
        const std::string_view id = Trim(row[0]);
        // At most nine digits keep the value within int before stoi runs. "0" and "000" pass the
        // digit test but are below 1.
        if (id.empty() || id.size() > 9
            || !std::all_of(id.begin(), id.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })
            || std::stoi(std::string(id)) < 1)
            Refuse(line, "the identity \"" + row[0] + "\" is not a positive whole number");
        security.id = std::stoi(std::string(id));
        security.name = Trim(row[1]);
        security.code = Trim(row[2]);
        security.symbol = Trim(row[3]);
        security.fullName = Trim(row[4]);
        if (security.name.empty() || Utf8Length(security.name) > 100)
            Refuse(line, "the short name must have 1 to 100 characters");
        if (security.code.empty() || security.code.size() > 10
            || !std::all_of(security.code.begin(), security.code.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            Refuse(line, "the security number \"" + row[2] + "\" must be 1 to 10 digits");
        // The symbol needs something after "TLV:" (size 4 is the prefix alone), at most 25 bytes,
        // and no space.
        if (!security.symbol.starts_with("TLV:") || security.symbol.size() == 4 || security.symbol.size() > 25
            || security.symbol.find(' ') != std::string::npos)
            Refuse(line, "the symbol \"" + row[3] + "\" must be \"TLV:\" and the exchange's symbol");
        if (security.fullName.empty() || Utf8Length(security.fullName) > 100)
            Refuse(line, "the full name must have 1 to 100 characters");
        // "7" and "007" both read as identity 7 and clash here. Security numbers are compared as
        // text, so "7" and "007" are two different numbers.
        if (!ids.insert(security.id).second)
            Refuse(line, "the identity " + std::string(id) + " is given twice");
        if (!codes.insert(security.code).second)
            Refuse(line, "the security number " + security.code + " is given twice");
        // Symbols are compared upper-cased, so "TLV:abc" and "TLV:ABC" count as the same.
        if (!symbols.insert(ToUpperAscii(security.symbol)).second)
            Refuse(line, "the symbol " + security.symbol + " is given twice");
        securities.push_back(std::move(security));
    }
    // A header with no rows after it is refused at the last row's line.
    if (securities.empty())
        Refuse(rows.size(), "the file lists no security");
    return securities;
}

} // namespace

std::optional<std::string> LoadIsraelisMapTable(Dataset &aIsraelis, const std::filesystem::path &aDataFolder)
{
    const std::filesystem::path file = aDataFolder / std::string(kTelAvivSecuritiesFile);
    std::error_code error;
    // A missing file, or one whose status cannot be read, is not an error. The built-in rows load
    // and no message comes back.
    if (!std::filesystem::is_regular_file(file, error)) {
        FillIsraelisMapTable(aIsraelis);
        return std::nullopt;
    }
    try {
        // Every row is checked before the dataset is emptied, so a refused file is rejected before
        // any of its rows are added.
        const std::vector<Security> securities = ReadSecurities(ReadWholeFile(file));
        aIsraelis.EmptyDataset();
        int32_t nextId = kShippedNextId;
        for (const Security &security : securities) {
            aIsraelis.AppendRecord({Value(int64_t{security.id}), Value(security.name), Value(security.code),
                                    Value(security.symbol), Value(security.fullName)});
            // The next identity ends one past the highest one listed, but never below the floor.
            // Identities 5 and 900 give 901.
            nextId = std::max(nextId, security.id + 1);
        }
        aIsraelis.SetNextId(nextId);
        return std::nullopt;
    } catch (const std::exception &refused) {
        FillIsraelisMapTable(aIsraelis);
        return std::string(refused.what()) + ". The built-in list of Tel Aviv securities is used instead.";
    }
}

} // namespace perennia
