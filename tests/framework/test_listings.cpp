// Quick listings built from grids over the purchase processes of the quotation list, and the
// list bases' "&Imprime" going through the listing, its preview and the printer.
#include <QAbstractButton> // before dialog_script.h, which uses it
#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/FormHooks.h"
#include "framework/Listings.h"
#include "framework/ReportPrinter.h"
#include "framework/ReportViewer.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "framework/U_Listagem.h"
#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"
#include "framework/dialog_script.h"
#include "framework/pdf_text.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;
using namespace norva::test;

namespace {

// The quotation list's processes of company 1, with the list's columns.
const QStringList kProcessos = {
    "SELECT p.ano_processo || '/' || p.numero_processo processo_compra, p.descricao, p.data_abertura,",
    "       l.descricao_local, p.numero_processo, p.codigo_usuario,",
    "       (SELECT COUNT(*) FROM norva_mat.cotacao_compra_fornecedor cf",
    "          JOIN norva_mat.cotacao_compra c ON c.id_cotacao_compra = cf.id_cotacao_compra",
    "         WHERE c.ano_processo = p.ano_processo AND c.numero_processo = p.numero_processo) participantes",
    "  FROM norva_mat.processo_compra p",
    "  JOIN norva_mat.local_entrega l ON l.sequencial_local_entrega = p.sequencial_local_entrega",
    " WHERE p.codigo_empresa = 1",
    " ORDER BY p.ano_processo, p.numero_processo",
};

// Opens the quotation-process query on the "Data_Base" connection at construction, so each test
// starts with a live dataset. Members are built in declaration order, so q exists before ds takes
// its address. host parents the grids.
struct ProcessList {
    db::Query q;
    TDataSource ds{nullptr, &q};
    QWidget host;
    ProcessList()
    {
        q.setDatabaseName("Data_Base");
        q.setSql(kProcessos);
        q.open();
    }
};

// Texts of the generated items of the listing's body (page header and footer left out).
QStringList bodyTexts(const ReportPages& pages)
{
    // Walks every page in order and keeps only text items without a frame. Items of any other
    // kind, and framed ones, are skipped.
    QStringList out;
    for (const ReportPage& p : pages.pages)
        for (const ReportItem& it : p.items)
            if (it.frame == ReportItem::Frame::None && it.kind == ReportItem::Kind::Text)
                out << it.text;
    return out;
}

// Casts each element to QRLabel without checking, so the band must hold labels only, as the column
// header bands built by CriaRelatorio do here.
QStringList captions(QRBand* band)
{
    QStringList out;
    for (const auto& e : band->elements())
        out << static_cast<QRLabel*>(e.get())->Caption;
    return out;
}

// Returns the first QRDBText bound to field, or nullptr when the band has none.
QRDBText* textOf(QRBand* detail, const QString& field)
{
    for (const auto& e : detail->elements())
        if (auto* t = dynamic_cast<QRDBText*>(e.get()); t && t->DataField == field)
            return t;
    return nullptr;
}

// The lefts follow from the column widths plus a gap of 10. 1 + 80 + 10 = 91, 91 + 250 + 10 = 351
// and 351 + 80 + 10 = 441. Each detail text must share its label's Left and Width, and every
// header label is bold.
TEST(Listing, fourColumnsStayPortraitWithEveryColumnPlacedByTheRule)
{
    ProcessList l;
    TDBGrid grid(&l.host);
    grid.setDataSource(&l.ds);
    grid.addColumn("processo_compra", "Processo", 80);
    grid.addColumn("descricao", "Descrição", 250);
    grid.addColumn("data_abertura", "Abertura", 80);
    grid.addColumn("participantes", "Participantes", 90);
    TF_Listagem rep;
    rep.CriaRelatorio(&grid);
    EXPECT_EQ(rep.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(captions(rep.ColumnHeaderBand1), QStringList({"Processo", "Descrição", "Abertura", "Participantes"}));
    // 1, then 10 units right of the previous element; label and text share left and width.
    const qreal lefts[] = {1, 91, 351, 441};
    int i = 0;
    for (const auto& e : rep.ColumnHeaderBand1->elements()) {
        EXPECT_NEAR(reportpages::toUnits(e->Left), lefts[i], 1e-6);
        QRPrintable* text = rep.DetailBand1->elements()[size_t(i)].get();
        EXPECT_EQ(text->Left, e->Left);
        EXPECT_EQ(text->Width, e->Width);
        EXPECT_TRUE(e->Font.bold());
        ++i;
    }
    // The generated pages must contain the first record's process number and its description,
    // which proves the detail band is filled from the grid's dataset.
    const ReportPages pages = rep.generate();
    EXPECT_EQ(pages.pages[0].orientation, QPageLayout::Portrait);
    const QStringList body = bodyTexts(pages);
    l.q.first();
    EXPECT_TRUE(body.contains(l.q.fieldByName("processo_compra").asString()));
    EXPECT_EQ(body.count(l.q.fieldByName("descricao").asString()) >= 1, true);
}

// Seven columns of width 200 start at 1, 211, 421, 631, 841 and so on. Only five fit, so the page
// turns landscape and the last two columns are dropped from both bands. The footer label and the
// page number must move right by the same amount, while QRLabel4 keeps its place.
TEST(Listing, gridTooWideForLandscapeLeavesOutTheLastColumnsAndMovesTheFooter)
{
    ProcessList l;
    TcxGrid cx(&l.host);
    auto* view = new TcxGridDBTableView(&cx);
    view->setDataSource(&l.ds);
    const QStringList fields = {"processo_compra", "descricao", "data_abertura", "descricao_local",
                                "numero_processo", "codigo_usuario", "participantes"};
    for (const QString& f : fields)
        view->addColumn(f.toUpper(), f, 200);
    TF_Listagem5 rep;
    // These positions are read before CriaRelatorio, so the shift it applies can be measured
    // afterwards.
    const qreal footerLeft = rep.QRLabel6->Left, pageLeft = rep.QRSysData2->Left, brand = rep.QRLabel4->Left;
    rep.CriaRelatorio(view);
    EXPECT_EQ(rep.orientation(), QPageLayout::Landscape);
    // 1, 211, 421, 631 fit a portrait page no more; 841 fits landscape; the rest are left out.
    EXPECT_EQ(captions(rep.ColumnHeaderBand1),
              QStringList({"PROCESSO_COMPRA", "DESCRICAO", "DATA_ABERTURA", "DESCRICAO_LOCAL", "NUMERO_PROCESSO"}));
    EXPECT_EQ(rep.DetailBand1->elements().size(), 5u);
    EXPECT_NEAR(reportpages::toUnits(rep.QRLabel6->Left - footerLeft), 328, 1e-6);
    EXPECT_NEAR(reportpages::toUnits(rep.QRSysData2->Left - pageLeft), 328, 1e-6);
    EXPECT_EQ(rep.QRLabel4->Left, brand);

    const ReportPages pages = rep.generate();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.pages[0].orientation, QPageLayout::Landscape);
    // A page 297 wide. Every item must end within 10 of its right edge. The "Página:" label must
    // sit beyond 210, the width of a portrait page, which shows it moved with the landscape
    // layout.
    EXPECT_NEAR(pages.pages[0].size.width(), 297, 1e-6);
    for (const ReportItem& it : pages.pages[0].items) {
        EXPECT_LE(it.rect.right(), 297 - 10 + 1e-6) << qPrintable(it.text); // inside the right margin
        if (it.text == "Página:") {
            EXPECT_GT(it.rect.left(), 210);
        }
    }
}

// The same grid, with one column set to Visible = false, goes to both listings. TF_Listagem drops
// the hidden column, while TF_Listagem5 keeps it in its original place.
TEST(Listing, hiddenColumnIsLeftOutByTheOlderListingAndPrintedByTheNewer)
{
    ProcessList l;
    TDBGrid grid(&l.host);
    grid.setDataSource(&l.ds);
    grid.addColumn("processo_compra", "Processo", 80);
    grid.addColumn("codigo_usuario", "Usuário", 90)->Visible = false;
    grid.addColumn("descricao", "Descrição", 250);
    TF_Listagem older;
    older.CriaRelatorio(&grid);
    EXPECT_EQ(captions(older.ColumnHeaderBand1), QStringList({"Processo", "Descrição"}));
    TF_Listagem5 newer;
    newer.CriaRelatorio(&grid);
    EXPECT_EQ(captions(newer.ColumnHeaderBand1), QStringList({"Processo", "Usuário", "Descrição"}));
}

// The same three columns go through both listings, from a TDBGrid and from a cx view. The number
// column is right-aligned in every case. Text and date columns are left-aligned from the TDBGrid
// but right-aligned from the cx view. The older listing's header labels are always left-aligned,
// while the newer listing copies each detail text's alignment. Header and detail elements are
// compared by index, so both bands must keep the same order.
TEST(Listing, eachListingAlignsByItsRule)
{
    ProcessList l;
    TDBGrid grid(&l.host);
    grid.setDataSource(&l.ds);
    grid.addColumn("numero_processo", "Número", 60);
    grid.addColumn("descricao", "Descrição", 200);
    grid.addColumn("data_abertura", "Abertura", 80);
    TcxGrid cx(&l.host);
    auto* view = new TcxGridDBTableView(&cx);
    view->setDataSource(&l.ds);
    view->addColumn("Número", "numero_processo", 60);
    view->addColumn("Descrição", "descricao", 200);
    view->addColumn("Abertura", "data_abertura", 80);

    TF_Listagem older;
    older.CriaRelatorio(&grid);
    TF_Listagem5 newerGrid;
    newerGrid.CriaRelatorio(&grid);
    TF_Listagem5 newerView;
    newerView.CriaRelatorio(view);
    const struct {
        QRBand* detail;
        QRBand* header;
        Qt::Alignment numero, descricao, data;
        bool labelFollowsText;
    } cases[] = {
        {older.DetailBand1, older.ColumnHeaderBand1, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, false},
        {newerGrid.DetailBand1, newerGrid.ColumnHeaderBand1, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, true},
        {newerView.DetailBand1, newerView.ColumnHeaderBand1, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOf(c.detail, "numero_processo")->Alignment, c.numero);
        EXPECT_EQ(textOf(c.detail, "descricao")->Alignment, c.descricao);
        EXPECT_EQ(textOf(c.detail, "data_abertura")->Alignment, c.data);
        for (size_t i = 0; i < c.header->elements().size(); ++i) {
            const Qt::Alignment label = c.header->elements()[i]->Alignment;
            EXPECT_EQ(label, c.labelFollowsText ? c.detail->elements()[i]->Alignment : Qt::Alignment(Qt::AlignLeft));
        }
    }
}

// noData has no data source and noColumns has no columns. Each must still produce exactly one page
// that carries the title and the page label but no body text.
TEST(Listing, gridWithoutDatasetOrColumnsPrintsHeaderAndFooterOnly)
{
    ProcessList l;
    TDBGrid noData(&l.host);
    TcxGrid cx(&l.host);
    auto* noColumns = new TcxGridDBTableView(&cx);
    noColumns->setDataSource(&l.ds);
    TF_Listagem a;
    a.CriaRelatorio(&noData);
    TF_Listagem5 b;
    b.CriaRelatorio(noColumns);
    for (QuickRep* rep : {static_cast<QuickRep*>(&a), static_cast<QuickRep*>(&b)}) {
        const ReportPages pages = rep->generate();
        ASSERT_EQ(pages.count(), 1);
        EXPECT_TRUE(bodyTexts(pages).isEmpty());
        QStringList frame;
        for (const ReportItem& it : pages.pages[0].items)
            frame << it.text;
        EXPECT_TRUE(frame.contains("Título do Relatório"));
        EXPECT_TRUE(frame.contains("Página:"));
    }
}

// Share of dark pixels in a strip of the picture.
double inked(const QImage& image, QRect strip)
{
    // Clips the strip to the image, so strips that reach past the picture only count pixels that
    // exist.
    strip &= image.rect();
    int dark = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    // An empty strip, for example one wholly outside the image, gives 0 instead of dividing by
    // zero.
    return strip.isEmpty() ? 0 : double(dark) / (strip.width() * strip.height());
}

TEST(Listing, previewPicturesAtPageWidthAndWholePage)
{
    ProcessList l;
    TcxGrid cx(&l.host);
    auto* view = new TcxGridDBTableView(&cx);
    view->setDataSource(&l.ds);
    view->addColumn("Processo", "processo_compra", 70);
    view->addColumn("Descrição", "descricao", 250);
    view->addColumn("Abertura", "data_abertura", 90);
    view->addColumn("Local de Entrega", "descricao_local", 150);
    view->addColumn("Part.", "participantes", 40);
    TF_Listagem5 rep;
    rep.CriaRelatorio(view);
    rep.QRLabel1->Caption = "Listagem Compra de Suprimentos";
    DialogScript script;
    // The step runs when F_Preview appears. It waits for Executed before reading the viewer,
    // because the pages may not exist yet when the window first shows.
    script.on("F_Preview", [&](QWidget* w) {
        auto* p = qobject_cast<TF_Preview*>(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->Executed; }));
        p->resize(1280, 900);
        QApplication::processEvents();
        const QImage width = p->ppViewer1->pageImage();
        EXPECT_FALSE(grabToPng(p, "preview-page-width.png").isEmpty());
        // The page fills the viewer's width; its title and first rows carry ink, its left
        // margin none.
        EXPECT_GT(width.width(), p->ppViewer1->viewport()->width() * 0.8);
        // Pixels per millimetre of a 210-wide portrait page. For example, a 1050-pixel image gives
        // 5. The strips below are then placed in millimetres: the title at 14 mm, the first rows
        // at 30 mm, and the left margin narrower than 9 mm.
        const int mm = width.width() / 210;
        EXPECT_GT(inked(width, QRect(width.width() / 2, 14 * mm, width.width() / 2 - 11 * mm, 12 * mm)), 0.005);
        EXPECT_GT(inked(width, QRect(11 * mm, 30 * mm, 40 * mm, 20 * mm)), 0.005);
        EXPECT_EQ(inked(width, QRect(0, 0, 9 * mm, width.height())), 0);
        p->AdrockComboBox1->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, which QComboBox only sends for user
        // interaction. Emitting it here lets the preview switch to the whole-page view as it would
        // after a real choice.
        emit p->AdrockComboBox1->activated(1);
        const QImage whole = p->ppViewer1->pageImage();
        EXPECT_FALSE(grabToPng(p, "preview-whole-page.png").isEmpty());
        EXPECT_LE(whole.height(), p->ppViewer1->viewport()->height());
        // Ink in the bottom twentieth of the whole-page picture shows the footer is drawn, so the
        // entire page fits in the viewport.
        EXPECT_GT(inked(whole, QRect(0, whole.height() - whole.height() / 20, whole.width(), whole.height() / 20)), 0.001);
        p->close();
    });
    QWidget owner;
    TF_Preview::Show(rep, &owner);
    // done() reports that the F_Preview step ran.
    EXPECT_TRUE(script.done());
}

