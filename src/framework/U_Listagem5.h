#pragma once

#include "framework/U_Listagem.h"
#include "framework/U_Relatorio_Default5.h"

namespace norva::fw {

class TDBGrid;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;

// The quick listing of a newer list screen (TF_Listagem5), on the newer standard page: every
// column of a data grid, every item of a table view, or the visible items of a banded view.
// Numbers are aligned to the right, and, from the grid-pack views, texts and dates too.
class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* parent = nullptr);

    QRBand* ColumnHeaderBand1 = nullptr;
    QRBand* DetailBand1 = nullptr;

    void CriaRelatorio(TDBGrid* Grid);
    void CriaRelatorio(TcxGridDBTableView* cxGridTV);
    void CriaRelatorio(TcxGridDBBandedTableView* cxGridBDTV);

private:
    void build(TcxGridDBTableView* view, bool visibleOnly);
    void addColumns(const std::vector<ListingColumn>& columns);
};

} // namespace norva::fw
