/*
 * Exposes a Dataset's records as a flat Qt table, with one row per record and one column per list
 * column that is not flagged preview. TakeList maps each shown column to a dataset field index and
 * also looks up the preview, key, ticker and industry fields, which data() uses for extra roles
 * and for spotting cash rows. An observer registered on the dataset resets the whole model on
 * every dataset change, and the destructor unregisters it. SetHoldingsDisplay and SetCellOptions
 * change only how cells are formatted, so they signal dataChanged over every cell rather than
 * resetting.
 */
#include "DatasetTableModel.h"

#include "QtText.h"

#include <Dataset.h>
#include <Text.h>

#include <QColor>

namespace perennia {

DatasetTableModel::DatasetTableModel(Dataset &aDataset, ListDescription aList, QObject *aParent)
    : QAbstractTableModel(aParent)
    , dataset_(aDataset)
{
    // The field indexes must be known before the observer can trigger a reset and views start
    // calling data().
    TakeList(std::move(aList));
    // The lambda captures this, so the observer has to be removed in the destructor before the
    // model goes away.
    observer_ = dataset_.AddObserver([this] {
        // The observer carries no detail of what changed, so the only option is a full reset.
        beginResetModel();
        endResetModel();
    });
}

DatasetTableModel::~DatasetTableModel()
{
    dataset_.RemoveObserver(observer_);
}

// Sends no model notifications itself; SetList wraps it in a reset, and the constructor runs it
// before any view is attached.
void DatasetTableModel::TakeList(ListDescription aList)
{
    list_ = std::move(aList);
    columns_.clear();
    fieldIndexes_.clear();
    for (const ListColumn &column : list_.columns) {
        // Skipping preview columns keeps columns_ and fieldIndexes_ parallel, and both are indexed
        // by view column.
        if (column.preview)
            continue;
        columns_.push_back(column);
        // A negative index means the dataset has no such field; data() then shows empty text and
        // no colour for that column.
        fieldIndexes_.push_back(dataset_.FieldIndex(column.field));
    }
    previewIndex_ = list_.previewField.empty() ? -1 : dataset_.FieldIndex(list_.previewField);
    keyIndex_ = dataset_.FieldIndex(list_.keyField);
    // Ticker and industry are looked up by fixed names; data() uses them only to tell cash rows in
    // money columns.
    tickerIndex_ = dataset_.FieldIndex("ticker");
    sectorIndex_ = dataset_.FieldIndex("industry");
}

// While money_ is empty, money columns show plain cell text and ForegroundRole yields no colours.
void DatasetTableModel::SetHoldingsDisplay(std::optional<MoneyDisplay> aMoney, Date aToday)
{
    money_ = std::move(aMoney);
    today_ = aToday;
    // On an empty table index(-1, …) would be invalid, so no signal is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::DisplayRole, Qt::ForegroundRole});
}

void DatasetTableModel::SetList(ListDescription aList)
{
    beginResetModel();
    TakeList(std::move(aList));
    endResetModel();
}

void DatasetTableModel::SetCellOptions(CellTextOptions aOptions)
{
    options_ = aOptions;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Returns the first view column bound to the field, or -1; preview columns are never found.
int DatasetTableModel::ColumnOfField(std::string_view aField) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field == aField)
            return static_cast<int>(i);
    }
    return -1;
}

int DatasetTableModel::rowCount(const QModelIndex &aParent) const
{
    // A valid parent means a child level, which this flat table lacks.
    return aParent.isValid() ? 0 : static_cast<int>(dataset_.RecordCount());
}

int DatasetTableModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const size_t column = static_cast<size_t>(aIndex.column());
    const Dataset::Record &record = dataset_.RecordAt(static_cast<size_t>(aIndex.row()));
    switch (aRole) {
    case Qt::DisplayRole: {
        const int field = fieldIndexes_[column];
        if (field < 0)
            return QString();
        const std::string text = CellText(columns_[column], record[static_cast<size_t>(field)], options_);
        // Plain text is used when no money display is set, when the column is not a money column,
        // or when the text is empty.
        if (!money_ || !columns_[column].money || text.empty())
            return ToQString(text);
        // A cash row (by its sector) holds its own currency; its symbol names it.
        std::optional<std::string_view> cash;
        const auto *sector = sectorIndex_ < 0
                                 ? nullptr
                                 : std::get_if<std::string>(&record[static_cast<size_t>(sectorIndex_)]);
        const auto *ticker = tickerIndex_ < 0
                                 ? nullptr
                                 : std::get_if<std::string>(&record[static_cast<size_t>(tickerIndex_)]);
        // The match is case-insensitive, so "CASH" counts. When the ticker is not a string, cash
        // becomes an empty view rather than staying unset, so the row is still treated as cash.
        if (sector != nullptr && EqualsNoCase(*sector, "Cash"))
            cash = ticker != nullptr ? std::string_view(*ticker) : std::string_view();
        // The second argument is true only for the price_bought column.
        return ToQString(FormatMoneyCell(text, columns_[column].field == "price_bought", cash, *money_));
    }
    case Qt::ForegroundRole: {
        const int field = fieldIndexes_[column];
        if (!money_ || field < 0)
            return {};
        const Value &value = record[static_cast<size_t>(field)];
        const std::string &name = columns_[column].field;
        std::optional<Rgb> colour;
        // A non-date value (for example null) passes nullopt, and PayDateColour decides from that
        // and today_.
        if (name == "next_div_date") {
            const auto *date = std::get_if<Date>(&value);
            colour = PayDateColour(date != nullptr ? std::optional<Date>(*date) : std::nullopt, today_);
        } else if (name == "percent_change" || name == "pl") {
            if (const auto *number = std::get_if<double>(&value))
                colour = SignColour(*number);
        }
        // With no colour the view falls back to its default text colour.
        if (!colour)
            return {};
        return QColor(colour->r, colour->g, colour->b);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter
            | (columns_[column].alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft));
    // The preview text comes from the row alone, so every cell of a row returns the same value.
    case PreviewRole:
        if (previewIndex_ < 0)
            return QString();
        return ToQString(FormatValue(record[static_cast<size_t>(previewIndex_)]));
    case FieldRole:
        return ToQString(columns_[column].field);
    // Only an int64 key yields an id; a key of any other type, or a missing key field, gives an
    // empty variant.
    case RecordIdRole: {
        if (keyIndex_ < 0)
            return {};
        const Value &key = record[static_cast<size_t>(keyIndex_)];
        if (const auto *id = std::get_if<int64_t>(&key))
            return QVariant::fromValue(static_cast<qlonglong>(*id));
        return {};
    }
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    // Vertical headers and out-of-range sections are left to the base class.
    if (aOrientation != Qt::Horizontal || aSection < 0 || aSection >= columnCount())
        return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
    const ListColumn &column = columns_[static_cast<size_t>(aSection)];
    switch (aRole) {
    case Qt::DisplayRole:
        return ToQString(column.HeaderText());
    case Qt::ToolTipRole:
    // The tooltip and HintRole share the hint text, and an empty hint gives no tooltip at all.
    case HintRole:
        if (column.hint.empty())
            return {};
        return ToQString(column.hint);
    case FieldRole:
        return ToQString(column.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (column.alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

} // namespace perennia
