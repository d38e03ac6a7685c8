// The request dialog of a company with 20,000 free requests, against its own statements run
// through plain libpq in the same run, on a database built once by `norva-db demo` and
// `norva-db requests --count 20000` (norva_bench_requests, kept in the private cluster):
//   1. the dialog shown (company list, family/group list and the first group's requests) until
//      the request grid has painted, against the company, family/group and request statements;
//   2. the lists narrowed by unticking " Estoque" until painted (both lists reopened, direct
//      application requests only), against the same two statements with the switch off;
// each as the buyer COMPRADOR of company 1 on a quotation of the demo (Qt offscreen), the median
// of the repetitions, "ratio" = screen / statements.

#include "BenchScreens.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "quotation/U_CotacaoCompraDetalheSolicitacao.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace norva;
using norva::bench::die;

namespace {

constexpr int kRepetitions = 11;
constexpr int kRequests = 20000;
const QString kDatabase = QStringLiteral("norva_bench_requests");

int tool(const QStringList& args)
{
    return QProcess::execute(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db", args);
}

void ensureDatabase()
{
    const QString info = test::clusterConnInfo(kDatabase);
    PGconn* c = PQconnectdb(info.toUtf8().constData());
    // The demo is loaded once; later runs only upgrade.
    const bool loaded = PQstatus(c) == CONNECTION_OK &&
                        bench::run(c, "select count(*) from pg_tables where tablename = 'norva_demo'") == "1" &&
                        bench::run(c, "select count(*) from public.norva_demo") == "1";
    PQfinish(c);
    if (loaded ? tool({"upgrade", info}) != 0 : tool({"demo", info}) != 0)
        die("norva-db failed to prepare " + kDatabase.toStdString());
    if (tool({"requests", info, "--count", QString::number(kRequests)}) != 0)
        die("norva-db requests failed");
}

// A dataset's statement as the layer sends it, with its current parameter values, through
// PQexecParams; the milliseconds to read every cell.
double raw(PGconn* c, const db::Query& q, int* rows = nullptr)
{
    const auto rewritten = db::sqltext::rewrite(q.sql().join('\n'));
    const std::string statement = rewritten.steps.at(0).text.toStdString();
    std::vector<std::string> values;
    db::Query& query = const_cast<db::Query&>(q);
    for (const QString& n : rewritten.steps.at(0).params) {
        const QVariant v = query.params().byName(n).value();
        values.push_back(QString::number(v.toDouble(), 'f', 0).toStdString());
    }
    return bench::readAll(c, statement, values, "statement", rows);
}

double untilPainted(QWidget* w, const std::function<void()>& action)
{
    QElapsedTimer t;
    t.start();
    action();
    return bench::paintedAfter(w, t);
}

} // namespace

int main(int argc, char** argv)
{
    bench::screenEnvironment();
    QApplication app(argc, argv);
    ensureDatabase();

    PGconn* layerConn = bench::buyerSession(kDatabase);
    PGconn* rawConn = bench::buyerSession(kDatabase);
    db::Connection database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.adopt(layerConn);

    quotation::operacoes::Processo p;
    const QStringList parts = QString::fromStdString(
                                  bench::run(rawConn, "select c.id_cotacao_compra || ' ' || c.ano_processo || ' ' || "
                                                      "c.numero_processo from norva_mat.cotacao_compra c join "
                                                      "norva_mat.processo_compra pc using (ano_processo, numero_processo) "
                                                      "where pc.codigo_empresa = 1 order by 1 limit 1"))
                                  .split(' ');
    if (parts.size() != 3)
        die("no quotation of company 1 in the database");
    p.idCotacao = parts[0].toDouble();
    p.ano = parts[1].toDouble();
    p.numero = parts[2].toDouble();
    p.empresa = 1;
    const std::string free = bench::run(rawConn, "select count(*) from norva_mat.solicitacao_compra where codigo_empresa = 1 "
                                                 "and ano_processo is null and aprovado = 'S' and data_baixa is null");

    quotation::TF_CotacaoCompraDetalheSolicitacao dialog(nullptr, p);
    QTableView* grid = dialog.findChild<QTableView*>(QStringLiteral("DTVSolicitacao"));

    // Showing the dialog reads its company list too.
    auto measure = [&](const std::function<void()>& action, std::vector<double>& screen, std::vector<double>& statements,
                       int& familyRows, int& requestRows, bool companies) {
        screen.push_back(untilPainted(grid->viewport(), action));
        statements.push_back((companies ? raw(rawConn, *dialog.Q_Empresa) : 0.0) +
                             raw(rawConn, *dialog.Q_Familia_Grupo, &familyRows) +
                             raw(rawConn, *dialog.Q_Solicitacao_Pendente, &requestRows));
        if (grid->model()->rowCount() != requestRows)
            die("the grid shows " + std::to_string(grid->model()->rowCount()) + " rows, the statement returns " +
                std::to_string(requestRows));
    };

    std::vector<double> open, openRaw, narrow, narrowRaw;
    int families = 0, requests = 0, familiesNarrow = 0, requestsNarrow = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        dialog.hide();
        if (!dialog.ckbEstoque->isChecked())
            dialog.ckbEstoque->setChecked(true);
        QApplication::processEvents();
        measure([&] { dialog.show(); }, open, openRaw, families, requests, true);
        measure([&] { dialog.ckbEstoque->click(); }, narrow, narrowRaw, familiesNarrow, requestsNarrow, false);
    }

    const double o = bench::median(open), or_ = bench::median(openRaw), n = bench::median(narrow),
                 nr = bench::median(narrowRaw);
    std::printf("request dialog, %s free requests of company 1 (%d families/groups, %d requests in the first)\n",
                free.c_str(), families, requests);
    std::printf("  open until painted: %.1f ms, statements %.1f ms\n", o, or_);
    std::printf("requests open ratio: %.2f\n", or_ > 0 ? o / or_ : 0);
    std::printf("  without \" Estoque\" (%d families/groups, %d requests) until painted: %.1f ms, statements "
                "%.1f ms\n",
                familiesNarrow, requestsNarrow, n, nr);
    std::printf("requests narrowed ratio: %.2f\n", nr > 0 ? n / nr : 0);
    dialog.hide();
    database.release();
    PQfinish(layerConn);
    PQfinish(rawConn);
    return 0;
}
