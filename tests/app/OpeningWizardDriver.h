#pragma once

#include <TfrmMain.h>
#include <TfrmOpening.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace perennia::test {

// Goes through the opening wizard as a person does: the name typed over the one offered, a plan chosen
// (the fixed one), then "Continue" until it closes or refuses.
inline void FillAndFinishOpeningWizard(TfrmOpening &aWizard, const QString &aName)
{
    aWizard.findChild<QLineEdit *>(QStringLiteral("edtPortfolioName"))->setText(aName);
    aWizard.findChild<QRadioButton *>(QStringLiteral("rbFixedPlan"))->click();
    auto *next = aWizard.findChild<QPushButton *>(QStringLiteral("btnContinue"));
    for (int page = 0; page < 3 && !aWizard.AllGood(); ++page)
        next->click();
}

// A main window started on a data folder without portfolios makes "Portfolio" through the wizard, so that
// tests about other things start as a person's first run does.
inline void AnswerOpeningWizard(TfrmMain &aWindow)
{
    aWindow.SetOpeningWizardRunner(
        [](TfrmOpening &aWizard) { FillAndFinishOpeningWizard(aWizard, QStringLiteral("Portfolio")); });
}

} // namespace perennia::test
