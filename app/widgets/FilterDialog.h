#pragma once

#include <FieldDef.h>
#include <GridView.h>

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace perennia {

struct ListDescription;

// The filter window of a list: conditions (column, comparison, value) joined by "all" or "any", with
// groups of their own inside, and the caption the filter will be stored under shown as it is typed. Only
// OK and Cancel end it. Keys: Alt+C adds a condition, Alt+G a group, Enter is OK and Escape Cancel.
class FilterDialog : public QDialog
{
    Q_OBJECT

public:
    // The columns of aList whose fields aFields holds can be filtered on. aFocusField: a condition on that
    // column is added and its value takes the focus (a column's own filter).
    FilterDialog(const ListDescription &aList, const std::vector<FieldDef> &aFields,
                 const FilterCriteria &aCriteria, const std::optional<std::string> &aFocusField = {},
                 QWidget *aParent = nullptr);

    // The criteria as typed; nullopt while a value cannot be read (the caption line then says why).
    std::optional<FilterCriteria> Criteria() const;
    QString CaptionText() const;

    struct Column
    {
        FieldDef field;
        std::string caption;     // as the column's header shows it
        std::string displayName; // as conditions name it: the column's own caption, empty without one
    };
    const std::vector<Column> &Columns() const { return columns_; }

    class GroupEditor;
    GroupEditor &Root() const { return *root_; }
    // Rebuilds the caption line and enables OK.
    void Refresh();

private:
    std::vector<Column> columns_;
    GroupEditor *root_;
    QLabel *caption_;
    QPushButton *ok_;
};

} // namespace perennia
