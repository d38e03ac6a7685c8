// The quotation list at a large company's scale, against its own statement run through plain
// libpq in the same run, on databases built by `norva-db demo --scale N` (made once, kept in the
// private cluster and reused):
//   norva_bench_spread    scale 667: 20,010 processes spread over the years before today
//   norva_bench_all       scale 667 --all-in-period: all 20,010 in the default period
//   norva_bench_all_2000  scale 67 --all-in-period: 2,010, for the statement's growth
// Measured on the first two, each as the buyer COMPRADOR of company 1 with the module loaded as
// the host loads it (Qt offscreen):
//   1. the list opened (Ex_F_CotacaoCompra) until its grid has painted;
//   2. a situation box toggled ("Recebidas" on and off again) until painted;
//   3. the period changed (start typed 60 days back, the field left) until painted;
//   4. the editor closed back to the list (B_Sair on an open process) until painted;
// each against the same statement with the same situations and dates through PQexecParams,
// preceded, as on the screen, by the one statement that writes the situation codes to the
// scratch list (median of the repetitions, "ratio" = screen / statement). Then the statement's growth from
// 2,010 to 20,010 processes all in the period (at most linear: ratio ≤ 10), and its server
// time (EXPLAIN ANALYZE) with the default boxes.

#include "BenchScreens.h"
#include "db/SqlText.h"
#include "quotation/U_CotacaoCompra.h"
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace norva;

namespace {

using norva::bench::buyerSession;
using norva::bench::die;
using norva::bench::median;

constexpr int kRepetitions = 5;

// The demo database of a benchmark: loaded by the schema tool when missing.
void ensureDatabase(const QString& name, int scale, bool allInPeriod)
{
    PGconn* admin = PQconnectdb(test::clusterConnInfo(QStringLiteral("postgres")).toUtf8().constData());
    if (PQstatus(admin) != CONNECTION_OK)
        die("cannot reach the cluster", admin);
    const bool exists = bench::run(admin, "select count(*) from pg_database where datname = '" + name.toStdString() + "'") == "1";
    PQfinish(admin);
    if (exists) {
        PGconn* c = PQconnectdb(test::clusterConnInfo(name).toUtf8().constData());
        const bool loaded = PQstatus(c) == CONNECTION_OK &&
                            bench::run(c, "select count(*) from pg_tables where tablename = 'norva_demo'") == "1" &&
                            bench::run(c, "select count(*) from public.norva_demo") == "1";
        if (loaded) // the schema tool brings its scripts up to date
            QProcess::execute(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db",
                              {"upgrade", test::clusterConnInfo(name)});
        PQfinish(c);
        if (loaded)
            return;
    }
    std::printf("loading %s (scale %d%s): once, it takes minutes\n", qPrintable(name), scale,
                allInPeriod ? ", all in the period" : "");
    std::fflush(stdout);
    QStringList args{"demo", test::clusterConnInfo(name), "--scale", QString::number(scale)};
    if (allInPeriod)
        args << "--all-in-period";
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db", args) != 0)
        die("norva-db demo failed for " + name.toStdString());
    std::printf("  loaded in %.1f s\n", t.elapsed() / 1000.0);
}

// The list's statement through plain libpq: the same text the db layer sends, the situation
// codes in the scratch list, company 1 and the period bound.
class RawList {
public:
    explicit RawList(const QString& db) : c_(buyerSession(db))
    {
        const auto rewritten = db::sqltext::rewrite(quotation::SqlListaProcessos().join('\n'));
        statement_ = rewritten.steps.at(0).text.toStdString();
        names_ = rewritten.steps.at(0).params;
    }
    ~RawList() { PQfinish(c_); }

    // The situation codes the next runs write to the scratch list.
    void setCodes(const std::vector<int>& codes)
    {
        codes_.clear();
        for (int code : codes)
            codes_ += (codes_.empty() ? "" : ",") + std::to_string(code);
    }

    // Writes the codes to the scratch list in one statement, as the list does before each
    // opening, then runs the statement and reads every cell; returns the milliseconds of both
    // and the rows.
    double run(const QDate& from, const QDate& to, int* rows = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        const char* codes[] = {codes_.c_str()};
        PGresult* w = PQexecParams(c_,
                                   "WITH limpa AS (DELETE FROM norva.clausula_in WHERE chave = 99) "
                                   "INSERT INTO norva.clausula_in (chave, numero) "
                                   "SELECT 99, CAST(codigo AS NUMERIC) FROM UNNEST(STRING_TO_ARRAY($1, ',')) codigo",
                                   1, nullptr, codes, nullptr, nullptr, 0);
        if (PQresultStatus(w) != PGRES_COMMAND_OK)
            die("scratch list", c_);
        PQclear(w);
        const double write = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::vector<std::string> values = bound(from, to);
        return write + bench::readAll(c_, statement_, values, "list statement", rows);
    }

