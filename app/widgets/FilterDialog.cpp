/*
 * Builds an editable tree of filter conditions: a root GroupEditor holds ConditionRow widgets and
 * nested GroupEditors in one layout, each seeded from a FilterCriteria. Every edit anywhere calls
 * FilterDialog::Refresh, which reads the whole tree back into a FilterCriteria through
 * GroupEditor::Read and ConditionRow::Read; a FilterError thrown while reading shows its message
 * in red and disables OK, otherwise the criteria's caption is shown. Criteria() reads the same way
 * and turns that error into nullopt. The columns offered are computed once in the constructor, and
 * every row's field choices index into that one list.
 */
#include "FilterDialog.h"

#include "QtText.h"

#include <CriteriaParser.h>
#include <FilterExpression.h>
#include <ListColumns.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace perennia {

namespace {

// Between and NotBetween show the second value edit and its "and" label.
bool TakesTwoValues(FilterOperator aOp)
{
    return aOp == FilterOperator::Between || aOp == FilterOperator::NotBetween;
}

// Blank tests hide the value edit.
bool TakesNoValue(FilterOperator aOp)
{
    return aOp == FilterOperator::IsBlank || aOp == FilterOperator::IsNotBlank;
}

// One condition: column, comparison, value (and the upper bound of "between"), and a button that removes it.
class ConditionRow : public QWidget
{
public:
    // Items carry the field name and the operator's int value as data, so a draft is matched to
    // its choice through findData.
    ConditionRow(FilterDialog &aDialog, const ConditionDraft &aDraft, QWidget *aParent)
        : QWidget(aParent)
        , dialog_(aDialog)
    {
        setObjectName(QStringLiteral("rowCondition"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        field_ = new QComboBox(this);
        field_->setObjectName(QStringLiteral("cbField"));
        for (const FilterDialog::Column &column : aDialog.Columns())
            field_->addItem(ToQString(column.caption), ToQString(column.field.name));
        // A draft field not among the filterable columns makes findData return -1, which falls
        // back to the first column.
        field_->setCurrentIndex(std::max(0, field_->findData(ToQString(aDraft.field))));
        op_ = new QComboBox(this);
        op_->setObjectName(QStringLiteral("cbOperator"));
        for (const FilterOperator op : FilterOperators())
            op_->addItem(ToQString(std::string(FilterOperatorCaption(op))), static_cast<int>(op));
        // An unknown operator falls back to the first entry the same way.
        op_->setCurrentIndex(std::max(0, op_->findData(static_cast<int>(aDraft.op))));
        value_ = new QLineEdit(ToQString(aDraft.value), this);
        value_->setObjectName(QStringLiteral("edValue"));
        value2_ = new QLineEdit(ToQString(aDraft.value2), this);
        value2_->setObjectName(QStringLiteral("edValue2"));
        and_ = new QLabel(QStringLiteral("and"), this);
        auto *remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("btnRemoveCondition"));
        remove->setText(QStringLiteral("\u00D7"));
        remove->setToolTip(QStringLiteral("Remove this condition"));
        layout->addWidget(field_, 2);
        layout->addWidget(op_, 1);
        layout->addWidget(value_, 2);
        layout->addWidget(and_);
        layout->addWidget(value2_, 2);
        layout->addWidget(remove);
        // Each change re-reads the whole tree through the dialog, so the caption and the OK button
        // follow every keystroke.
        connect(field_, &QComboBox::currentIndexChanged, this, [this] { dialog_.Refresh(); });
        connect(op_, &QComboBox::currentIndexChanged, this, [this] {
            ShowValues();
            dialog_.Refresh();
        });
        connect(value_, &QLineEdit::textChanged, this, [this] { dialog_.Refresh(); });
        connect(value2_, &QLineEdit::textChanged, this, [this] { dialog_.Refresh(); });
        // deleteLater defers deletion past this click handler; hiding and unparenting at once
        // takes the row out of what the group's Read sees before Refresh runs.
        connect(remove, &QToolButton::clicked, this, [this] {
            FilterDialog &dialog = dialog_;
            deleteLater();
            hide();
            setParent(nullptr);
            dialog.Refresh();
        });
        ShowValues();
    }

    FilterOperator Op() const { return static_cast<FilterOperator>(op_->currentData().toInt()); }

    FilterCondition Read() const
    {
        // Values are read from the edits even when they are hidden; Refresh and Criteria catch a
        // FilterError from this read.
        const int column = field_->currentIndex();
        const FilterDialog::Column &chosen
            = dialog_.Columns().at(static_cast<std::size_t>(std::max(0, column)));
        const ConditionDraft draft{chosen.field.name, Op(), ToStdString(value_->text()),
                                   ToStdString(value2_->text())};
        return ConditionFromDraft(draft, chosen.field, chosen.displayName);
    }

    QLineEdit *ValueEdit() const { return value_; }
    QComboBox *FieldBox() const { return field_; }

private:
    // Operators that take no value hide the value edit; the placeholder tells list operators to
    // separate their values by commas.
    void ShowValues()
    {
        const FilterOperator op = Op();
        value_->setVisible(!TakesNoValue(op));
        and_->setVisible(TakesTwoValues(op));
        value2_->setVisible(TakesTwoValues(op));
        value_->setPlaceholderText(op == FilterOperator::InList || op == FilterOperator::NotInList
                                       ? QStringLiteral("values, separated by commas")
                                       : QString());
    }

    FilterDialog &dialog_;
    QComboBox *field_;
    QComboBox *op_;
    QLineEdit *value_;
    QLineEdit *value2_;
    QLabel *and_;
};

} // namespace

// A group: its join, its conditions and the groups inside it.
class FilterDialog::GroupEditor : public QFrame
{
public:
    // aNested adds the frame, a remove button and plain button texts; the root has none of these
    // and ends with a stretch so its content sits at the top.
    GroupEditor(FilterDialog &aDialog, const FilterCriteria &aCriteria, bool aNested, QWidget *aParent)
        : QFrame(aParent)
        , dialog_(aDialog)
    {
        setObjectName(aNested ? QStringLiteral("grpFilterGroup") : QStringLiteral("grpFilterRoot"));
        if (aNested)
            setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        join_ = new QComboBox(this);
        join_->setObjectName(QStringLiteral("cbJoin"));
        join_->addItem(QStringLiteral("all of these are true"), static_cast<int>(FilterJoin::And));
        join_->addItem(QStringLiteral("any of these is true"), static_cast<int>(FilterJoin::Or));
        // Any join other than And is shown as the "any" choice.
        join_->setCurrentIndex(aCriteria.join == FilterJoin::And ? 0 : 1);
        auto *label = new QLabel(QStringLiteral("Show the rows where"), this);
        label->setBuddy(join_);
        top->addWidget(label);
        top->addWidget(join_);
        top->addStretch(1);
        if (aNested) {
            auto *remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("btnRemoveGroup"));
            remove->setText(QStringLiteral("Remove group"));
            top->addWidget(remove);
            // Same removal order as a condition row: hidden and unparented now, deleted later, so
            // Refresh reads the tree without this group.
            connect(remove, &QToolButton::clicked, this, [this] {
                FilterDialog &dialog = dialog_;
                deleteLater();
                hide();
                setParent(nullptr);
                dialog.Refresh();
            });
        }
        layout->addLayout(top);
        items_ = new QVBoxLayout;
        layout->addLayout(items_);
        auto *buttons = new QHBoxLayout;
        auto *addCondition = new QPushButton(QStringLiteral("Add &condition"), this);
        addCondition->setObjectName(QStringLiteral("btnAddCondition"));
        addCondition->setAutoDefault(false);
        auto *addGroup = new QPushButton(QStringLiteral("Add &group"), this);
        addGroup->setObjectName(QStringLiteral("btnAddGroup"));
        addGroup->setAutoDefault(false);
        // Only the root's buttons keep the & mnemonics, so Alt+C and Alt+G are not claimed by
        // several buttons at once.
        if (aNested) {
            // The shortcuts belong to the outermost group.
            addCondition->setText(QStringLiteral("Add condition"));
            addGroup->setText(QStringLiteral("Add group"));
        }
        buttons->addWidget(addCondition);
        buttons->addWidget(addGroup);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        if (!aNested)
            layout->addStretch(1);
        connect(join_, &QComboBox::currentIndexChanged, this, [this] { dialog_.Refresh(); });
        connect(addCondition, &QPushButton::clicked, this, [this] {
            AddCondition({})->FieldBox()->setFocus();
            dialog_.Refresh();
        });
        // A new group starts with the any-join and one condition on the first column, so it is not
        // empty when shown; with no columns the field is left empty.
        connect(addGroup, &QPushButton::clicked, this, [this] {
            FilterCriteria empty;
            empty.join = FilterJoin::Or;
            empty.conditions.push_back({});
            empty.conditions.back().field
                = dialog_.Columns().empty() ? std::string() : dialog_.Columns().front().field.name;
            AddGroup(empty);
            dialog_.Refresh();
        });
        // Conditions are laid out before subgroups; Read keeps the order within each kind.
        for (const FilterCondition &condition : aCriteria.conditions)
            AddCondition(DraftOf(condition));
        for (const FilterCriteria &group : aCriteria.groups)
            AddGroup(group);
    }

