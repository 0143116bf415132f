/*
 * Checks the purchase details dialog, whose shares, total, price and commission fields recompute
 * one another on each keystroke. The fixture's commission plan is percent-based (0.5 per
 * transaction, minimum 7), and its price lookup returns 41.5 for any symbol. Open creates the
 * dialog for "KO" with the given shares, price and shares already held, then shows it. Type
 * selects a field's text and replaces it key by key, so each key triggers a recomputation.
 */
#include <Calendar.h>
#include <TestSupport.h>
#include <TfrmPurchaseDetails.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace perennia {
namespace {

class TfrmPurchaseDetailsTest : public ::testing::Test
{
protected:
    std::unique_ptr<TfrmPurchaseDetails> Open(double aShares, double aPrice, double aTotalShares)
    {
        CommissionPlan plan;
        plan.percentSelected = true;
        plan.percentPerTransaction = 0.5;
        plan.percentMinimum = 7;
        PurchaseDialogContext context{interaction_,
                                      clock_,
                                      {plan,
                                       {},
                                       [](std::string_view) {
                                           // The current price, used by "Sold all".
                                           return 41.5;
                                       }},
                                      0,
                                      0};
        auto dialog = TfrmPurchaseDetails::CreateTransaction(context, "KO", aShares, aPrice, DateTime{},
                                                             aTotalShares, -1);
        dialog->show();
        return dialog;
    }

    static QLineEdit *Field(QWidget &aDialog, const char *aName)
    {
        auto *field = aDialog.findChild<QLineEdit *>(QString::fromUtf8(aName));
        EXPECT_NE(field, nullptr) << aName;
        return field;
    }

    // Types into a field as a person does, key by key, over what it held.
    static void Type(QLineEdit *aField, const char *aText)
    {
        aField->setFocus();
        // Selecting first makes the typed keys replace the old text instead of appending to it.
        aField->selectAll();
        QTest::keyClicks(aField, QString::fromUtf8(aText));
    }

    static void Click(QWidget &aDialog, const char *aButton)
    {
        auto *button = aDialog.findChild<QPushButton *>(QString::fromUtf8(aButton));
        ASSERT_NE(button, nullptr) << aButton;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    test::ScriptedInteraction interaction_;
    test::FixedClock clock_{MakeDateTime(DateFromCivil(2024, 6, 15), 9)};
};

TEST_F(TfrmPurchaseDetailsTest, FieldsFollowEachOtherAsTheyAreTyped)
{
    auto dialog = Open(0, 0, 0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Purchase Details"));
    QLineEdit *shares = Field(*dialog, "edtShares");
    QLineEdit *total = Field(*dialog, "edtTotal");
    QLineEdit *price = Field(*dialog, "edtPrice");
    QLineEdit *commission = Field(*dialog, "edtCommission");
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("cbPlan"))->currentText(),
              QStringLiteral("Percent"))
        << "the plan of the settings";
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("cbCurrency"))->currentText(),
              QStringLiteral("US Dollar"));
    ASSERT_EQ(total->actions().size(), 1);
    EXPECT_EQ(total->actions().front()->toolTip(), QStringLiteral("Retrieve current price"));

    Type(shares, "10");
    // Price = 1000 / 10 = 100. The commission is 0.5% of 1000 = 5, which is raised to the minimum
    // of 7.
    Type(total, "1000");
    EXPECT_EQ(total->text(), QStringLiteral("1000")) << "the field being typed in keeps its text";
    EXPECT_EQ(price->text(), QStringLiteral("$100.00"));
    EXPECT_EQ(commission->text(), QStringLiteral("$7.00")) << "the percent plan's minimum";

    // With price kept at 100, 20 shares give a total of 2,000, and 0.5% of 2000 is 10.
    Type(shares, "20");
    EXPECT_EQ(total->text(), QStringLiteral("$2,000.00"));
    EXPECT_EQ(price->text(), QStringLiteral("$100.00"));
    EXPECT_EQ(commission->text(), QStringLiteral("$10.00"));

    // The total follows the price: 20 × 12 = 240.
    Type(price, "12");
    EXPECT_EQ(total->text(), QStringLiteral("$240.00"));

    // A sale. Its first key, the minus sign alone, is no number of shares: price and total go to 0. The typed
    // total then turns negative at its first key, and the caret stays at its end.
    Type(shares, "-5");
    EXPECT_EQ(price->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(total->text(), QStringLiteral("$0.00"));
    Type(total, "500");
    // The price is 500 / 5 = 100. The commission is 0.5% of 500 = 2.5, raised to 7.
    EXPECT_EQ(total->text(), QStringLiteral("-500"));
    EXPECT_EQ(price->text(), QStringLiteral("$100.00"));

    Click(*dialog, "btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(interaction_.messages.empty());
    EXPECT_DOUBLE_EQ(dialog->Details().Shares(), -5.0);
    EXPECT_DOUBLE_EQ(dialog->Details().Total(), -500.0);
    EXPECT_DOUBLE_EQ(dialog->Details().Price(), 100.0);
    EXPECT_DOUBLE_EQ(dialog->Details().Commission(), 7.0);
}

TEST_F(TfrmPurchaseDetailsTest, OkRefusesSharesWithoutPrice)
{
    // 40 shares are held, so "Sold all" has something to sell.
    auto dialog = Open(0, 0, 40);
    Type(Field(*dialog, "edtShares"), "5");
    // Shares without a price are refused with a message, and the dialog stays open.
    Click(*dialog, "btnOK");
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Please enter shares and price"});
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    // "Sold all" sells every share held at the current price.
    Click(*dialog, "btnSoldAll");
    EXPECT_EQ(Field(*dialog, "edtShares")->text(), QStringLiteral("-40"));
    // -40 shares × the looked-up 41.5 = -1660.
    EXPECT_DOUBLE_EQ(dialog->Details().Total(), -1660.0);
    Click(*dialog, "btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(interaction_.messages.size(), 1u);
}

} // namespace
} // namespace perennia
