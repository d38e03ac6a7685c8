#pragma once

// What the benchmarks of the module's screens share: the buyer's session, medians and waiting
// for a widget's paint.
#include "BenchSupport.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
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

} // namespace norva::bench
