// The report engine: a grouped report with a stretching memo, a sub-report, a running count, an
// edit mask and the page count, read back from its PDF and from its spreadsheet; and the exact
// number formats it prints amounts with.
#include "db/Query.h"
#include "framework/Decimal.h"
#include "framework/Exceptions.h"
#include "framework/DecimalFormat.h"
#include "framework/QuickRep.h"
#include "framework/ReportXlsx.h"
#include "framework/SampleSession.h"
#include "framework/pdf_text.h"
#include "framework/xlsx_reader.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::fw;
using namespace norva::sample;
using namespace norva::test;

namespace {

// Three rows in group A (the first with a long observation and two instalments) and sixty in
// group B, so the report runs over two pages.
const QStringList kItems = {
    "SELECT 'A' grupo, x.item, x.valor::numeric(18,6) valor, x.obs, x.ie::numeric ie, x.parcelas",
    "  FROM (VALUES ('A01 Arruela', 123456789012.345678, repeat('observação longa ', 40), 123456789012, 2),",
    "               ('A02 Bucha', 0.5, 'curta', 98765432100, 0),",
    "               ('A03 Cola', -7.125, 'curta', 1, 1)) x(item, valor, obs, ie, parcelas)",
    "UNION ALL",
    "SELECT 'B', 'B' || to_char(n, 'FM00') || ' Item', n * 1.5, 'linha', 0, 0 FROM generate_series(1, 60) n",
    " ORDER BY 1, 2",
};

// Builds one report over the items query: a page header with the title, a group on the grupo
// column, a detail band with a per-group count, a masked amount, an edit-masked number and a
// stretching memo, an instalment sub-detail, and a page-of-pages footer. Tests keep group, detail
// and memo to attach events or to measure the memo.
struct TestReport {
    db::Query items, parcelas;
    QuickRep rep;
    QRGroup* group = nullptr;
    QRBand* detail = nullptr;
    QRMemo* memo = nullptr;

