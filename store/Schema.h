#pragma once

#include "Dataset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

enum class FileLocation { None, DataFolder, PortfolioFolder };

// The layout of one of the system's seventeen datasets: fields in order with their types, sizes, kinds
// and defaults, indexes, the active index and the file that keeps it.
struct DatasetSchema
{
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    std::string activeIndex;
    FileLocation location = FileLocation::None;
    std::string fileName;
};

const std::vector<DatasetSchema> &AllSchemas();
// Throws DatasetError for a name that is not one of the seventeen (matched without regard to case).
const DatasetSchema &SchemaOf(std::string_view aDatasetName);

// A new, empty dataset with the schema's fields, indexes and active index.
std::unique_ptr<Dataset> MakeDataset(const DatasetSchema &aSchema);
std::unique_ptr<Dataset> MakeDataset(std::string_view aDatasetName);

// Holding kinds stored in `stock_type`.
enum TStockTypes : int { NONE = -1, REGULAR = 0, ISRAELI = 1, ETF = 2, CASH = 3 };

} // namespace perennia