    ConditionRow *AddCondition(const ConditionDraft &aDraft)
    {
        auto *row = new ConditionRow(dialog_, aDraft, this);
        items_->addWidget(row);
        return row;
    }

    void AddGroup(const FilterCriteria &aCriteria)
    {
        items_->addWidget(new GroupEditor(dialog_, aCriteria, true, this));
    }

    // Walks the layout in order, sorting widgets into conditions and groups and recursing into
    // nested groups; items whose parent is no longer this group are skipped.
    FilterCriteria Read() const
    {
        FilterCriteria criteria;
        criteria.join = static_cast<FilterJoin>(join_->currentData().toInt());
        for (int i = 0; i < items_->count(); ++i) {
            QWidget *item = items_->itemAt(i)->widget();
            if (item == nullptr || item->parent() != this)
                continue;
            if (auto *row = dynamic_cast<ConditionRow *>(item))
                criteria.conditions.push_back(row->Read());
            else if (auto *group = dynamic_cast<GroupEditor *>(item))
                criteria.groups.push_back(group->Read());
        }
        return criteria;
    }

    // Searches from the end, so the focus goes to the bottom-most condition of this group; rows
    // inside nested groups are not searched.
    ConditionRow *LastCondition() const
    {
        for (int i = items_->count() - 1; i >= 0; --i)
            if (auto *row = dynamic_cast<ConditionRow *>(items_->itemAt(i)->widget()))
                return row;
        return nullptr;
    }

private:
    FilterDialog &dialog_;
    QComboBox *join_;
    QVBoxLayout *items_;
};

