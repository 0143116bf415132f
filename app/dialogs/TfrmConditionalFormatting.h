#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace perennia {

class Interaction;
class Workspace;

// The "Conditional Formatting" window: the colouring rules of cdsConditionalFormatting with their target,
// condition and colour; "Save && Apply" colours the lists by them and "click here" takes the colours off.
// The rules and the colouring are the core's; the lists edit a rule's condition through the action given.
class TfrmConditionalFormatting : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        // Edits the condition of the rules dataset's current record in its target list's filter window.
        std::function<void()> editCondition;
        // Asks for a colour; an invalid colour when none was chosen.
        std::function<QColor(const QColor &aCurrent)> chooseColour;
    };

    static TfrmConditionalFormatting *CreateConditionalFormatting(Workspace &aWorkspace,
                                                                  Interaction &aInteraction, Actions aActions,
                                                                  QWidget *aParent = nullptr);

    QTableWidget *Grid() const { return grid_; }
    // Shows the rules as the dataset holds them.
    void Refresh();

    void AddRuleClick();
    void DeleteRuleClick();
    void SaveRuleClick();
    void SaveAndApplyClick();
    void ClearClick();
    void ConditionClick(int aRow);
    void ColourClick(int aRow);
    void TargetChanged(int aRow, int aTarget);

private:
    TfrmConditionalFormatting(Workspace &aWorkspace, Interaction &aInteraction, Actions aActions,
                              QWidget *aParent);
    void Colour(bool aInitializeOnly);

    Workspace &workspace_;
    Interaction &interaction_;
    Actions actions_;
    QTableWidget *grid_;
    QPushButton *btnSaveApply_;
};

} // namespace perennia
