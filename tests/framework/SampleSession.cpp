/*
 * Keeps the screen tests' session in file-level globals. These are a raw administrator connection
 * for fixtures, the buyer COMPRADOR's raw connection adopted by the db::Connection named
 * Data_Base, and the messages caught by the framework's exception handler. startSession must run
 * before any test uses the database, and stopSession after the last test. admin runs SQL on the
 * administrator connection and reports failures through gtest without stopping the test.
 */
#include "framework/SampleSession.h"

#include "db/Connection.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace norva::sample {
namespace {

PGconn* g_admin = nullptr;
PGconn* g_user = nullptr;
db::Connection* g_db = nullptr;
QStringList g_errors;

} // namespace

void startSession()
{
    g_admin = test::openRawConnection();
    g_user = test::openRawConnection(QStringLiteral("COMPRADOR"));
    // The buyer's connection switches to the norva_user role before it is adopted, so screens run
    // under that role's grants.
    PQclear(PQexec(g_user, "set role norva_user"));
    g_db = new db::Connection;
    g_db->setDatabaseName(QStringLiteral("Data_Base"));
    g_db->adopt(g_user);
    // Exceptions that reach the framework's handler are collected here instead of shown, so tests
    // can check them with takeErrors.
    fw::setExceptionHandler([](QObject*, const std::exception& e) { g_errors << fw::exceptionMessage(e); });
}

void stopSession()
{
    // The handler is removed before the session ends, so it is not called after the session is
    // gone.
    fw::setExceptionHandler({});
    delete g_db;
    g_db = nullptr;
    PQfinish(g_user);
    PQfinish(g_admin);
}

db::Connection& database()
{
    return *g_db;
}

QString admin(const QString& sql)
{
    // Only the first column of the first row is kept. No rows, or a null value, gives an empty
    // string.
    PGresult* r = PQexec(g_admin, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString value;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    const QString err = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    // A failed statement adds a gtest failure but does not stop the test; the caller still gets
    // the value, which is empty in that case.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(err);
    return value;
}

int adminInt(const QString& sql)
{
    // An empty or non-numeric result reads as 0.
    return admin(sql).toInt();
}

void setRights(bool noInsert, bool noUpdate, bool noDelete, bool noPrint)
{
    // The old row is removed first, so COMPRADOR has at most one rights row. Its screen is '*',
    // and each flag is written as 0 or 1.
    clearRights();
    admin(QStringLiteral("insert into norva.permissao_usuario (username, tela, no_insert, no_update, no_delete, no_print)"
                         " values ('COMPRADOR', '*', %1, %2, %3, %4)")
              .arg(int(noInsert))
              .arg(int(noUpdate))
              .arg(int(noDelete))
              .arg(int(noPrint)));
}

void clearRights()
{
    admin(QStringLiteral("delete from norva.permissao_usuario where username = 'COMPRADOR'"));
}

QStringList takeErrors()
{
    // The swap empties the collected list, so each call returns only the messages that arrived
    // since the previous call.
    QStringList out;
    out.swap(g_errors);
    return out;
}

} // namespace norva::sample
