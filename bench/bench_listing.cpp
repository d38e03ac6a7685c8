// Cost of a quick listing of the quotation list: 2,000 rows of the list's columns in a grid-pack
// view, listed (TF_Listagem5) and written to a PDF file and to a spreadsheet, against reading
// the same rows through raw libpq in the same run. Each side runs several times, alternating,
// and the medians are compared; the absolute times are printed too (goals: PDF under 2 s,
// spreadsheet under 1 s).

#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBControls.h"
#include "framework/U_Listagem5.h"
#include "framework/ReportXlsx.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace norva;

namespace {

using norva::bench::die;
using norva::bench::run;

// Has to match the 2,000 rows that createTable generates, because listing stops the run when the
// query reads any other count.
constexpr int kRows = 2000;
constexpr int kRepetitions = 5;
// Both sides read through this one statement, so the raw read and the listing fetch the same eight
// columns in id order.
const char* kSelect = "SELECT processo_compra, descricao, data_abertura, descricao_local, nome_usuario,"
                      " situacao_compra, qtde_grid, valor_estimado FROM bench_listagem ORDER BY id";

// Drops and recreates the table on every run, so each run starts from exactly 2,000 fresh rows;
// the array is indexed with g % 4 + 1 because SQL arrays start at 1.
void createTable(PGconn* c)
{
    run(c, "drop table if exists bench_listagem");
    run(c, "create table bench_listagem (id integer primary key, processo_compra varchar(20), descricao varchar(100),"
           " data_abertura timestamp(0), descricao_local varchar(60), nome_usuario varchar(30),"
           " situacao_compra varchar(30), qtde_grid varchar(10), valor_estimado numeric(15,2))");
    run(c, "insert into bench_listagem select g, '2026/' || g, 'Processo de compra de materiais de consumo ' || g,"
           " timestamp '2026-01-01 08:00:00' + (g || ' hours')::interval, 'Almoxarifado central ' || (g % 7),"
           " 'COMPRADOR', (array['Pendente','Aprovado','Reprovado','Aguardando Recebimento'])[g % 4 + 1],"
           " (g % 3) || '/' || (g % 5 + 3), (g % 10007) * 13.37 from generate_series(1, 2000) g");
}

// The baseline reads every cell's text length with no typed conversion, so it is the bare cost of
// fetching the rows; the sum is returned so each cell is really read.
double readRaw(PGconn* c)
{
    PGresult* r = PQexec(c, kSelect);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die("raw read", c);
    double sum = 0;
    for (int i = 0; i < PQntuples(r); ++i)
        for (int j = 0; j < PQnfields(r); ++j)
            sum += PQgetisnull(r, i, j) ? 0 : PQgetlength(r, i, j);
    PQclear(r);
    return sum;
}

// The upper middle value; with kRepetitions of 5 that is index 2, the true middle. It needs at
// least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the list, builds the listing from its view and writes it with the device given.
qint64 listing(db::Connection& db, const std::function<void(fw::QuickRep&)>& device)
{
    db::Query q;
    q.setConnection(&db);
    q.setSqlText(QString::fromLatin1(kSelect));
    q.open();
    if (q.recordCount() != kRows)
        die("the list does not hold 2,000 rows");
    // Set on the field before the view is built, so the listing's value column comes out under
    // this display format.
    q.fieldByName("valor_estimado").setDisplayFormat(",0.00");
    fw::TDataSource ds(nullptr, &q);
    fw::TcxGrid grid;
    auto* view = new fw::TcxGridDBTableView(&grid);
    view->setDataSource(&ds);
    view->addColumn("Processo", "processo_compra", 70);
    view->addColumn("Descrição", "descricao", 230);
    view->addColumn("Abertura", "data_abertura", 110);
    view->addColumn("Local", "descricao_local", 130);
    view->addColumn("Comprador", "nome_usuario", 80);
    view->addColumn("Situação", "situacao_compra", 130);
    view->addColumn("Fornec.", "qtde_grid", 50);
    view->addColumn("Valor", "valor_estimado", 90);
    fw::TF_Listagem5 rep;
    rep.CriaRelatorio(view);
    rep.QRLabel1->Caption = "Listagem Compra de Suprimentos";
    // The device writes the report (PDF or spreadsheet), so each timed call covers opening the
    // query, building the grid view and report, and writing the file.
    device(rep);
    return q.recordCount();
}

// The elapsed nanoseconds in milliseconds, e.g. 1,500,000 ns gives 1.5 ms.
double timeOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication is built; a platform already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set once before any listing is built, so every repetition formats its values under the same
    // locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    PGconn* handle = test::openRawConnection();
    createTable(handle);
    db::Connection db;
    // The layer takes over the raw handle, so both sides share one connection; it is released at
    // the end before PQfinish closes the handle.
    db.adopt(handle);
    // Every repetition writes to the same two paths, so only the last repetition's files remain.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("listagem.pdf"), xlsx = dir.filePath("listagem.xlsx");

    std::vector<double> raw, toPdf, toXlsx;
    // The raw, PDF and spreadsheet runs alternate inside each repetition, so a slow stretch of the
    // machine falls on all three.
    for (int i = 0; i < kRepetitions; ++i) {
        raw.push_back(timeOf([&] { readRaw(handle); }));
        toPdf.push_back(timeOf([&] { listing(db, [&](fw::QuickRep& r) { r.exportToPdf(pdf); }); }));
        toXlsx.push_back(timeOf([&] { listing(db, [&](fw::QuickRep& r) { r.exportToXlsx(xlsx); }); }));
    }
    // This checks the files of the last repetition only.
    if (QFileInfo(pdf).size() == 0 || QFileInfo(xlsx).size() == 0)
        die("no output written");
    const double r = median(raw), p = median(toPdf), x = median(toXlsx);
    std::printf("listing of 2,000 rows: raw libpq read %.1f ms, PDF %.1f ms (%lld bytes), spreadsheet %.1f ms (%lld bytes)"
                " (medians of %d)\n",
                r, p, QFileInfo(pdf).size(), x, QFileInfo(xlsx).size(), kRepetitions);
    std::printf("goals: PDF under 2000 ms, spreadsheet under 1000 ms\n");
    // Times the raw read, e.g. a 900 ms PDF against a 30 ms read prints 30.0.
    std::printf("listing to PDF ratio: %.1f\n", p / r);
    std::printf("listing to spreadsheet ratio: %.1f\n", x / r);
    db.release();
    PQfinish(handle);
    return 0;
}
