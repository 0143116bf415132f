/*
 * Converts datasets to CSV text and reads CSV text back into them. Writing goes from DatasetToCsv
 * or PacketToCsv through CsvHeader, then AppendCsvRecord for each record and AppendCsvValue for
 * each value. AppendCsvValue refuses any value the reader would reject. Reading goes from
 * AppendCsvToDataset through CsvToPacket. CsvToPacket maps header names to field positions, builds
 * each row from the field defaults plus the parsed cells, assigns and checks identities, and
 * checks unique indexes over old and new rows together. Only then does the dataset take the
 * result. Every refusal is a std::invalid_argument carrying a record or line number.
 */
#include "DatasetCsv.h"

#include "Base64.h"
#include "Csv.h"
#include "DataPacket.h"
#include "Dataset.h"
#include "TextCodec.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

namespace perennia {

namespace {

// The CSV form of one value. A blob is written as base64, so that the file stays text whatever it holds.
// A value that load would refuse is refused here, so that every file dump writes can be loaded.
void AppendCsvValue(std::string &aOut, const FieldDef &aField, const Value &aValue, size_t aRecord)
{
    // Throws with the 1-based record number and the quoted column name. Whatever was already
    // appended to aOut is lost with the local string of the exporting function, since the
    // exception leaves it.
    const auto refuse = [&](const std::string &aWhy) {
        throw std::invalid_argument("Record " + std::to_string(aRecord) + ", column "
                                    + QuoteForMessage(aField.name) + ": " + aWhy);
    };
    // Blobs are handled first and return at once, so neither the finiteness check nor the
    // text-length check applies to them.
    if (const auto *blob = std::get_if<Blob>(&aValue)) {
        aOut += EncodeBase64(blob->bytes);
        return;
    }
    // A NaN or an infinity is refused here rather than written, because the reader could not store
    // it again.
    if (const auto *number = std::get_if<double>(&aValue); number && !std::isfinite(*number))
        refuse("the number " + FormatShortest(*number) + " is not finite");
    if (const auto *text = std::get_if<TextValue>(&aValue)) {
        // A size of 0 means the column has no limit. Length is counted in UTF-16 units, as in the
        // reader's check, so a character outside the basic plane counts as 2.
        if (aField.type == FieldType::String && aField.size > 0
            && Utf16Length(*text) > static_cast<size_t>(aField.size))
            refuse(QuoteForMessage(*text) + " is longer than the " + std::to_string(aField.size)
                   + " characters of its column");
        // Text goes through FormatCsvField, which can quote it, because it may hold commas, quotes
        // or line breaks.
        aOut += FormatCsvField(*text);
        return;
    }
    aOut += FormatValue(aValue); // numbers, dates and booleans hold no character CSV must quote
}

// Key rules (unique indexes) over all records, those already there and the new ones together. Sorting the
// keys once finds every clash; posting record by record into an ordered copy moved the whole order for
// every record that sorted before the others, which took seconds on a large history.
void CheckUniqueKeys(const Dataset &aDataset, const std::vector<Dataset::Record> &aRows)
{
    // Each unique index is checked on its own, and the first clash found throws. Non-unique
    // indexes are skipped.
    for (const IndexDef &index : aDataset.Indexes()) {
        if (!index.unique)
            continue;
        std::vector<size_t> fields;
        for (const auto &name : index.fields)
            fields.push_back(static_cast<size_t>(aDataset.FieldIndex(name)));
        // Three-way comparison of two rows over the index fields in order. The first field that
        // differs decides, and the index's case rule applies to every field.
        const auto compare = [&](size_t aLeft, size_t aRight) {
            for (size_t field : fields) {
                if (const int result
                    = CompareValues(aRows[aLeft][field], aRows[aRight][field], index.caseInsensitive))
                    return result;
            }
            return 0;
        };
        std::vector<size_t> order(aRows.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Sorts row positions, not rows. Ties are broken by position, so equal keys end up
        // adjacent and one pass over neighbours finds every clash. Example: keys B, A, B give
        // order 1, 0, 2; rows 0 and 2 are neighbours, compare equal, and the check throws.
        std::sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) {
            const int result = compare(aLeft, aRight);
            return result != 0 ? result < 0 : aLeft < aRight;
        });
        for (size_t i = 1; i < order.size(); ++i) {
            if (compare(order[i - 1], order[i]) != 0)
                continue;
            // The message shows the clashing key as its values joined by ", ".
            std::string key;
            for (size_t field : fields)
                key += (key.empty() ? "" : ", ") + FormatValue(aRows[order[i]][field]);
            throw std::invalid_argument(aDataset.Name() + ": key violation: a record with " + index.name
                                        + " \"" + key + "\" already exists");
        }
    }
}

// The header row holds the field names in field order, formatted by FormatCsvRow so that names
// needing quotes get them.
std::string CsvHeader(const std::vector<FieldDef> &aFields)
{
    CsvRow header;
    for (const auto &field : aFields)
        header.push_back(field.name);
    return FormatCsvRow(header) + "\n";
}

// Values are paired with aFields by position. aNumber is the 1-based record number used in refusal
// messages.
void AppendCsvRecord(std::string &aOut, const std::vector<FieldDef> &aFields,
                     const std::vector<Value> &aRecord, size_t aNumber)
{
    for (size_t f = 0; f < aRecord.size(); ++f) {
        if (f > 0)
            aOut += ',';
        AppendCsvValue(aOut, aFields[f], aRecord[f], aNumber);
    }
    aOut += '\n';
}

} // namespace

