#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace perennia {

class Interaction;
class ScreenerViews;

// The "Screeners" window: the saved screener views with their names and descriptions; renames, creates,
// edits and deletes them and copies a description. The views themselves are the core's; the screener list
// applies them and runs its filter window through the actions given.
class TfrmFilters : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        // Applies a view ("Default" for none) to the screener list.
        std::function<void(const std::string &aName)> applyView;
        // Runs the screener list's filter window; a filter change creates or selects a view by itself.
        std::function<void()> runFilterDialog;
        // The views changed: the navigation pane's links follow.
        std::function<void()> viewsChanged;
    };

    static TfrmFilters *CreateFilters(ScreenerViews &aViews, Interaction &aInteraction, Actions aActions,
                                      QWidget *aParent = nullptr);

    QListWidget *List() const { return lbFilters_; }
    QLineEdit *NameBox() const { return edtName_; }
    QPlainTextEdit *Description() const { return memDescription_; }
    QPushButton *UpdateButton() const { return btnUpdate_; }
    QToolButton *CreateButton() const { return btnCreate_; }
    QAction *EditAction() const { return actEdit_; }
    QPushButton *DeleteButton() const { return btnDelete_; }
    QPushButton *CopyButton() const { return btnCopy_; }

    void btnUpdateClick();
    void btnCreateClick(bool aEdit);
    void btnDeleteClick();
    void btnCopyClick();

private:
    TfrmFilters(ScreenerViews &aViews, Interaction &aInteraction, Actions aActions, QWidget *aParent);
    void FillList();
    void SelectRow(int aRow);
    void ListSelectionChanged();
    void NameChanged();
    std::string SelectedName() const;

    ScreenerViews &views_;
    Interaction &interaction_;
    Actions actions_;
    QListWidget *lbFilters_;
    QLineEdit *edtName_;
    QPlainTextEdit *memDescription_;
    QPushButton *btnUpdate_;
    QToolButton *btnCreate_;
    QAction *actEdit_;
    QPushButton *btnDelete_;
    QPushButton *btnCopy_;
};

} // namespace perennia
