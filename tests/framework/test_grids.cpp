// The data-aware controls and grids the bases work with, and the grid look of the family.
#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/GridStyle.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;
using db::DataType;

namespace {

// A client-side table: a statement on dual whose update statements are comments only.
struct MemoryTable {
    db::Query q;
    db::UpdateSql upd;
    explicit MemoryTable(const QStringList& sql)
    {
        q.setDatabaseName("Data_Base");
        q.setSql(sql);
        upd.modifySql = upd.insertSql = upd.deleteSql = {"/* somente em memoria */"};
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
    }
};

TEST(FieldText, typedTextBecomesTheFieldsValue)
{
    const struct {
        DataType type;
        const char* text;
        bool ok;
        QVariant value;
    } cases[] = {
        {DataType::Number, "1.234,56", true, 1234.56},
        {DataType::Number, "1,234.56", true, 1234.56},
        {DataType::Number, "4,5", true, 4.5},
        {DataType::Number, "12.", true, 12.0},
        {DataType::Number, "-", false, {}},
        {DataType::Number, "", true, {}},
        {DataType::Integer, "42", true, qlonglong(42)},
        {DataType::Integer, "4,2", false, {}},
        {DataType::Date, "31/12/2024", true, QDate(2024, 12, 31)},
        {DataType::Date, "31/02/2024", false, {}},
        {DataType::DateTime, "01/03/2024 08:15", true, QDateTime(QDate(2024, 3, 1), QTime(8, 15))},
        {DataType::Text, "  com espaços ", true, QString("  com espaços ")},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const QVariant v = parseFieldText(c.type, c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DataControls, editsWriteToTheRecordAndRefuseWhatCannotBeStored)
{
    MemoryTable t({"SELECT 'Ana' nome, 10.5 valor FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TDBEdit nome, valor;
    nome.setDataSource(&ds);
    nome.setDataField("nome");
    valor.setDataSource(&ds);
    valor.setDataField("valor");
    EXPECT_EQ(nome.text(), "Ana");
    EXPECT_EQ(valor.text(), "10,5");

    QTest::keyClicks(&nome, " Maria");
    EXPECT_EQ(t.q.state(), db::Query::State::Edit);
    EXPECT_EQ(t.q.fieldByName("nome").asString(), "Ana Maria");

    valor.selectAll();
    QTest::keyClicks(&valor, "abc");
    EXPECT_THROW(valor.updateRecord(), Error);
    EXPECT_EQ(t.q.fieldByName("valor").asFloat(), 10.5); // the last good value stays
    valor.selectAll();
    QTest::keyClicks(&valor, "7,25");
    EXPECT_NO_THROW(valor.updateRecord());
    EXPECT_EQ(t.q.fieldByName("valor").asFloat(), 7.25);

    // Another record shows in the controls.
    t.q.cancel();
    EXPECT_EQ(nome.text(), "Ana");
    ds.setDataSet(nullptr);
    EXPECT_TRUE(nome.text().isEmpty());
}

TEST(DataControls, memoAndCheckBoxFollowTheirFields)
{
    MemoryTable t({"SELECT 'linha 1' observacao, 0 ativo FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TDBMemo memo;
    memo.setDataSource(&ds);
    memo.setDataField("observacao");
    TDBCheckBox check;
    check.setDataSource(&ds);
    check.setDataField("ativo");
    EXPECT_EQ(memo.toPlainText(), "linha 1");
    EXPECT_FALSE(check.isChecked());
    memo.setPlainText("linha 1\nlinha 2");
    EXPECT_EQ(t.q.fieldByName("observacao").asString(), "linha 1\nlinha 2");
    check.click();
    EXPECT_EQ(t.q.fieldByName("ativo").asInteger(), 1);
    t.q.post();
    EXPECT_TRUE(check.isChecked());
}

// ---- the look -----------------------------------------------------------------------------

struct ProbeDelegate : GridStyleDelegate {
    using GridStyleDelegate::GridStyleDelegate;
    QStyleOptionViewItem option(const QModelIndex& i) const
    {
        QStyleOptionViewItem o;
        initStyleOption(&o, i);
        return o;
    }
};

TEST(Look, rowsAndSelectionWearThePartsColours)
{
    MemoryTable t({"SELECT 1 n FROM dual UNION ALL SELECT 2 FROM dual UNION ALL SELECT 3 FROM dual"});
    db::QueryModel model(&t.q);
    ProbeDelegate d(StyleRepository::main().Default());
    EXPECT_EQ(d.option(model.index(0, 0)).backgroundBrush.color(), QColor(241, 240, 237));
    EXPECT_EQ(d.option(model.index(1, 0)).backgroundBrush.color(), QColor(Qt::white));
    EXPECT_EQ(d.option(model.index(2, 0)).backgroundBrush.color(), QColor(241, 240, 237));
    const QStyleOptionViewItem o = d.option(model.index(1, 0));
    EXPECT_EQ(o.palette.color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(o.palette.color(QPalette::Inactive, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(o.palette.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));

    const StyleRepository& repo = StyleRepository::main();
    EXPECT_EQ(repo.Default().caption, "Windows Standard");
    EXPECT_EQ(repo.Default2().caption, "Windows Standard");
    EXPECT_EQ(repo.Default().header->color, QColor(222, 222, 188));
    EXPECT_EQ(repo.Default().footer->color, QColor(212, 208, 200));
    EXPECT_EQ(repo.Default().groupByBox->color, QColor(58, 110, 165));
    EXPECT_EQ(repo.Default().group->textColor, QColor(212, 208, 200));
    EXPECT_EQ(repo.Default().preview->textColor, QColor(10, 36, 106));
    EXPECT_EQ(repo.Default().bandHeader, nullptr);
    EXPECT_EQ(repo.Default2().bandHeader->font.pointSize(), 10);
    EXPECT_EQ(repo.style(12).name, "cxStyle12");
    EXPECT_EQ(repo.style(23).font.pointSize(), 10);
    EXPECT_EQ(repo.style(1).font.pointSize(), 8);
}

// ---- grid-pack views ----------------------------------------------------------------------

TEST(GridPack, footerCheckBoxesCustomPaintAndBands)
{
    MemoryTable t({"SELECT 0 selecionado, 'Fornecedor A' nome, 10 valor FROM dual",
                   "UNION ALL SELECT 1, 'Fornecedor B', 32.5 FROM dual"});
    TDataSource ds(nullptr, &t.q);
    TcxGrid grid;
    auto* view = new TcxGridDBBandedTableView(&grid);
    view->setDataSource(&ds);
    const int band = view->addBand("Participante");
    auto* sel = view->addColumn("Sel.", "selecionado", 40);
    sel->kind = TcxGridDBColumn::Kind::CheckBox;
    view->addColumn("Nome", "nome", 160)->BandIndex = band;
    view->addColumn("Valor", "valor", 80)->BandIndex = band;
    view->setFooterVisible(true);
    view->addFooterSummary({"nome", TcxFooterSummary::Kind::Count, "Total: ,0"});
    view->addFooterSummary({"valor", TcxFooterSummary::Kind::Sum, ",0.00"});
    QStringList painted;
    view->OnCustomDrawCell = [&](int row, TcxGridDBColumn* c, QStyleOptionViewItem& o) {
        if (c->FieldName == "valor" && row == 1)
            o.palette.setColor(QPalette::Text, Qt::red);
        painted << c->FieldName;
    };
    grid.resize(400, 200);
    grid.show();
    EXPECT_EQ(view->bandCaptions(), QStringList{"Participante"});
    EXPECT_EQ(view->footerText("nome"), "Total: 2");
    EXPECT_EQ(view->footerText("valor"), formatFloat(",0.00", 42.5));
    EXPECT_EQ(view->styleSheetUsed().name, "Default2");

    // A click on a check-box cell toggles the value in the record.
    t.q.first();
    const QModelIndex cell = view->queryModel()->index(0, view->queryModel()->columnOf("selecionado"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(t.q.fieldByName("selecionado").asInteger(), 1);
    // A read-only view leaves it alone.
    view->setEditing(false);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(t.q.fieldByName("selecionado").asInteger(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(painted.contains("valor"));
    test::grabToPng(&grid, "forms/grid_pack.png");
}

TEST(GridPack, titleClickOrdersWithDirection)
{
    clearRights();
    TF_CondicaoLista list;
    auto* cx = new TcxGrid(list.ClientArea());
    auto* view = new TcxGridDBTableView(cx);
    view->setDataSource(list.DS_MainTable);
    auto* descricao = view->addColumn("Descrição", "descricao");
    view->OnTitleClick = [&](TcxGridDBColumn* c) { list.CliqueTituloCxGrid(view, c); };
    list.show();
    QHeaderView* h = view->horizontalHeader();
    const char* expected[] = {" ASC", " DESC", " ASC"};
    for (const char* suffix : expected) {
        emit h->sectionClicked(view->queryModel()->columnOf("descricao"));
        EXPECT_EQ(list.MainTable->sql().last(), QString("ORDER BY \"descricao\"") + suffix);
        EXPECT_EQ(list.MainTable->sqlText().count("/* Clausula ORDER BY */"), 1);
        EXPECT_EQ(descricao->SortOrder, QString(suffix) == " ASC" ? TcxSortOrder::soAscending : TcxSortOrder::soDescending);
        EXPECT_TRUE(h->isSortIndicatorShown());
    }
    EXPECT_EQ(takeErrors(), QStringList());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
