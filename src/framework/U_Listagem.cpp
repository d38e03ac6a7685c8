/*
 * Builds a quick listing report from a data grid. TF_Listagem's constructor adds an empty
 * column-header band and an empty detail band. CriaRelatorio takes the grid's dataset and its
 * columns, or every visible field when no columns are declared, and passes each one to
 * listing::addColumn. addColumn places a label and a data text side by side, and turns the page or
 * drops the column when it does not fit. fieldAlignment picks each data text's alignment from the
 * field's type.
 */
#include "framework/U_Listagem.h"

#include "db/Query.h"
#include "framework/DBGrid.h"

#include <QHeaderView>

namespace norva::fw {
namespace listing {
namespace {

using reportpages::toUnits;
using reportpages::units;

// Distances in report units: the gap between columns, the footer shift on landscape, and the label
// and text height.
constexpr qreal kGapUnits = 10;
constexpr qreal kFooterShiftUnits = 328;
constexpr qreal kLabelHeightUnits = 17;

} // namespace

Qt::Alignment fieldAlignment(const db::Query* dataSet, const QString& fieldName)
{
    // findField is reached through a const_cast because the dataset is taken as const.
    db::Field* f = dataSet ? const_cast<db::Query*>(dataSet)->findField(fieldName) : nullptr;
    if (f && (f->dataType() == db::DataType::Integer || f->dataType() == db::DataType::Number))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

bool addColumn(QuickRep& report, QRBand* header, QRBand* detail, const std::vector<QRPrintable*>& footerElements,
               const ListingColumn& column)
{
    // The placement rule of the report pack: 10 units right of the right-most element of the
    // band, the first at 1.
    const qreal leftUnits = header->elements().empty() ? 1.0 : toUnits(header->rightMost()) + kGapUnits;
    // The header's element count numbers the new label and text, so a column's pair shares one
    // suffix.
    const int n = int(header->elements().size());
    QRLabel* label = header->add<QRLabel>(QStringLiteral("QRLabel_%1").arg(n));
    label->Caption = column.caption;
    label->Width = units(column.width);
    label->Left = units(leftUnits);
    label->Top = units(2);
    label->Height = units(kLabelHeightUnits);
    label->Font.setBold(true);
    label->Alignment = column.labelAlignment;
    label->Transparent = true;

    QRDBText* text = detail->add<QRDBText>(QStringLiteral("QRDBText_%1").arg(n));
    text->DataSet = report.DataSet;
    text->DataField = column.fieldName;
    text->Width = units(column.width);
    text->Left = label->Left;
    text->Top = units(1);
    text->Height = units(kLabelHeightUnits);
    text->Alignment = column.textAlignment;

    // The small tolerance keeps a text that ends exactly at the band's edge from failing on
    // rounding.
    auto fits = [&] { return text->right() <= report.bandWidth() + 1e-6; };
    // Only a portrait page turns, so the footer moves at most once per report.
    if (!fits() && report.orientation() == QPageLayout::Portrait) {
        report.setOrientation(QPageLayout::Landscape);
        for (QRPrintable* e : footerElements)
            e->Left += units(kFooterShiftUnits);
    }
    // Both elements are removed so the header and detail bands stay paired; since the right-most
    // element is unchanged, a later, narrower column may still fit.
    if (!fits()) {
        header->remove(label);
        detail->remove(text);
        return false;
    }
    return true;
}

} // namespace listing

TF_Listagem::TF_Listagem(QObject* parent)
    : TF_Relatorio_Default(parent)
{
    setObjectName(QStringLiteral("F_Listagem"));
    ColumnHeaderBand1 = addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 6);
    DetailBand1 = addBand(BandType::Detail, QStringLiteral("DetailBand1"), 5);
}

void TF_Listagem::CriaRelatorio(TDBGrid* Grid)
{
    // DataSet is the report's own member; without a grid or a dataset the report is left unfilled.
    DataSet = Grid ? Grid->DataSet() : nullptr;
    if (!DataSet)
        return;
    const std::vector<QRPrintable*> footer{QRLabel5, QRSysData1, QRLabel6, QRSysData2};
    std::vector<TColumn*> columns = Grid->Columns();
    std::vector<ListingColumn> taken;
    // The declared width wins, then the grid's current section width for the field, and otherwise
    // 64.
    auto widthOf = [&](int declared, const QString& field) {
        if (declared > 0)
            return declared;
        db::Field* f = DataSet->findField(field);
        const int shown = f ? Grid->horizontalHeader()->sectionSize(f->index()) : 0;
        return shown > 0 ? shown : 64;
    };
    if (columns.empty()) {
        // A grid without declared columns shows every visible field.
        for (int i = 0; i < DataSet->fieldCount(); ++i) {
            db::Field& f = DataSet->field(i);
            if (f.visible())
                taken.push_back({f.displayLabel(), f.fieldName(), widthOf(0, f.fieldName()), Qt::AlignLeft,
                                 listing::fieldAlignment(DataSet, f.fieldName())});
        }
    } else {
        for (TColumn* c : columns)
            if (c->Visible)
                taken.push_back({c->Title.isEmpty() ? c->FieldName : c->Title, c->FieldName,
                                 widthOf(c->Width, c->FieldName), Qt::AlignLeft,
                                 listing::fieldAlignment(DataSet, c->FieldName)});
    }
    // Columns are added in grid order, and the result of each add is not used.
    for (const ListingColumn& c : taken)
        listing::addColumn(*this, ColumnHeaderBand1, DetailBand1, footer, c);
}

} // namespace norva::fw
