// The participants' dialog of a company with 20,000 suppliers, against its own statements run
// through plain libpq in the same run, on a database built once by `norva-db demo` and
// `norva-db suppliers --count 20000` (norva_bench_suppliers, kept in the private cluster):
//   1. the dialog shown (both lists opened, "Sugeridos" and "Todos") until the "Todos" grid has
//      painted, against the two statements;
//   2. a "Contendo" search on "Razão Social" in "Todos" until painted, against its statement;
// each as the buyer COMPRADOR of company 1 on a quotation of the demo (Qt offscreen), the median
// of the repetitions, "ratio" = screen / statements.

#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "quotation/U_CotacaoCompraDetalheParticipante.h"
#include "support/TestDatabase.h"

#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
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

// An odd count, so median picks the true middle, index 5 of 11.
constexpr int kRepetitions = 11;
constexpr int kSuppliers = 20000;
const QString kDatabase = QStringLiteral("norva_bench_suppliers");

// The upper middle value; an empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the schema tool that sits beside the benchmark's directory and returns its exit code;
// QProcess::execute gives -2 when the program cannot start and -1 when it crashes.
int tool(const QStringList& args)
{
    return QProcess::execute(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db", args);
}

// Asks the cluster's postgres database whether the bench database exists. It counts as loaded only
// when the norva_demo table exists and holds exactly one row. A loaded database gets "upgrade";
// otherwise the demo is loaded, which takes a while. The supplier step runs on every start.
void ensureDatabase()
{
    const QString info = test::clusterConnInfo(kDatabase);
    PGconn* admin = PQconnectdb(test::clusterConnInfo(QStringLiteral("postgres")).toUtf8().constData());
    if (PQstatus(admin) != CONNECTION_OK)
        die("cannot reach the cluster", admin);
    // run returns the first cell as text, so the count is compared with the string "1".
    const bool exists =
        bench::run(admin, "select count(*) from pg_database where datname = '" + kDatabase.toStdString() + "'") == "1";
    PQfinish(admin);
    bool loaded = false;
    if (exists) {
        PGconn* c = PQconnectdb(info.toUtf8().constData());
        loaded = PQstatus(c) == CONNECTION_OK &&
                 bench::run(c, "select count(*) from pg_tables where tablename = 'norva_demo'") == "1" &&
                 bench::run(c, "select count(*) from public.norva_demo") == "1";
        PQfinish(c);
    }
    if (loaded) {
        tool({"upgrade", info});
    } else {
        std::printf("loading %s: once, it takes a minute or two\n", qPrintable(kDatabase));
        std::fflush(stdout);
        if (tool({"demo", info}) != 0)
            die("norva-db demo failed");
    }
    if (tool({"suppliers", info, "--count", QString::number(kSuppliers)}) != 0)
        die("norva-db suppliers failed");
}

// Opens the session as the host does. main opens two of them, so the raw statements never share
// the dialog's connection.
PGconn* buyerSession()
{
    PGconn* c = PQconnectdb(test::clusterConnInfo(kDatabase, QStringLiteral("COMPRADOR")).toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        die("cannot connect", c);
    bench::run(c, "set role norva_user");
    bench::run(c, "select norva.set_nls_parameters()");
    bench::run(c, "select norva.pkg_norva__set_empresa(1)");
    return c;
}

// A dataset's statement as the layer sends it, with the values it binds, through PQexecParams;
// the milliseconds to read every cell.
double raw(PGconn* c, const db::Query& q, const std::function<std::string(const QString&)>& value, int* rows = nullptr)
{
    // Builds the same text the layer sends from the dataset's current SQL, using only the
    // rewrite's first step. Each parameter name, in order, is handed to `value` for its text;
    // readAll then times the read of every cell.
    const auto rewritten = db::sqltext::rewrite(q.sql().join('\n'));
    const std::string statement = rewritten.steps.at(0).text.toStdString();
    std::vector<std::string> values;
    for (const QString& n : rewritten.steps.at(0).params)
        values.push_back(value(n));
    return bench::readAll(c, statement, values, "statement", rows);
}

// Returns false, so the paint still reaches the widget; the flag only records that one arrived.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

// Runs the action and processes events until the widget has painted; the milliseconds.
double untilPainted(QWidget* w, const std::function<void()>& action)
{
    PaintWatch watch;
    w->installEventFilter(&watch);
    QElapsedTimer t;
    // The timer starts before the action, so the measured time covers the action itself as well as
    // the paint.
    t.start();
    action();
    w->update();
    // Gives up after a minute, so a widget that never paints does not hang the run; that time is
    // still returned.
    while (!watch.painted && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&watch);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Forced unconditionally, unlike a platform already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ensureDatabase();

    PGconn* layerConn = buyerSession();
    PGconn* rawConn = buyerSession();
    db::Connection database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.adopt(layerConn);

    quotation::operacoes::Processo p;
    // One text value "id year number", e.g. "17 2026 42", which is split on spaces below.
    const std::string key = bench::run(rawConn,
                                       "select c.id_cotacao_compra || ' ' || c.ano_processo || ' ' || c.numero_processo from "
                                       "norva_mat.cotacao_compra c join norva_mat.processo_compra pc on pc.ano_processo = "
                                       "c.ano_processo and pc.numero_processo = c.numero_processo where pc.codigo_empresa = 1 "
                                       "order by c.id_cotacao_compra limit 1");
    const QStringList parts = QString::fromStdString(key).split(' ');
    // An empty result splits into a single part, so a database without a quotation of company 1
    // stops here.
    if (parts.size() != 3)
        die("no quotation of company 1 in the database");
    p.idCotacao = parts[0].toDouble();
    p.ano = parts[1].toDouble();
    p.numero = parts[2].toDouble();
    p.empresa = 1;

    // Built once and shown again on every repetition; DTVTodos is found by its object name.
    quotation::TF_CotacaoCompraDetalheParticipante dialog(nullptr, p);
    QTableView* todos = dialog.findChild<QTableView*>(QStringLiteral("DTVTodos"));
    // Makes the value function for raw. The three key names get the process fields without
    // decimals, e.g. 2026.0 becomes "2026". Every other parameter gets `typed`, which is captured
    // by copy because the inner function outlives this call.
    auto bound = [&](const QString& typed) {
        return [&p, typed](const QString& name) -> std::string {
            if (name.compare("id_cotacao_compra", Qt::CaseInsensitive) == 0)
                return QString::number(p.idCotacao, 'f', 0).toStdString();
            if (name.compare("ano_processo", Qt::CaseInsensitive) == 0)
                return QString::number(p.ano, 'f', 0).toStdString();
            if (name.compare("numero_processo", Qt::CaseInsensitive) == 0)
                return QString::number(p.numero, 'f', 0).toStdString();
            return typed.toStdString();
        };
    };

    // 1. Showing the dialog: both lists open.
    std::vector<double> open, openRaw;
    int rowsTodos = 0, rowsSugerido = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        // Hidden, with its events processed, so every repetition times a fresh show.
        dialog.hide();
        QApplication::processEvents();
        // The watch is on the grid's viewport, the widget that actually paints the rows.
        open.push_back(untilPainted(todos->viewport(), [&] { dialog.show(); }));
        openRaw.push_back(raw(rawConn, *dialog.Sugerido.query, bound({}), &rowsSugerido) +
                          raw(rawConn, *dialog.Todos.query, bound({}), &rowsTodos));
    }
    if (todos->model()->rowCount() != rowsTodos)
        die("the grid shows " + std::to_string(todos->model()->rowCount()) + " rows, the statement returns " +
            std::to_string(rowsTodos));

    // 2. A "Contendo" search on the company name in "Todos".
    const QString typed = QStringLiteral("CAPITAL");
    // The choices are picked by their visible text; findText gives -1 when the text is absent.
    dialog.Todos.campo->setCurrentIndex(dialog.Todos.campo->findText(QStringLiteral("Razão Social")));
    dialog.Todos.operador->setCurrentIndex(dialog.Todos.operador->findText(QStringLiteral("Contendo")));
    dialog.Todos.valor->setText(typed);
    std::vector<double> search, searchRaw;
    int rowsSearch = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        search.push_back(untilPainted(todos->viewport(), [&] { dialog.Todos.pesquisar->click(); }));
        // Reads the dataset's SQL after the click, so it is the search statement; the typed text
        // goes in wrapped as "%CAPITAL%".
        searchRaw.push_back(raw(rawConn, *dialog.Todos.query, bound("%" + typed + "%"), &rowsSearch));
    }
    // A search with no rows would time an empty grid, so zero rows also stops the run.
    if (todos->model()->rowCount() != rowsSearch || rowsSearch == 0)
        die("the search shows " + std::to_string(todos->model()->rowCount()) + " rows, the statement returns " +
            std::to_string(rowsSearch));

    const double o = median(open), or_ = median(openRaw), s = median(search), sr = median(searchRaw);
    std::printf("participants dialog, %d suppliers (Sugeridos %d rows, Todos %d rows)\n", kSuppliers, rowsSugerido,
                rowsTodos);
    std::printf("  open until painted: %.1f ms, statements %.1f ms\n", o, or_);
    // A zero statement time prints a ratio of 0 rather than dividing by zero.
    std::printf("participants open ratio: %.2f\n", or_ > 0 ? o / or_ : 0);
    std::printf("  \"Contendo\" search (%d rows) until painted: %.1f ms, statement %.1f ms\n", rowsSearch, s, sr);
    std::printf("participants search ratio: %.2f\n", sr > 0 ? s / sr : 0);
    dialog.hide();
    // The layer lets go of its session before PQfinish closes it.
    database.release();
    PQfinish(layerConn);
    PQfinish(rawConn);
    return 0;
}