    double median(const QDate& from, const QDate& to, int* rows = nullptr)
    {
        std::vector<double> v;
        for (int i = 0; i < kRepetitions; ++i)
            v.push_back(run(from, to, rows));
        return bench::median(v);
    }

    // The server's own time (planning and execution) of the statement.
    double serverMs(const QDate& from, const QDate& to)
    {
        const std::vector<std::string> values = bound(from, to);
        std::vector<const char*> p;
        for (const auto& v : values)
            p.push_back(v.c_str());
        std::vector<double> v;
        for (int i = 0; i < kRepetitions; ++i) {
            const std::string sql = "explain (analyze, timing off, format json) " + statement_;
            PGresult* r = PQexecParams(c_, sql.c_str(), int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                die("explain", c_);
            const QString json = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
            auto number = [&](const QString& key) {
                const int at = json.indexOf(key);
                return at < 0 ? 0.0 : json.mid(at + key.size()).section(',', 0, 0).section('\n', 0, 0).trimmed().toDouble();
            };
            v.push_back(number("\"Planning Time\":") + number("\"Execution Time\":"));
        }
        return bench::median(v);
    }

private:
    std::vector<std::string> bound(const QDate& from, const QDate& to) const
    {
        std::vector<std::string> out;
        for (const QString& n : names_) {
            if (n.compare("codigo_empresa", Qt::CaseInsensitive) == 0)
                out.push_back("1");
            else if (n.compare("data_inicial", Qt::CaseInsensitive) == 0)
                out.push_back(from.toString(Qt::ISODate).toStdString());
            else
                out.push_back(to.toString(Qt::ISODate).toStdString());
        }
        return out;
    }

    PGconn* c_;
    std::string statement_;
    QStringList names_;
    std::string codes_;
};

// The milliseconds from `action` until the widget it returns has painted.
double untilPainted(const std::function<QWidget*()>& action)
{
    QElapsedTimer t;
    t.start();
    QWidget* w = action();
    if (!w)
        die("the list did not open");
    return bench::paintedAfter(w, t);
}

QTableView* listGrid()
{
    QWidget* list = test::findTopLevel(QStringLiteral("F_CotacaoCompra"));
    return list ? test::findWidget<QTableView>(QStringLiteral("DTVMaintable"), list) : nullptr;
}

struct Figures {
    double open = 0, openRaw = 0, toggle = 0, toggleRaw = 0, period = 0, periodRaw = 0, close = 0, closeRaw = 0;
    double server = 0;
    int rows = 0;
};

Figures measure(const QString& db)
{
    Figures f;
    PGconn* host = buyerSession(db);
    test::ModuleLoader module;
    module.load();
    test::writeSessionRows(host, {{"SERVER NAME", "local"}, {"USER NAME", "COMPRADOR"}, {"DEFAULT COMPANY", "1"},
                                  {"LANGUAGE", "1"}});
    module.DBSync(host);
    RawList raw(db);
    const QDate today = QDate::fromString(QString::fromStdString(bench::run(host, "select to_char(norva.sysdate(), 'YYYY-MM-DD')")),
                                          Qt::ISODate);
    const QDate from = today.addDays(-30);

    // 1. Opening (default box "Pendente"), closed and opened again.
    std::vector<double> open, openRaw;
    for (int i = 0; i < kRepetitions; ++i) {
        raw.setCodes({1});
        openRaw.push_back(raw.run(from, today, &f.rows));
        open.push_back(untilPainted([&] {
            module.Ex_F_CotacaoCompra(false);
            return listGrid() ? listGrid()->viewport() : nullptr;
        }));
        if (i + 1 < kRepetitions)
            test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), test::findTopLevel(QStringLiteral("F_CotacaoCompra")))
                ->click();
        QApplication::processEvents();
    }
    f.open = median(open);
    f.openRaw = median(openRaw);
    f.server = raw.serverMs(from, today);
    QWidget* list = test::findTopLevel(QStringLiteral("F_CotacaoCompra"));
    QTableView* grid = listGrid();

    // 2. "Recebidas" on (codes 1, 6, 7, 8) and off again (1).
    auto* recebidas = test::findWidget<QCheckBox>(QStringLiteral("ckbRecebidas"), list);
    std::vector<double> toggle, toggleRaw;
    for (int i = 0; i < kRepetitions; ++i) {
        for (const bool on : {true, false}) {
            raw.setCodes(on ? std::vector<int>{1, 6, 7, 8} : std::vector<int>{1});
            toggleRaw.push_back(raw.run(from, today));
            toggle.push_back(untilPainted([&] {
                recebidas->click();
                return grid->viewport();
            }));
        }
    }
    f.toggle = median(toggle);
    f.toggleRaw = median(toggleRaw);