std::string DatasetToCsv(Dataset &aDataset)
{
    std::string out = CsvHeader(aDataset.Fields());
    // The capacity is only an estimate of 16 bytes per value: 1000 records of 5 fields reserve
    // 80000 bytes. The string still grows past that if needed.
    out.reserve(aDataset.RecordCount() * 16 * aDataset.Fields().size());
    for (size_t i = 0; i < aDataset.RecordCount(); ++i)
        AppendCsvRecord(out, aDataset.Fields(), aDataset.RecordAt(i), i + 1);
    return out;
}

std::string PacketToCsv(const Packet &aPacket)
{
    // Same layout as DatasetToCsv, built from the packet's own field list and rows in their stored
    // order.
    std::string out = CsvHeader(aPacket.fields);
    out.reserve(aPacket.rows.size() * 16 * aPacket.fields.size());
    for (size_t i = 0; i < aPacket.rows.size(); ++i)
        AppendCsvRecord(out, aPacket.fields, aPacket.rows[i], i + 1);
    return out;
}

Packet CsvToPacket(const Dataset &aDataset, std::string_view aCsv)
{
    CsvReader reader(aCsv);
    CsvRow row;
    // The first row is the header. Text with no rows at all cannot name any field.
    if (!reader.Next(row))
        throw std::invalid_argument("The CSV text is empty: it needs a header line of field names");
    const auto &fields = aDataset.Fields();
    std::vector<int> columns;
    // Each header name maps to one field position, and columns[c] is the field that cell c fills.
    // A name that is unknown or appears twice stops the read before any data line is looked at.
    for (const auto &name : row) {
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
    // Seeded with the identities already stored, so a new row can neither repeat one of them nor
    // repeat an earlier new row. The newline count is an upper bound on the number of new rows.
    std::unordered_set<int64_t> identities;
    identities.reserve(packet.rows.size() + static_cast<size_t>(std::count(aCsv.begin(), aCsv.end(), '\n')));
    int idColumn = -1;
    // If more than one field has type Id, the last one found is used. idColumn stays -1 when there
    // is none, and then no identities are assigned or checked.
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].type == FieldType::Id)
            idColumn = static_cast<int>(f);
    }
    if (idColumn >= 0) {
        for (const auto &record : packet.rows) {
            // Only integer identities are recorded. A null identity in an existing record is
            // skipped.
            if (const auto *id = std::get_if<int64_t>(&record[static_cast<size_t>(idColumn)]))
                identities.insert(*id);
        }
    }
    // Starts at the dataset's next identity and is raised past every identity read, so assigned
    // identities never fall below one already used.
    int64_t nextId = aDataset.NextId();
    // The record number counts the header as 1; messages are made only when needed.
    for (size_t line = 2; reader.Next(row); ++line) {
        // A blank line reads as a single empty field and is skipped without counting as a record,
        // though it still advances the line number.
        if (row.size() == 1 && row.front().empty())
            continue; // a blank line
        const auto where = [line] {
            return "Line " + std::to_string(line) + ": ";
        };
        // Every data line must have exactly as many cells as the header, even if the extra cells
        // would be empty.
        if (row.size() != columns.size())
            throw std::invalid_argument(where() + "expected " + std::to_string(columns.size())
                                        + " fields, found " + std::to_string(row.size()));
        std::vector<Value> values;
        values.reserve(fields.size());
        // Each row starts from the field defaults, so fields the header leaves out keep their
        // default.
        for (const auto &field : fields)
            values.push_back(field.defaultValue);
        for (size_t c = 0; c < columns.size(); ++c) {
            const FieldDef &field = fields[static_cast<size_t>(columns[c])];
            const auto column = [&] {
                return where() + "field \"" + field.name + "\": ";
            };
            Value &value = values[static_cast<size_t>(columns[c])];
            if (field.type == FieldType::Blob) {
                // DecodeBase64 gives no value for text that is not base64. An empty cell becomes
                // null rather than an empty blob.
                const auto bytes = DecodeBase64(row[c]);
                if (!bytes)
                    throw std::invalid_argument(column() + QuoteForMessage(row[c]) + " is not base64");
                value = row[c].empty() ? Value{} : Value{Blob{*bytes}};
                continue;
            }
            try {
                // ParseValue's message is prefixed with the line and field, so the caller can see
                // where the bad value is.
                value = ParseValue(row[c], field.type);
            } catch (const std::invalid_argument &error) {
                throw std::invalid_argument(column() + error.what());
            }
            // Stored whole or refused: cutting it would change the data without a word.
            if (const auto *text = std::get_if<TextValue>(&value);
                text && field.size > 0 && Utf16Length(*text) > static_cast<size_t>(field.size))
                throw std::invalid_argument(column() + QuoteForMessage(*text) + " is longer than the "
                                            + std::to_string(field.size) + " characters of the field");
        }
        if (idColumn >= 0) {
            Value &id = values[static_cast<size_t>(idColumn)];
            // An empty or absent identity takes nextId. Example: with a next identity of 10 and
            // rows holding empty, 15, empty, the rows get 10, 15 and 16, and nextId ends at 17.
            if (IsNull(id))
                id = nextId;
            const int64_t identity = std::get<int64_t>(id);
            // Identities must lie from 1 to kLargestId, whether they were read or assigned.
            if (identity < 1 || identity > Dataset::kLargestId)
                throw std::invalid_argument(where() + "identity " + std::to_string(identity)
                                            + " is out of range (1 to " + std::to_string(Dataset::kLargestId)
                                            + ")");
            // insert reports false when the identity is already in the set, either from the
            // dataset or from an earlier line.
            if (!identities.insert(identity).second)
                throw std::invalid_argument(where() + "identity " + std::to_string(identity)
                                            + " is used twice");
            nextId = std::max(nextId, identity + 1);
        }
        // New rows follow the dataset's existing rows in the packet, in CSV line order.
        packet.rows.push_back(std::move(values));
    }
    // nextId can be kLargestId + 1 after the largest allowed identity is read, so it is capped at
    // kLargestId.
    packet.autoIncValue = static_cast<int32_t>(std::min(nextId, Dataset::kLargestId));
    // Runs over the combined rows, so a new row clashing with an existing one is refused just like
    // two clashing new rows.
    CheckUniqueKeys(aDataset, packet.rows);
    return packet;
}

void AppendCsvToDataset(Dataset &aDataset, std::string_view aCsv)
{
    // TakePacketData is reached only if CsvToPacket returned without throwing, so refused text
    // leaves the dataset unchanged.
    aDataset.TakePacketData(CsvToPacket(aDataset, aCsv));
}

} // namespace perennia
