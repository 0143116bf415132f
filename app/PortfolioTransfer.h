#pragma once

#include <QObject>

class QMenu;

namespace perennia {

class TfrmMain;

// The import window and the exports of the portfolio and the grids, routed from the settings page, the
// overview and the two list menus to the core (PortfolioImport, PortfolioExport, GridWorkbook). Holds no
// rule of its own.
class PortfolioTransfer : public QObject
{
    Q_OBJECT

public:
    explicit PortfolioTransfer(TfrmMain &aMain);

    // The import window, modal; the shown page is rebuilt after an import.
    void OpenImportWindow();
    // "CSV" of "Export portfolio".
    void ExportPortfolioCsv();
    // "Excel" / "Export portfolio": the My Assets list, shown first.
    void ExportHoldingsWorkbook();
    // "Export payment matrix": the yearly payment matrix, shown first.
    void ExportMatrixWorkbook();
    // "Export to Excel": the screener list.
    void ExportScreenerWorkbook();

    void AddHoldingsMenuItems(QMenu &aMenu);
    void AddScreenerMenuItems(QMenu &aMenu);

private:
    template<typename Command>
    void Run(Command aCommand);

    TfrmMain &main_;
};

} // namespace perennia