    TestReport()
    {
        items.setDatabaseName("Data_Base");
        items.setSql(kItems);
        // Only items is opened here. The sub-detail's Reopen handler closes and reopens parcelas
        // for every item row.
        items.open();
        parcelas.setDatabaseName("Data_Base");
        // :qtd comes from the current item's parcelas column. generate_series(1, 0) yields no
        // rows, so items with zero instalments print no sub-detail lines, and A01 gets two rows
        // worth 10.25 and 20.50.
        parcelas.setSql({"SELECT n parcela, n * 10.25 valor_parcela FROM generate_series(1, :qtd) n"});

        rep.ReportTitle = "Relatório de teste";
        rep.DataSet = &items;
        QRBand* header = rep.addBand(BandType::PageHeader, "Cabecalho", 10);
        auto* title = header->add<QRLabel>("Titulo");
        title->Caption = "Relatório de Itens";
        title->Width = 80;
        title->Font.setBold(true);

        // The group breaks when grupo changes. That works only because kItems ends with ORDER BY
        // 1, 2, which keeps each group's rows together.
        group = rep.addGroup("Grupo", "grupo", 8, 6);
        auto* gl = group->Header->add<QRDBText>("GrupoTexto");
        gl->DataSet = &items;
        gl->DataField = "grupo";
        gl->Top = 2;
        // The handler rewrites the printed text, so the header reads "Grupo A" rather than "A".
        // The PDF test searches for that text.
        gl->OnPrint = [](QRDBText&, QString& t) { t = "Grupo " + t; };
        auto* gf = group->Footer->add<QRLabel>("FimGrupo");
        gf->Caption = "Fim do grupo";

        detail = rep.addBand(BandType::Detail, "Detalhe", 5);
        auto* count = detail->add<QRCount>("Seq");
        // The count restarts at the break of this group. B01 therefore prints 1 again, and B60
        // prints 60.
        count->ResetGroup = group;
        count->Width = 8;
        auto* item = detail->add<QRDBText>("Item");
        item->DataSet = &items;
        item->DataField = "item";
        item->Left = 10;
        item->Width = 30;
        auto* valor = detail->add<QRDBText>("Valor");
        valor->DataSet = &items;
        valor->DataField = "valor";
        valor->Mask = "#,0.000000;-#,0.000000";
        valor->Left = 42;
        valor->Width = 40;
        valor->Alignment = Qt::AlignRight;
        auto* ie = detail->add<QRDBText>("IE");
        ie->DataSet = &items;
        ie->DataField = "ie";
        ie->EditMask = "000.000.000.000;0;";
        ie->Left = 85;
        ie->Width = 30;
        memo = detail->add<QRMemo>("Obs");
        memo->DataSet = &items;
        memo->DataField = "obs";
        memo->Left = 120;
        memo->Width = 60;
        auto* line = detail->add<QRShape>("Divisa");
        line->Kind = QRShape::Shape::VertLine;
        line->Left = 118;
        line->Width = 1;
        // The line's height follows the memo's stretched height instead of the band's 5. The memo
        // test checks that the line spans the memo's full wrapped height.
        line->StretchWith = memo;

        QRSubDetail* sub = rep.addSubDetail("Parcelas", detail, &parcelas, 5);
        // Runs once per detail record so the sub-detail shows that item's instalments. The query
        // must be closed before its parameter changes and reopened afterwards.
        sub->Reopen = [this](QRSubDetail&) {
            parcelas.close();
            parcelas.paramByName("qtd").setAsInteger(items.fieldByName("parcelas").asInteger());
            parcelas.open();
        };
        auto* pl = sub->Detail->add<QRLabel>("ParcelaRotulo");
        pl->Caption = "Parcela";
        pl->Left = 10;
        pl->Width = 14;
        auto* pn = sub->Detail->add<QRDBText>("ParcelaNumero");
        pn->DataSet = &parcelas;
        pn->DataField = "parcela";
        pn->Left = 25;
        pn->Width = 8;
        auto* pv = sub->Detail->add<QRDBText>("ParcelaValor");
        pv->DataSet = &parcelas;
        pv->DataField = "valor_parcela";
        // With two decimals and thousands grouping, instalment 2 (2 × 10.25) prints as "20,50".
        pv->Mask = ",0.00";
        pv->Left = 42;
        pv->Width = 40;
        pv->Alignment = Qt::AlignRight;

        QRBand* footer = rep.addBand(BandType::PageFooter, "Rodape", 6);
        auto* page = footer->add<QRSysData>("Pagina");
        // Prints "Página: n / total". The total is the final page count, which the PDF test checks
        // on every page.
        page->Kind = QRSysData::Data::PageOfPages;
        page->Text = "Página: ";
        page->Left = 150;
        page->Width = 40;
    }
};

// Returns the index of the first line at or after from that contains text, or -1 when no line
// matches.
int lineOf(const QStringList& lines, const QString& text, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

TEST(ReportEngine, groupedReportReadsBackFromItsPdf)
{
    QTemporaryDir dir;
    TestReport t;
    const QString pdf = dir.filePath("teste.pdf");
    t.rep.exportToPdf(pdf);
    QDir().mkpath(artifactsDir());
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(artifactsDir() + "/report-test.pdf");
    QFile::copy(pdf, artifactsDir() + "/report-test.pdf"); // for a look at the pages
    const QString text = pdfText(pdf);
    // Pages are taken as the form-feed-separated chunks of the extracted text. The 60 B rows must
    // push the report onto a second page.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    const QStringList lines = textLines(text);

    // Group A in order, its count running 1..3, the first item's instalments under it.
    const int a1 = lineOf(lines, "A01 Arruela");
    // Searching from a1 finds the instalment lines below A01, not any earlier occurrence.
    const int p1 = lineOf(lines, "Parcela 1", a1);
    const int p2 = lineOf(lines, "Parcela 2", a1);
    const int a2 = lineOf(lines, "A02 Bucha");
    const int a3 = lineOf(lines, "A03 Cola");
    ASSERT_GE(a1, 0);
    EXPECT_LT(lineOf(lines, "Grupo A"), a1);
    // A01 must come first, then its two instalments, then A02 and A03. This shows the sub-detail
    // prints directly under its own item.
    EXPECT_TRUE(a1 < p1 && p1 < p2 && p2 < a2 && a2 < a3) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[a1].startsWith("1 A01 Arruela")) << qPrintable(lines[a1]);
    EXPECT_TRUE(lines[a3].startsWith("3 A03 Cola")) << qPrintable(lines[a3]);
    EXPECT_TRUE(lines[p2].contains("20,50")) << qPrintable(lines[p2]);
    // Every digit of the amount, the negative section, the masked number.
    EXPECT_TRUE(lines[a1].contains("123.456.789.012,345678")) << qPrintable(lines[a1]);
    EXPECT_TRUE(lines[a1].contains("123.456.789.012 ")) << qPrintable(lines[a1]);
    EXPECT_TRUE(lines[a3].contains("-7,125000")) << qPrintable(lines[a3]);
    // The count starts again in group B, after group A's footer.
    const int b1 = lineOf(lines, "B01 Item");
    EXPECT_LT(lineOf(lines, "Fim do grupo"), b1);
    EXPECT_LT(lineOf(lines, "Grupo B"), b1);
    EXPECT_TRUE(lines[b1].startsWith("1 B01 Item")) << qPrintable(lines[b1]);
    // Group B has 60 rows, so its count must reach 60 without being reset partway through.
    EXPECT_TRUE(lines[lineOf(lines, "B60 Item")].startsWith("60 B60 Item"));
    // Page numbers with the page count, once per page.
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QString("Página: %1 / %2").arg(p + 1).arg(pages.size())))
            << "page " << p + 1;
    EXPECT_TRUE(pages[0].contains("Relatório de Itens"));
    EXPECT_TRUE(pages[1].contains("Relatório de Itens"));
}

