#pragma once

#include <PortfolioImport.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace perennia {

class Interaction;

// "Import Portfolio": a text of transactions, typed, pasted or loaded from a CSV file, that replaces the
// current portfolio (ImportPortfolio). Modal; Esc closes it. It closes itself once an import ran.
class TfrmImportPortfolio : public QDialog
{
    Q_OBJECT

public:
    // CreateImport: aBatchRunning tells whether a batch runs when "Import" is pressed.
    static std::unique_ptr<TfrmImportPortfolio> CreateImport(ImportServices aServices,
                                                             Interaction &aInteraction,
                                                             std::function<bool()> aBatchRunning,
                                                             QWidget *aParent = nullptr);

    QPlainTextEdit *Text() const { return memPortfolio_; }
    QComboBox *DateFormat() const { return cbDateFormat_; }
    ImportDateFormat ChosenFormat() const;
    // What the last "Import" did; nullopt when nothing was imported.
    const std::optional<ImportOutcome> &Outcome() const { return outcome_; }

    // "Load File": the lines of the file chosen replace the text.
    void btnLoadFileClick();
    // "Import".
    void btnImportClick();

private:
    TfrmImportPortfolio(ImportServices aServices, Interaction &aInteraction,
                        std::function<bool()> aBatchRunning, QWidget *aParent);
    void cbDateFormatChange();

    ImportServices services_;
    Interaction &interaction_;
    std::function<bool()> batchRunning_;
    QPlainTextEdit *memPortfolio_;
    QComboBox *cbDateFormat_;
    std::optional<ImportOutcome> outcome_;
};

} // namespace perennia
