/*
 * Builds FieldDef values for each field type. Every helper leaves ColumnStorage empty so the codec
 * derives the file layout from the type. Every helper except FloatField marks the field Stored,
 * and FloatField takes the kind as a parameter.
 */
#include "FieldDef.h"

namespace perennia {

FieldDef IdField()
{
    // The identity field is always named "ID", has no size and no default.
    return FieldDef{"ID", FieldType::Id, 0, FieldKind::Stored, {}, {}};
}

FieldDef StringField(std::string aName, int aSize, Value aDefault)
{
    // aSize is the character limit that the CSV reader and writer enforce when it is above 0.
    return FieldDef{std::move(aName), FieldType::String, aSize, FieldKind::Stored, std::move(aDefault), {}};
}

FieldDef IntegerField(std::string aName, Value aDefault)
{
    return FieldDef{std::move(aName), FieldType::Integer, 0, FieldKind::Stored, std::move(aDefault), {}};
}

FieldDef FloatField(std::string aName, Value aDefault, FieldKind aKind)
{
    return FieldDef{std::move(aName), FieldType::Float, 0, aKind, std::move(aDefault), {}};
}

FieldDef DateField(std::string aName)
{
    // Date, date-time and blob fields take no default, so new records start them empty.
    return FieldDef{std::move(aName), FieldType::Date, 0, FieldKind::Stored, {}, {}};
}

FieldDef DateTimeField(std::string aName)
{
    return FieldDef{std::move(aName), FieldType::DateTime, 0, FieldKind::Stored, {}, {}};
}

FieldDef BooleanField(std::string aName, Value aDefault)
{
    return FieldDef{std::move(aName), FieldType::Boolean, 0, FieldKind::Stored, std::move(aDefault), {}};
}

FieldDef BlobField(std::string aName)
{
    return FieldDef{std::move(aName), FieldType::Blob, 0, FieldKind::Stored, {}, {}};
}

} // namespace perennia