TEST(ReportEngine, memoStretchesItsBandAndTheLineFollowsIt)
{
    TestReport t;
    // generate() lays out the pages without exporting them. The positions read below are those of
    // page 0.
    const ReportPages pages = t.rep.generate();
    // Returns the top of the first page-0 item whose text matches exactly, or -1 when there is
    // none.
    auto itemTop = [&](const QString& text) {
        for (const ReportItem& it : pages.pages[0].items)
            if (it.text == text)
                return it.rect.top();
        return -1.0;
    };
    const qreal a1 = itemTop("A01 Arruela"), a2 = itemTop("A02 Bucha");
    // Width 60 matches the memo's Width, so this is the height the engine should have stretched
    // the memo to.
    const qreal memoHeight = reportpages::wrappedHeight(t.memo->Font, t.items.fieldByName("obs").asString(), 60);
    // Moves the cursor back to A01 so the memo's text() reads the long observation.
    t.items.first();
    const QString longText = t.memo->text();
    // The observation is 40 repeats of a phrase. It must wrap well beyond three 5 mm detail
    // heights (15) for the test to mean anything.
    ASSERT_GT(memoHeight, 3 * t.detail->Height);
    // Two instalment lines of 5 mm lie between the stretched row and the next one.
    EXPECT_NEAR(a2 - a1, memoHeight + 10, 0.5);
    bool lineFound = false;
    for (const ReportItem& it : pages.pages[0].items)
        if (it.kind == ReportItem::Kind::Line && std::abs(it.rect.top() - a1) < 0.01) {
            EXPECT_NEAR(it.rect.height(), memoHeight, 0.01);
            lineFound = true;
        }
    EXPECT_TRUE(lineFound);
    EXPECT_FALSE(longText.isEmpty());
}

