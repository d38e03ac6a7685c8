#pragma once

// What the benchmarks of the module's screens share: the buyer's session, medians and waiting
// for a widget's paint.
#include "BenchSupport.h"
#include "db/SqlText.h"
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace norva::bench {

// Before the QApplication: offscreen unless a platform is set, and no settings file of the
// machine's user.
inline void screenEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A session as the host opens it: the buyer, the application role, company 1.
inline PGconn* buyerSession(const QString& db)
{
    PGconn* c = PQconnectdb(test::clusterConnInfo(db, QStringLiteral("COMPRADOR")).toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        die("cannot connect to " + db.toStdString(), c);
    run(c, "set role norva_user");
    run(c, "select norva.set_nls_parameters()");
    run(c, "select norva.pkg_norva__set_empresa(1)");
    return c;
}

// A fresh process of `participants` x `materials` made by the schema tool (`norva-db demo
// --large-process`) in the database (the demo company group is loaded there once and kept):
// "year/number quotation-id".
inline QString largeProcess(const QString& database, int participants, int materials)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationDirPath() + "/../tools/norva-db/norva-db",
            {"demo", test::clusterConnInfo(database), "--large-process", QString::number(participants),
             QString::number(materials)});
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die("norva-db demo --large-process failed");
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    std::printf("generated process %s (%d x %d) in %.1f s\n", qPrintable(out), participants, materials,
                t.elapsed() / 1000.0);
    std::fflush(stdout);
    return out;
}

// The module loaded as the host loads it on the buyer's session, and its quotation list opened
// (not modally); the list's grid.
inline QTableView* openList(test::ModuleLoader& module, PGconn* host)
{
    module.load();
    test::writeSessionRows(host, {{"SERVER NAME", "local"}, {"USER NAME", "COMPRADOR"}, {"DEFAULT COMPANY", "1"},
                                  {"LANGUAGE", "1"}});
    module.DBSync(host);
    module.Ex_F_CotacaoCompra(false);
    QApplication::processEvents();
    QWidget* list = test::findTopLevel(QStringLiteral("F_CotacaoCompra"));
    auto* grid = list ? test::findWidget<QTableView>(QStringLiteral("DTVMaintable"), list) : nullptr;
    if (!grid)
        die("the list did not open");
    return grid;
}

// Makes the list's row of the process ("year/number") current.
inline void standOn(QTableView* grid, const QString& processo)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal, Qt::UserRole + 3).toString().compare("PROCESSO_COMPRA", Qt::CaseInsensitive) == 0 &&
                grid->model()->index(r, c).data(Qt::UserRole).toString() == processo) {
                grid->setCurrentIndex(grid->model()->index(r, 1));
                return;
            }
    die("the list does not show process " + processo.toStdString());
}

// Processes events until the widget has painted (at most a minute); the milliseconds since `t`
// started.
inline double paintedAfter(QWidget* w, const QElapsedTimer& t)
{
    struct Watch : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            painted = painted || e->type() == QEvent::Paint;
            return false;
        }
        bool painted = false;
    } watch;
    w->installEventFilter(&watch);
    w->update();
    while (!watch.painted && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&watch);
    return t.nsecsElapsed() / 1e6;
}

// One of the screens' statements through plain libpq: the text the db layer sends (after the
// dialect rewrite), its parameters bound by name as text.
class Raw {
public:
    explicit Raw(const QStringList& sql)
    {
        const auto rewritten = db::sqltext::rewrite(sql.join('\n'));
        text_ = rewritten.steps.at(0).text.toStdString();
        names_ = rewritten.steps.at(0).params;
    }

    // Runs it and reads every cell; the rows.
    int run(PGconn* c, const QMap<QString, QString>& values) const
    {
        std::vector<QByteArray> storage;
        for (const QString& n : names_) {
            const auto v = values.constFind(n.toLower());
            if (v == values.cend())
                die("no value for :" + n.toStdString() + " in " + text_.substr(0, 60));
            storage.push_back(v->toUtf8());
        }
        std::vector<const char*> p;
        for (const auto& s : storage)
            p.push_back(s.constData());
        PGresult* r = PQexecParams(c, text_.c_str(), int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            die(text_.substr(0, 80), c);
        size_t sink = 0;
        for (int i = 0; i < PQntuples(r); ++i)
            for (int j = 0; j < PQnfields(r); ++j)
                sink += PQgetisnull(r, i, j) ? 0 : std::strlen(PQgetvalue(r, i, j));
        const int rows = sink == size_t(-1) ? -1 : PQntuples(r);
        PQclear(r);
        return rows;
    }

private:
    std::string text_;
    QStringList names_;
};

} // namespace norva::bench