TEST(Listing, printButtonOfAListShowsThePreviewAndPrintsTheListing)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("listagem.pdf");
    // Printing goes to a PDF in the temporary folder instead of a printer, so the printed text can
    // be read back afterwards.
    printing::setOutputFile(pdf);
    listings::Register();
    clearRights();
    QString titleShown;
    int pagesShown = 0;
    {
        TF_CondicaoLista list;
        list.show();
        QApplication::processEvents();
        auto* print = list.findChild<QToolButton*>("B_Print");
        ASSERT_TRUE(print);
        ASSERT_TRUE(print->isEnabled());
        DialogScript script;
        // The step reads the preview's title and page count once it has executed. It then prints
        // and closes. The second step accepts the print dialog that B_Imprime opens. unexpected()
        // false means no other window appeared.
        script.on("F_Preview", [&](QWidget* w) {
                  auto* preview = qobject_cast<TF_Preview*>(w);
                  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Executed; }));
                  titleShown = preview->windowTitle();
                  pagesShown = preview->ppViewer1->pageCount();
                  preview->B_Imprime->click();
                  preview->B_Sair->click();
              })
            .on("PrintDialog", [](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
        print->click();
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(script.unexpected());
    }
    printing::setOutputFile({});
    listings::Unregister();
    EXPECT_EQ(titleShown, "Visualização");
    EXPECT_GE(pagesShown, 1);
    QDir().mkpath(artifactsDir());
    QFile::remove(artifactsDir() + "/listing.pdf");
    QFile::copy(pdf, artifactsDir() + "/listing.pdf"); // for a look at the pages
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Listagem Condições Pagamento")) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains("Descrição"));
    // Either form of the text is accepted, with or without a leading space as extracted from the
    // PDF.
    EXPECT_TRUE(text.contains(" NORVA - Sistemas Corporativos") || text.contains("NORVA - Sistemas Corporativos"));
    EXPECT_TRUE(text.contains("Página:"));
    // The first description by the database's own ordering, taken from rows with no supplier. Only
    // its first 20 characters need to appear in the printed text.
    const QString first = admin("select descricao from norva_mat.condicao_pagamento_compra"
                                " where coalesce(codigo_fornecedor, 0) = 0 order by 1 limit 1");
    EXPECT_TRUE(text.contains(first.left(20))) << qPrintable(first);
}

} // namespace

// The Brazilian Portuguese default locale fixes how dates and numbers are formatted in the
// listings. The session starts before the tests and stops after them, and rc holds the result
// until then.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
