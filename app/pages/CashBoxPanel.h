#pragma once

#include <Transactions.h>

#include <QGroupBox>

#include <array>

class QComboBox;
class QPushButton;

namespace perennia {

class Clock;
class CurrencyEdit;
class Interaction;
class Workspace;

// The "Cash" box of the overview page: the currency, the purpose and the balance of one cash holding and
// "Update", which sets that balance. An editor the command refuses gets a red border and the focus.
class CashBoxPanel : public QGroupBox, public CashBox
{
    Q_OBJECT

public:
    CashBoxPanel(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                 QWidget *aParent = nullptr);
    ~CashBoxPanel() override;

    // The conversion of amounts into dollars; without one an amount counts as dollars.
    void SetConverter(AmountConverter aConvert) { convert_ = std::move(aConvert); }
    // The purpose list and the portfolio's cash currency into the editors, without saving them.
    void LoadSettings();
    bool Marked(CashEditor aEditor) const;

    // CashBox
    void ResetBorders() override;
    void MarkInvalid(CashEditor aEditor) override;
    void ResetAmount() override;

signals:
    // A balance was set, created or cleared.
    void CashUpdated();

private:
    class EditorFrame;

    void btnAddCashClick();
    void icbCashChange(int aIndex);
    void FillPurposes(const QString &aSelected);
    std::vector<std::string> Purposes() const;

    Workspace &workspace_;
    const Clock &clock_;
    Interaction &interaction_;
    AmountConverter convert_;
    QComboBox *icbCash_ = nullptr;
    QComboBox *cbCashPurpose_ = nullptr;
    CurrencyEdit *ceCash_ = nullptr;
    QPushButton *btnAddCash_ = nullptr;
    std::array<EditorFrame *, 3> frames_{}; // in CashEditor order
};

} // namespace perennia