    // 3. The period: 60 days back, then 30 again, each typed into the start field and left
    // with the focus (the field refreshes the list when its date changes).
    auto* start = test::findWidget<QLineEdit>(QStringLiteral("cxDateEdit1"), list);
    auto* end = test::findWidget<QLineEdit>(QStringLiteral("cxDateEdit2"), list);
    if (!start || !end)
        die("the list has no period fields");
    list->activateWindow();
    QApplication::setActiveWindow(list);
    std::vector<double> period, periodRaw;
    raw.setCodes({1});
    for (int i = 0; i < kRepetitions; ++i) {
        for (const int days : {60, 30}) {
            periodRaw.push_back(raw.run(today.addDays(-days), today));
            const QString typed = today.addDays(-days).toString(QStringLiteral("dd/MM/yyyy"));
            period.push_back(untilPainted([&] {
                start->setFocus(Qt::MouseFocusReason);
                start->setText(typed);
                end->setFocus(Qt::TabFocusReason);
                QApplication::processEvents(); // the field reads the date once the focus has left
                return grid->viewport();
            }));
            if (start->text() != typed || start->hasFocus())
                die("the period's start field did not take " + typed.toStdString());
        }
    }
    f.period = median(period);
    f.periodRaw = median(periodRaw);

    // 4. The editor on the current process, closed by B_Sair: from the click to the list painted.
    std::vector<double> close, closeRaw;
    for (int i = 0; i < kRepetitions; ++i) {
        closeRaw.push_back(raw.run(from, today));
        double ms = 0;
        test::ModalAnswerer answer(120000);
        answer.then([&](QWidget* editor) {
            QApplication::processEvents();
            ms = untilPainted([&] {
                test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), editor)->click();
                return grid->viewport();
            });
        });
        test::findWidget<QAbstractButton>(QStringLiteral("B_Altera"), list)->click();
        close.push_back(ms);
    }
    f.close = median(close);
    f.closeRaw = median(closeRaw);

    test::findWidget<QAbstractButton>(QStringLiteral("B_Sair"), list)->click();
    QApplication::processEvents();
    module.unload();
    PQfinish(host);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    bench::screenEnvironment();
    QApplication app(argc, argv);

    ensureDatabase(QStringLiteral("norva_bench_all_2000"), 67, true);
    ensureDatabase(QStringLiteral("norva_bench_all"), 667, true);
    ensureDatabase(QStringLiteral("norva_bench_spread"), 667, false);

    // Growth of the statement, default box, all processes in the period.
    double growth = 0;
    {
        RawList small(QStringLiteral("norva_bench_all_2000")), large(QStringLiteral("norva_bench_all"));
        small.setCodes({1});
        large.setCodes({1});
        PGconn* c = buyerSession(QStringLiteral("norva_bench_all"));
        const QDate today = QDate::fromString(QString::fromStdString(bench::run(c, "select to_char(norva.sysdate(), 'YYYY-MM-DD')")),
                                              Qt::ISODate);
        PQfinish(c);
        const QDate from = today.addDays(-30);
        int rowsSmall = 0, rowsLarge = 0;
        const double s = small.median(from, today, &rowsSmall), l = large.median(from, today, &rowsLarge);
        growth = l / s;
        std::printf("statement, all in the period: 2,010 processes %.1f ms (%d rows), 20,010 processes %.1f ms (%d rows)\n",
                    s, rowsSmall, l, rowsLarge);
    }

    for (const auto& [db, what] : {std::pair{QStringLiteral("norva_bench_spread"), "20,010 processes spread"},
                                   std::pair{QStringLiteral("norva_bench_all"), "20,010 processes all in the period"}}) {
        const Figures f = measure(db);
        std::printf("%s: %d rows listed; statement server time %.1f ms (EXPLAIN ANALYZE, default boxes)\n", what, f.rows,
                    f.server);
        std::printf("  list open to painted %.1f ms, statement %.1f ms\n", f.open, f.openRaw);
        std::printf("  situation box toggled %.1f ms, statement %.1f ms\n", f.toggle, f.toggleRaw);
        std::printf("  period changed %.1f ms, statement %.1f ms\n", f.period, f.periodRaw);
        std::printf("  editor closed back to the list %.1f ms, statement %.1f ms\n", f.close, f.closeRaw);
        std::printf("list open (%s) ratio: %.2f\n", what, f.open / f.openRaw);
        std::printf("situation box toggled (%s) ratio: %.2f\n", what, f.toggle / f.toggleRaw);
        std::printf("period changed (%s) ratio: %.2f\n", what, f.period / f.periodRaw);
        std::printf("editor closed to the list (%s) ratio: %.2f\n", what, f.close / f.closeRaw);
    }
    std::printf("goals: each screen ratio at most 1.2; statement growth at most 10 (linear); server time"
                " under 300 ms all in the period, under 50 ms spread\n");
    std::printf("list statement growth 2,010 to 20,010 processes ratio: %.2f\n", growth);
    return 0;
}
