#pragma once

#include "FieldDef.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class DataPacketError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The contents of one dataset file: its columns and its current records (a change log in the file has
// already been applied), plus the dataset-level properties other than the change log.
struct Packet
{
    std::vector<FieldDef> fields;           // type, size and storage filled from the file
    std::vector<std::vector<Value>> rows;   // one value per field; Composite fields hold null
    std::optional<int32_t> autoIncValue;    // AUTOINCVALUE: the next identity to assign
    std::vector<PacketProperty> properties; // other dataset properties, kept for writing back
};

// Reads the binary data-packet form. Throws DataPacketError with a clear message on a damaged or
// unsupported file; never reads past the end of aBytes.
Packet DecodePacket(std::string_view aBytes);

// Writes the binary data-packet form: every record with status 0, no change log.
std::string EncodePacket(const Packet &aPacket);
// The same bytes for records given by reference (a dataset's own, which need no copy to be saved), without
// dataset properties other than AUTOINCVALUE.
std::string EncodePacket(const std::vector<FieldDef> &aFields,
                         const std::vector<const std::vector<Value> *> &aRows,
                         std::optional<int32_t> aAutoIncValue);

} // namespace perennia