// Only columns whose field appears in aFields and is not a Blob are offered, in the list's column
// order; the first matching field definition is used.
FilterDialog::FilterDialog(const ListDescription &aList, const std::vector<FieldDef> &aFields,
                           const FilterCriteria &aCriteria, const std::optional<std::string> &aFocusField,
                           QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter"));
    for (const ListColumn &column : aList.columns) {
        for (const FieldDef &field : aFields) {
            if (field.name == column.field && field.type != FieldType::Blob) {
                columns_.push_back({field, column.HeaderText(), column.caption});
                break;
            }
        }
    }
    auto *layout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The root group sits in a scroll area so long filters stay inside the dialog;
    // setWidgetResizable lets it fill the width.
    root_ = new GroupEditor(*this, aCriteria, false, scroll);
    scroll->setWidget(root_);
    layout->addWidget(scroll, 1);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("lblFilterCaption"));
    caption_->setWordWrap(true);
    caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A focus field adds a new Equal condition on it even when the criteria already hold one, and
    // its value edit takes the focus.
    if (aFocusField) {
        ConditionRow *row = root_->AddCondition({*aFocusField, FilterOperator::Equal, {}, {}});
        row->ValueEdit()->setFocus();
    } else if (ConditionRow *row = root_->LastCondition()) {
        row->FieldBox()->setFocus();
    }
    resize(720, 360);
    // The first caption and OK state come from this call; no Refresh runs earlier because the rows
    // connect their signals only after setting their starting values.
    Refresh();
}

std::optional<FilterCriteria> FilterDialog::Criteria() const
{
    // A FilterError from reading the tree becomes nullopt.
    try {
        return root_->Read();
    } catch (const FilterError &) {
        return std::nullopt;
    }
}

QString FilterDialog::CaptionText() const
{
    return caption_->text();
}

void FilterDialog::Refresh()
{
    try {
        const FilterCriteria criteria = root_->Read();
        const std::string caption = criteria.Caption();
        // Clears the red style left by an earlier error.
        caption_->setStyleSheet({});
        // An empty caption means no condition at all, so the text says every row is shown.
        caption_->setText(caption.empty() ? QStringLiteral("No filter: every row is shown.")
                                          : QStringLiteral("Filter: ") + ToQString(caption));
        ok_->setEnabled(true);
    } catch (const FilterError &error) {
        caption_->setStyleSheet(QStringLiteral("color: #b00020;"));
        caption_->setText(ToQString(error.what()));
        ok_->setEnabled(false);
    }
}

} // namespace perennia
