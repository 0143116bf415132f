#include "DatasetCsv.h"

#include "Base64.h"
#include "Csv.h"
#include "DataPacket.h"
#include "Dataset.h"
#include "TextCodec.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace perennia {

namespace {

// The CSV form of one value. A blob is written as base64, so that the file stays text whatever it holds.
// A value that load would refuse is refused here, so that every file dump writes can be loaded.
void AppendCsvValue(std::string &aOut, const FieldDef &aField, const Value &aValue, size_t aRecord)
{
    const auto refuse = [&](const std::string &aWhy) {
        throw std::invalid_argument("Record " + std::to_string(aRecord) + ", column "
                                    + QuoteForMessage(aField.name) + ": " + aWhy);
    };
    if (const auto *blob = std::get_if<Blob>(&aValue)) {
        aOut += EncodeBase64(blob->bytes);
        return;
    }
    if (const auto *number = std::get_if<double>(&aValue); number && !std::isfinite(*number))
        refuse("the number " + FormatShortest(*number) + " is not finite");
    if (const auto *text = std::get_if<std::string>(&aValue)) {
        if (aField.type == FieldType::String && aField.size > 0
            && Utf16Length(*text) > static_cast<size_t>(aField.size))
            refuse(QuoteForMessage(*text) + " is longer than the " + std::to_string(aField.size)
                   + " characters of its column");
        aOut += FormatCsvField(*text);
        return;
    }
    aOut += FormatValue(aValue); // numbers, dates and booleans hold no character CSV must quote
}

} // namespace

std::string DatasetToCsv(Dataset &aDataset)
{
    const auto &fields = aDataset.Fields();
    std::string out;
    CsvRow header;
    for (const auto &field : fields)
        header.push_back(field.name);
    out += FormatCsvRow(header) + "\n";
    for (size_t i = 0; i < aDataset.RecordCount(); ++i) {
        const Dataset::Record &record = aDataset.RecordAt(i);
        for (size_t f = 0; f < record.size(); ++f) {
            if (f > 0)
                out += ',';
            AppendCsvValue(out, fields[f], record[f], i + 1);
        }
        out += '\n';
    }
    return out;
}

void AppendCsvToDataset(Dataset &aDataset, std::string_view aCsv)
{
    std::vector<CsvRow> rows = ParseCsv(aCsv);
    if (rows.empty())
        throw std::invalid_argument("The CSV text is empty: it needs a header line of field names");
    const auto &fields = aDataset.Fields();
    std::vector<int> columns;
    for (const auto &name : rows.front()) {
        const int index = aDataset.FieldIndex(name);
        if (index < 0)
            throw std::invalid_argument("Line 1: " + QuoteForMessage(name) + " is not a field of "
                                        + aDataset.Name());
        for (int taken : columns) {
            if (taken == index)
                throw std::invalid_argument("Line 1: the field " + QuoteForMessage(name) + " is named twice");
        }
        columns.push_back(index);
    }

    // Everything is parsed and checked before the dataset changes, so bad text leaves it as it was.
    Packet packet = aDataset.ToPacket();
    std::unordered_set<int64_t> identities;
    int idColumn = -1;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].type == FieldType::Id)
            idColumn = static_cast<int>(f);
    }
    if (idColumn >= 0) {
        for (const auto &row : packet.rows) {
            if (const auto *id = std::get_if<int64_t>(&row[static_cast<size_t>(idColumn)]))
                identities.insert(*id);
        }
    }
    int64_t nextId = aDataset.NextId();
    for (size_t line = 1; line < rows.size(); ++line) {
        const CsvRow &row = rows[line];
        if (row.size() == 1 && row.front().empty())
            continue; // a blank line
        const std::string where = "Line " + std::to_string(line + 1) + ": ";
        if (row.size() != columns.size())
            throw std::invalid_argument(where + "expected " + std::to_string(columns.size())
                                        + " fields, found " + std::to_string(row.size()));
        std::vector<Value> values;
        for (const auto &field : fields)
            values.push_back(field.defaultValue);
        for (size_t c = 0; c < columns.size(); ++c) {
            const FieldDef &field = fields[static_cast<size_t>(columns[c])];
            const std::string column = where + "field \"" + field.name + "\": ";
            Value &value = values[static_cast<size_t>(columns[c])];
            if (field.type == FieldType::Blob) {
                const auto bytes = DecodeBase64(row[c]);
                if (!bytes)
                    throw std::invalid_argument(column + QuoteForMessage(row[c]) + " is not base64");
                value = row[c].empty() ? Value{} : Value{Blob{*bytes}};
                continue;
            }
            try {
                value = ParseValue(row[c], field.type);
            } catch (const std::invalid_argument &error) {
                throw std::invalid_argument(column + error.what());
            }
            // Stored whole or refused: cutting it would change the data without a word.
            if (const auto *text = std::get_if<std::string>(&value);
                text && field.size > 0 && Utf16Length(*text) > static_cast<size_t>(field.size))
                throw std::invalid_argument(column + QuoteForMessage(*text) + " is longer than the "
                                            + std::to_string(field.size) + " characters of the field");
        }
        if (idColumn >= 0) {
            Value &id = values[static_cast<size_t>(idColumn)];
            if (IsNull(id))
                id = nextId;
            const int64_t identity = std::get<int64_t>(id);
            if (identity < 1 || identity > Dataset::kLargestId)
                throw std::invalid_argument(where + "identity " + std::to_string(identity)
                                            + " is out of range (1 to " + std::to_string(Dataset::kLargestId)
                                            + ")");
            if (!identities.insert(identity).second)
                throw std::invalid_argument(where + "identity " + std::to_string(identity)
                                            + " is used twice");
            nextId = std::max(nextId, identity + 1);
        }
        packet.rows.push_back(std::move(values));
    }
    packet.autoIncValue = static_cast<int32_t>(std::min(nextId, Dataset::kLargestId));

    // Key rules (unique indexes) are checked by posting into a scratch copy first.
    Dataset scratch(aDataset.Name(), fields, aDataset.Indexes(), aDataset.ActiveIndex());
    for (auto &row : packet.rows) {
        try {
            scratch.AppendRecord(row);
        } catch (const DatasetError &error) {
            throw std::invalid_argument(error.what());
        }
    }
    aDataset.TakePacketData(std::move(packet));
}

} // namespace perennia