TEST(ReportEngine, sameReportToSpreadsheetHasTypedCells)
{
    QTemporaryDir dir;
    TestReport t;
    const QString file = dir.filePath("teste.xlsx");
    t.rep.exportToXlsx(file);
    // Cells are keyed by reference, for example "C12".
    const QMap<QString, xlsx::Cell> cells = xlsx::readCells(file);
    // Returns the reference of a text cell with exactly this text, or an empty string when none
    // matches.
    auto find = [&](const QString& text) {
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (!it->number && it->text == text)
                return it.key();
        return QString();
    };
    // The reference is split at its first digit. For "C12", row gives "12" and col gives "C".
    auto row = [](const QString& ref) { return ref.mid(ref.indexOf(QRegularExpression("[0-9]"))); };
    auto col = [](const QString& ref) { return ref.left(ref.indexOf(QRegularExpression("[0-9]"))); };

    const QString title = find("Relatório de Itens");
    const QString a1 = find("A01 Arruela");
    const QString b1 = find("B01 Item");
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(a1.isEmpty());
    ASSERT_FALSE(b1.isEmpty());
    // The title must sit in the sheet's first row.
    EXPECT_EQ(row(title), "1");
    // The page header only once, the title of page 2 is not repeated.
    int titles = 0;
    for (const xlsx::Cell& c : cells)
        titles += !c.number && c.text == "Relatório de Itens";
    EXPECT_EQ(titles, 1);

    const QString r = row(a1);
    // The count is the band's leftmost control, so it is expected in column A as a number cell.
    const QString countCol = "A";
    ASSERT_TRUE(cells.contains(countCol + r));
    EXPECT_TRUE(cells[countCol + r].number);
    EXPECT_EQ(cells[countCol + r].value, 1);
    EXPECT_EQ(cells[countCol + row(b1)].value, 1); // the count restarts in group B
    // The amount: a number cell right of the item, with its format in the sheet's language;
    // the masked number stays text.
    QString valueRef, ieRef;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // Only cells on A01's row and to the right of the item's column are considered.
        if (row(it.key()) != r || col(it.key()) <= col(a1))
            continue;
        if (it->number && valueRef.isEmpty())
            valueRef = it.key();
        if (!it->number && it->text == "123.456.789.012")
            ieRef = it.key();
    }
    ASSERT_FALSE(valueRef.isEmpty());
    EXPECT_NEAR(cells[valueRef].value, 123456789012.345678, 1e-3);
    // The mask is converted to spreadsheet syntax: ",0" and "#,0" become "#,##0", and both
    // sections are kept.
    EXPECT_EQ(cells[valueRef].format, "#,##0.000000;-#,##0.000000");
    EXPECT_FALSE(ieRef.isEmpty());
    EXPECT_GT(col(ieRef), col(valueRef));
    // Instalments on rows of their own, below their item.
    const QString parcela = find("Parcela");
    ASSERT_FALSE(parcela.isEmpty());
    // Instalments go on their own rows. The first one sits directly under its item.
    EXPECT_EQ(row(parcela).toInt(), r.toInt() + 1);
    // Only one footer is written, the one of the last page, so "2 / 2" appears and "1 / 2" does
    // not.
    EXPECT_FALSE(find("Página: 2 / 2").isEmpty()); // the last page's footer
    EXPECT_TRUE(find("Página: 1 / 2").isEmpty());
}

TEST(ReportEngine, eventsSetTextsVisibilityAndHeights)
{
    TestReport t;
    int before = 0, after = 0, groupHeaders = 0;
    t.rep.BeforePrint = [&](QuickRep&) { ++before; };
    t.group->Header->AfterPrint = [&](QRBand&) { ++groupHeaders; };
    // Setting print to false skips A02 entirely. The height is reset to 5 on every row.
    t.detail->BeforePrint = [&](QRBand& band, bool& print) {
        print = t.items.fieldByName("item").asString() != "A02 Bucha";
        band.Height = 5;
    };
    t.detail->AfterPrint = [&](QRBand&) { ++after; };
    const ReportPages pages = t.rep.generate();
    EXPECT_EQ(before, 1);
    // One group header is printed for A and one for B.
    EXPECT_EQ(groupHeaders, 2);
    // There are 63 rows and A02 is skipped, so AfterPrint runs only for the 62 printed records.
    EXPECT_EQ(after, 62);
    for (const ReportPage& p : pages.pages)
        for (const ReportItem& it : p.items)
            EXPECT_NE(it.text, "A02 Bucha");
}

