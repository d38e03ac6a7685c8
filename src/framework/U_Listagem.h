#pragma once

#include "framework/U_Relatorio_Default.h"

namespace norva::fw {

class TDBGrid;

// One column of a listing as the grid gives it.
struct ListingColumn {
    QString caption;
    QString fieldName;
    int width = 64; // screen units of the grid
    Qt::Alignment labelAlignment = Qt::AlignLeft;
    Qt::Alignment textAlignment = Qt::AlignLeft;
};

namespace listing {

// Adds a column to a listing: a bold label on the header band and a data text on the detail
// band, of the column's width and at the same left, 10 units right of the right-most element of
// the band (the first at 1). When the text does not fit into the detail band the page turns to
// landscape (only once: the footer elements move 328 units to the right); when it still does not
// fit, the column is left out. Returns false when it was left out.
bool addColumn(QuickRep& report, QRBand* header, QRBand* detail, const std::vector<QRPrintable*>& footerElements,
               const ListingColumn& column);

// Text alignment a data grid's column gets: numbers to the right, anything else to the left.
Qt::Alignment fieldAlignment(const db::Query* dataSet, const QString& fieldName);

} // namespace listing

// The quick listing of an older list screen (TF_Listagem): the standard report page with an
// empty column-header band and an empty detail band, filled by CriaRelatorio from the visible
// columns of a data grid.
class TF_Listagem : public TF_Relatorio_Default {
    Q_OBJECT
public:
    explicit TF_Listagem(QObject* parent = nullptr);

    QRBand* ColumnHeaderBand1 = nullptr;
    QRBand* DetailBand1 = nullptr;

    void CriaRelatorio(TDBGrid* Grid);
};

} // namespace norva::fw
