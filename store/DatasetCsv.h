#pragma once

#include <string>
#include <string_view>

namespace perennia {

class Dataset;
struct Packet;

// The plain CSV form of a dataset: a header line of the field names in field order, then one line per
// record the dataset shows, values in the form FormatValue gives (empty for an empty field) except blobs,
// which are written as base64. Throws std::invalid_argument naming the record and column for a value
// AppendCsvToDataset would refuse (a number that is not finite, text longer than its column), so that
// whatever is written can be read back.
std::string DatasetToCsv(Dataset &aDataset);
// The same form of the records of a dataset file as read, in file order.
std::string PacketToCsv(const Packet &aPacket);

// Appends the records of CSV text in that form. The header names fields of the dataset in any order
// (unknown names are an error); fields it leaves out are empty or take their defaults. Identities come
// from an `ID` column when there is one, else are assigned. Throws std::invalid_argument with the line
// number and the field for text that does not fit (text longer than its field included: it is never cut);
// the dataset is then left as it was.
void AppendCsvToDataset(Dataset &aDataset, std::string_view aCsv);
// The records aDataset holds followed by those of the CSV text, checked as AppendCsvToDataset checks them,
// as a packet ready to be written; aDataset does not change.
Packet CsvToPacket(const Dataset &aDataset, std::string_view aCsv);

} // namespace perennia