TEST(ReportEngine, errorOfAnEventReachesTheCaller)
{
    TestReport t;
    // An exception thrown in a band event must propagate out of generate().
    t.detail->BeforePrint = [](QRBand&, bool&) { throw Error("falha no evento"); };
    EXPECT_THROW(t.rep.generate(), Error);
    TestReport u;
    auto* bad = u.detail->add<QRDBText>("Ruim");
    bad->DataSet = &u.items;
    // A field name that the dataset lacks also raises Error during generate().
    bad->DataField = "nao_existe";
    EXPECT_THROW(u.rep.generate(), Error);
}

TEST(DecimalFormat, formatsAndMasksAsPrinted)
{
    // Rounding is half away from zero and keeps the sign, so -0.005 shows as "-0,01". A second
    // section replaces the minus, as with "(2,00)", and a third one is used for zero. An empty
    // format keeps the stored digits, giving "1234,5600". "%" adds a sign without scaling 12.345
    // by 100.
    const struct {
        const char* format;
        const char* value;
        const char* shown;
    } numbers[] = {
        {",0.00", "1234.5", "1.234,50"},
        {",0.00", "-0.005", "-0,01"},
        {",0.00", "0.004", "0,00"},
        {"#,0.00000;-#,0.00000", "-1234.123456", "-1.234,12346"},
        {"#,0.00;(#,0.00)", "-2", "(2,00)"},
        {"#,0.00;-#,0.00;Zero", "0", "Zero"},
        {"##,###,###,##0.00", "98765432101.999", "98.765.432.102,00"},
        {"#########0.00", "1234567.8", "1234567,80"},
        {",0.00%", "12.345", "12,35%"},
        {"", "1234.5600", "1234,5600"},
        {"0", "2.5", "3"},
        {"#,0.000000", "123456789012.345678", "123.456.789.012,345678"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(formatDecimal(Decimal::fromString(c.value), c.format), c.shown) << c.format << " " << c.value;

    // Section 0 means the input holds only digits and the literals are inserted. The 13 digits
    // fill a 14-digit mask, so the missing last position shows the blank character "_".
    EXPECT_EQ(formatMaskText("000.000.000.000;0;", "123456789012"), "123.456.789.012");
    EXPECT_EQ(formatMaskText("00.000.000/0000-00;0;_", "1234567800019"), "12.345.678/0001-9_");
    // Section 1 means the input already carries the literals, so it passes through unchanged.
    EXPECT_EQ(formatMaskText("00.000.000/0000-00;1;_", "12.345.678/0001-90"), "12.345.678/0001-90");

    EXPECT_EQ(spreadsheetNumberFormat(",0.00"), "#,##0.00");
    EXPECT_EQ(spreadsheetNumberFormat("#,0.00000;-#,0.00000"), "#,##0.00000;-#,##0.00000");
    // The "%" is quoted as a literal. In a spreadsheet a bare % would multiply by 100, and the
    // printed format does not.
    EXPECT_EQ(spreadsheetNumberFormat(",0.00%"), "#,##0.00\"%\"");

    // Exact at every digit: no double in between.
    EXPECT_EQ(Decimal::fromString("99999999999.999999") + Decimal::fromString("0.000001"),
              Decimal::fromString("100000000000"));
    // The two values differ only at the 15th decimal, so the comparison must not round.
    EXPECT_LT(Decimal::fromString("10.000000000000001"), Decimal::fromString("10.00000000000001"));
    Decimal d;
    // parse reports failure both for trailing non-digits and for empty input, rather than
    // returning a partial value.
    EXPECT_FALSE(Decimal::parse("12a", d));
    EXPECT_FALSE(Decimal::parse("", d));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The expected strings assume Brazilian separators: "." groups thousands and "," marks
    // decimals.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
