/*
 * Builds libpq connection strings from settings taken from the environment or from var/pg.env in
 * the source tree. The first call to testDatabaseName creates this process's database as a copy of
 * a template and registers an exit handler that drops it; testConnInfo and openRawConnection build
 * on that name. Setup failures print to stderr and abort the process instead of throwing.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace norva::test {
namespace {

QString setting(const QString& name)
{
    // The environment wins; an empty variable counts as unset.
    const QByteArray env = qgetenv(name.toUtf8());
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    QFile f(QStringLiteral(NORVA_SOURCE_DIR "/var/pg.env"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(name.toUtf8() + '='))
                return QString::fromUtf8(line.mid(name.size() + 1)).trimmed();
    return {};
}

QString quoteValue(const QString& v)
{
    QString out = v;
    // Backslashes are doubled before quotes are escaped, so the added escapes are not doubled
    // again, e.g. it's becomes 'it\'s'.
    out.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + out + '\'';
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "test database: %s\n", qPrintable(what));
    std::abort();
}

PGconn* connectOrFail(const QString& conninfo)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        fail("cannot connect (" + conninfo + "): " + msg + " (did ./test start the cluster?)");
    }
    // Notices are dropped so they do not print during the tests.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

void runOrFail(PGconn* c, const QString& sql)
{
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    // Row results are accepted too, because a select that calls a function returns rows.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        fail(sql + ": " + msg);
    }
    PQclear(r);
}

// Stays empty until the database exists, which is how dropTestDatabase knows there is nothing to
// drop.
QString g_name;

void dropTestDatabase()
{
    if (g_name.isEmpty())
        return;
    PGconn* admin = PQconnectdb(clusterConnInfo("postgres").toUtf8().constData());
    if (PQstatus(admin) == CONNECTION_OK)
        PQclear(PQexec(admin, ("drop database if exists \"" + g_name + "\" with (force)").toUtf8().constData()));
    PQfinish(admin);
}

} // namespace

QString clusterConnInfo(const QString& dbname, const QString& user)
{
    const QString host = setting("NORVA_PGHOST");
    const QString port = setting("NORVA_PGPORT");
    const QString admin = setting("NORVA_PGADMIN");
    QString info = "dbname=" + quoteValue(dbname);
    if (!host.isEmpty())
        info += " host=" + quoteValue(host);
    if (!port.isEmpty())
        info += " port=" + quoteValue(port);
    // The user is the one given, else NORVA_PGADMIN, else postgres.
    const QString u = user.isEmpty() ? (admin.isEmpty() ? QStringLiteral("postgres") : admin) : user;
    info += " user=" + quoteValue(u);
    return info;
}

const QString& testDatabaseName()
{
    if (g_name.isEmpty()) {
        // Process id plus a random number below 100000, e.g. t_4242_731.
        const QString name = QStringLiteral("t_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate() % 100000);
        PGconn* admin = connectOrFail(clusterConnInfo("postgres"));
        // NORVA_TEMPLATE lets a developer test against a template of their own while editing scripts.
        QString tpl = setting("NORVA_TEMPLATE");
        if (tpl.isEmpty())
            tpl = QStringLiteral("norva_template");
        runOrFail(admin, "create database \"" + name + "\" template \"" + tpl + "\"");
        PQfinish(admin);
        // Set only after the create succeeded, so the exit handler only drops a database that
        // exists; the isEmpty guard registers that handler once.
        g_name = name;
        std::atexit(dropTestDatabase);
        PGconn* db = connectOrFail(clusterConnInfo(name));
        // Runs once on the new copy, before any caller receives the name.
        runOrFail(db, "select public.norva_apply_database_settings()");
        PQfinish(db);
    }
    return g_name;
}

QString testConnInfo(const QString& user)
{
    return clusterConnInfo(testDatabaseName(), user);
}

PGconn* openRawConnection(const QString& user)
{
    return connectOrFail(testConnInfo(user));
}

} // namespace norva::test
