/*
 * Fills the newer listing report from a data grid, or from a grid-pack table or banded view. Each
 * CriaRelatorio collects ListingColumn entries (caption, field, width and alignment). addColumns
 * then passes them, in order, to listing::addColumn together with the page's four footer elements.
 * byType aligns numbers to the right everywhere, and also texts and dates for grid-pack views
 * only. shownWidth falls back to 64 when no width is known.
 */
#include "framework/U_Listagem5.h"

#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBGrid.h"

#include <QHeaderView>

namespace norva::fw {
namespace {

Qt::Alignment byType(const db::Query* dataSet, const QString& fieldName, bool gridPack)
{
    db::Field* f = dataSet ? const_cast<db::Query*>(dataSet)->findField(fieldName) : nullptr;
    if (!f)
        return Qt::AlignLeft;
    switch (f->dataType()) {
    case db::DataType::Integer:
    case db::DataType::Number:
        return Qt::AlignRight;
    case db::DataType::Text:
    case db::DataType::Date:
    case db::DataType::DateTime:
        // Only the grid-pack path passes true; a data grid keeps texts and dates on the left.
        return gridPack ? Qt::AlignRight : Qt::AlignLeft;
    default:
        return Qt::AlignLeft;
    }
}

int shownWidth(QHeaderView* header, int section)
{
    // A negative section means the column was not found among the header's sections.
    const int w = section >= 0 ? header->sectionSize(section) : 0;
    return w > 0 ? w : 64;
}

} // namespace

TF_Listagem5::TF_Listagem5(QObject* parent)
    : TF_Relatorio_Default5(parent)
{
    setObjectName(QStringLiteral("F_Listagem5"));
    ColumnHeaderBand1 = addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 6);
    DetailBand1 = addBand(BandType::Detail, QStringLiteral("DetailBand1"), 5);
}

void TF_Listagem5::addColumns(const std::vector<ListingColumn>& columns)
{
    const std::vector<QRPrintable*> footer{QRLabel5, QRSysData1, QRLabel6, QRSysData2};
    for (const ListingColumn& c : columns)
        listing::addColumn(*this, ColumnHeaderBand1, DetailBand1, footer, c);
}

void TF_Listagem5::CriaRelatorio(TDBGrid* Grid)
{
    DataSet = Grid ? Grid->DataSet() : nullptr;
    if (!DataSet)
        return;
    std::vector<ListingColumn> taken;
    auto add = [&](const QString& caption, const QString& field, int declared) {
        db::Field* f = DataSet->findField(field);
        // A missing field gives section -1, and so the 64 fallback.
        const int width = declared > 0 ? declared : shownWidth(Grid->horizontalHeader(), f ? f->index() : -1);
        const Qt::Alignment a = byType(DataSet, field, false);
        // The label and the text share one alignment here, unlike the older listing, whose labels
        // stay on the left.
        taken.push_back({caption, field, width, a, a});
    };
    const std::vector<TColumn*> columns = Grid->Columns();
    if (columns.empty()) {
        for (int i = 0; i < DataSet->fieldCount(); ++i)
            if (DataSet->field(i).visible())
                add(DataSet->field(i).displayLabel(), DataSet->field(i).fieldName(), 0);
    } else {
        // Hidden columns too: this listing prints every column of the grid.
        for (TColumn* c : columns)
            add(c->Title.isEmpty() ? c->FieldName : c->Title, c->FieldName, c->Width);
    }
    addColumns(taken);
}

void TF_Listagem5::build(TcxGridDBTableView* view, bool visibleOnly)
{
    DataSet = view ? view->DataSet() : nullptr;
    if (!DataSet)
        return;
    std::vector<ListingColumn> taken;
    // A view without a model has no sections to search, so its undeclared widths fall back to 64.
    const int sections = view->model() ? view->model()->columnCount() : 0;
    for (TcxGridDBColumn* c : view->Columns()) {
        if (visibleOnly && !c->Visible)
            continue;
        int width = c->Width;
        if (width <= 0) {
            int section = -1;
            // Looks for the header section that shows this column; the loop stops at the first
            // match.
            for (int s = 0; s < sections && section < 0; ++s)
                if (view->columnAtSection(s) == c)
                    section = s;
            width = shownWidth(view->horizontalHeader(), section);
        }
        const Qt::Alignment a = byType(DataSet, c->FieldName, true);
        taken.push_back({c->Caption, c->FieldName, width, a, a});
    }
    addColumns(taken);
}

void TF_Listagem5::CriaRelatorio(TcxGridDBTableView* cxGridTV)
{
    // Table views list every column, hidden ones included.
    build(cxGridTV, false);
}

void TF_Listagem5::CriaRelatorio(TcxGridDBBandedTableView* cxGridBDTV)
{
    // Banded views list only their visible columns.
    build(cxGridBDTV, true);
}

} // namespace norva::fw
