#pragma once

#include <QString>

typedef struct pg_conn PGconn;

// The private cluster as tests reach it, and the database of one test program.
namespace norva::test {

// libpq connection string for a database of the private cluster (socket from NORVA_PGHOST or
// var/pg.env); the administrator account unless a user is named.
QString clusterConnInfo(const QString& dbname, const QString& user = {});

// The database of this test program: cloned from the template "norva_template" (or the one NORVA_TEMPLATE names) on first use
// (schema and demo data), dropped when the program ends. Tests never see each other's rows.
const QString& testDatabaseName();
QString testConnInfo(const QString& user = {});

// A plain libpq connection to the test database; the caller finishes it. Fails the test
// program (abort with a message) when the database cannot be reached: it never skips.
PGconn* openRawConnection(const QString& user = {});

} // namespace norva::test
