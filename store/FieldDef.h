#pragma once

#include "Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace perennia {

enum class FieldKind {
    Stored,   // kept in the record and in the file
    CalcKept, // filled by the dataset's calculation handler on post, then kept like a stored field
    Computed, // computed when shown, never kept
};

// A property of a column or of a whole packet as the file carries it: name, size word, type word and
// the raw value bytes (without the length prefix of a varying value, with the count of an array).
struct PacketProperty
{
    std::string name;
    uint16_t size = 0;
    uint16_t type = 0;
    std::string value;
    friend bool operator==(const PacketProperty &, const PacketProperty &) = default;
};

// How a column is laid out in a data-packet file. Our own fields leave it empty and the codec derives it
// from the field type; fields read from a file keep the file's own layout so that writing back keeps it.
struct ColumnStorage
{
    uint16_t typeWord = 0; // 0: derive from the field type
    uint16_t sizeWord = 0;
    uint16_t attributes = 0;
    std::vector<PacketProperty> properties;
    friend bool operator==(const ColumnStorage &, const ColumnStorage &) = default;
};

struct FieldDef
{
    std::string name;
    FieldType type = FieldType::String;
    int size = 0; // maximum characters of a string field; 0 otherwise
    FieldKind kind = FieldKind::Stored;
    Value defaultValue; // given to new records
    ColumnStorage storage;
};

FieldDef IdField();
FieldDef StringField(std::string aName, int aSize, Value aDefault = {});
FieldDef IntegerField(std::string aName, Value aDefault = {});
FieldDef FloatField(std::string aName, Value aDefault = {}, FieldKind aKind = FieldKind::Stored);
FieldDef DateField(std::string aName);
FieldDef DateTimeField(std::string aName);
FieldDef BooleanField(std::string aName, Value aDefault = {});
FieldDef BlobField(std::string aName);

} // namespace perennia
