// The connection: adopted and own handles, transactions, statement-level atomicity inside a
// transaction, blocks, parameters and the round trip of values, server errors.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/TransactionScope.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <limits>
#include <memory>

using norva::db::Connection;
using norva::db::DataType;
using norva::db::DbError;
using norva::db::Params;
using norva::db::Query;
using norva::db::ResultPtr;
using norva::db::TransactionScope;

namespace {

PGconn* g_handle = nullptr; // the "host's" connection, adopted by the tests

void exec(const char* sql)
{
    PGresult* r = PQexec(g_handle, sql);
    const auto st = PQresultStatus(r);
    const std::string err = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << err;
}

QString scalar(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
        ? (PQgetisnull(r, 0, 0) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, 0, 0)))
        : QStringLiteral("<error: %1>").arg(QString::fromUtf8(PQresultErrorMessage(r)));
    PQclear(r);
    return v;
}

QString scalar(const char* sql)
{
    return scalar(g_handle, sql);
}

QString text(const ResultPtr& r, int row = 0, int col = 0)
{
    return PQgetisnull(r.get(), row, col) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r.get(), row, col));
}

// Runs a call and returns the DbError it raised (fails the test when none).
template <typename F>
DbError errorOf(F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    ADD_FAILURE() << "no DbError raised";
    return DbError(QString());
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec("delete from ct_item");
        db.adopt(g_handle);
    }
    void TearDown() override
    {
        if (db.handle() == g_handle)
            db.rollback();
        db.release();
        EXPECT_EQ(PQtransactionStatus(g_handle), PQTRANS_IDLE) << "a test left a transaction open";
    }
    QString count() { return scalar("select count(*) from ct_item"); }

    Connection db;
};

TEST_F(ConnectionTest, adoptedHandleOutlivesEveryLayerObject)
{
    db.release();
    exec("set datestyle = 'SQL, MDY'"); // a host session set otherwise is read the layer's way

    {
        Connection other;
        other.setDatabaseName("Outra_Base");
        other.adopt(g_handle);
        Query q;
        q.setDatabaseName("outra_base");
        q.setSqlText("select 1 as um, timestamp '2024-12-31 08:15:00' quando, '31/12/2024'::timestamp dia");
        q.open();
        EXPECT_EQ(q.fieldByName("quando").asDateTime(), QDateTime(QDate(2024, 12, 31), QTime(8, 15)));
        EXPECT_EQ(q.fieldByName("dia").asDate(), QDate(2024, 12, 31));
        other.startTransaction();
        other.execute("insert into ct_item (id, nome) values (1, 'x')");
        other.commit();
        EXPECT_EQ(Connection::byName("OUTRA_BASE"), &other) << "aliases match ignoring case";
        other.close(); // closes its datasets, never the adopted handle
        EXPECT_FALSE(q.active());
        EXPECT_FALSE(other.connected());
    }
    EXPECT_EQ(Connection::byName("Outra_Base"), nullptr) << "the alias goes with its connection";
    ASSERT_EQ(PQstatus(g_handle), CONNECTION_OK);
    EXPECT_EQ(PQpipelineStatus(g_handle), PQ_PIPELINE_OFF);
    EXPECT_EQ(scalar("select nome from ct_item where id = 1"), "x");
}

TEST_F(ConnectionTest, queryWithoutReachableDatabaseIsAnError)
{
    db.release();
    Query q;
    q.setDatabaseName("nenhuma");
    q.setSqlText("select 1");
    EXPECT_THROW(q.open(), DbError);
    Connection closed;
    closed.setDatabaseName("Data_Base_Fechada");
    closed.connectInfo = [](const QStringList&) { return QStringLiteral("host=/nonexistent/socket dbname=x"); };
    q.setDatabaseName("data_base_fechada");
    const DbError e = errorOf([&] { q.open(); });
    EXPECT_EQ(e.sqlState(), "08001");
    EXPECT_FALSE(e.message().isEmpty());
    EXPECT_FALSE(closed.connected());

    // A connection string libpq cannot read (a password typed with a blank) is never echoed:
    // libpq's own message quotes the piece after the blank.
    for (const QString& info : {QStringLiteral("host=/nonexistent/socket password=minha senhasecreta"),
                                QStringLiteral("postgresql://u:senhasecreta@/x?sslmode=talvez%%")}) {
        SCOPED_TRACE(info.toStdString());
        closed.connectInfo = [info](const QStringList&) { return info; };
        const DbError bad = errorOf([&] { q.open(); });
        EXPECT_EQ(bad.sqlState(), "08001");
        EXPECT_FALSE(QString(bad.what()).contains("senhasecreta")) << bad.what();
        EXPECT_TRUE(bad.message().contains("inválida")) << bad.what();
    }
}

// A connection of its own logs in from the parameter list and runs the after-connect hook,
// which never runs for an adopted handle; a failing hook leaves no half-prepared session.
TEST_F(ConnectionTest, ownConnectionLogsInFromParametersAndRunsAfterConnect)
{
    const QString host = QString::fromUtf8(PQhost(g_handle));
    const QString port = QString::fromUtf8(PQport(g_handle));
    const QString dbname = QString::fromUtf8(PQdb(g_handle));
    const QString user = QString::fromUtf8(PQuser(g_handle));

    int hookRuns = 0;
    Connection own;
    own.setParams({"SERVER NAME=" + host, "PORT=" + port, "DATABASE NAME=" + dbname, "USER NAME=" + user,
                   "DEFAULT COMPANY=7"});
    EXPECT_EQ(own.param("default company"), "7");
    EXPECT_EQ(own.param("LANGUAGE"), "");
    own.afterConnect = [&](Connection& c) {
        ++hookRuns;
        c.execute("select set_config('application_name', :app, false)", {{"app", "compras-" + c.param("DEFAULT COMPANY")}});
    };
    own.setDatabaseName("Propria");
    Query q;
    q.setDatabaseName("PROPRIA");
    q.setSqlText("select current_setting('application_name') app");
    q.open(); // a query that needs the database opens it
    EXPECT_EQ(q.fieldByName("APP").asString(), "compras-7");
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(own.adopted());
    own.close();
    EXPECT_FALSE(q.active());

    db.afterConnect = [&](Connection&) { ++hookRuns; };
    db.execute("select 1");
    EXPECT_EQ(hookRuns, 1) << "an adopted handle is used as the host left it";

    Connection failing;
    failing.setParams(own.params());
    failing.afterConnect = [](Connection& c) { c.execute("set role nao_existe_esse_papel"); };
    const DbError e = errorOf([&] { failing.open(); });
    EXPECT_EQ(e.sqlState(), "22023");
    EXPECT_FALSE(failing.connected());
}

TEST_F(ConnectionTest, transactionsStartOnlyWhenNoneIsOpenAndCommitEndsWhateverIsOpen)
{
    EXPECT_FALSE(db.inTransaction());
    db.startTransaction();
    EXPECT_TRUE(db.inTransaction());
    EXPECT_THROW(db.startTransaction(), DbError);
    db.execute("insert into ct_item (id, nome) values (1, 'a')");
    // The caller's pattern: start one only when none is open, then commit whatever is open.
    if (!db.inTransaction())
        db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (2, 'b')");
    db.commit();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), "2");

    db.startTransaction();
    db.execute("delete from ct_item");
    db.rollback();
    EXPECT_EQ(count(), "2");
    db.commit(); // nothing open: nothing to do
    db.rollback();

    // Transaction statements sent as text act as themselves, not inside a statement savepoint.
    db.execute("begin");
    db.execute("insert into ct_item (id, nome) values (4, 'd')");
    db.execute("/* fim */ commit");
    EXPECT_FALSE(db.inTransaction());

    db.execute("insert into ct_item (id, nome) values (3, 'c')"); // autocommit
    PGconn* other = norva::test::openRawConnection();
    EXPECT_EQ(scalar(other, "select count(*) from ct_item"), "4");
    PQfinish(other);
}

TEST_F(ConnectionTest, failingStatementInsideTransactionUndoesOnlyItself)
{
    db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (1, 'primeiro')");
    const DbError e = errorOf([&] { db.execute("insert into ct_item (id, nome) values (1, 'repetido')"); });
    EXPECT_EQ(e.sqlState(), "23505");
    EXPECT_TRUE(e.message().contains("duplicate key")) << e.message().toStdString();
    EXPECT_FALSE(e.detail().isEmpty()) << "the server's detail travels with the error";
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(e.detail()));
    EXPECT_TRUE(e.statement().contains("repetido"));
    EXPECT_TRUE(db.inTransaction());

    // Every kind of failure keeps the transaction usable, a query's too.
    EXPECT_THROW(db.execute("select 1/0"), DbError);
    Query q;
    q.setConnection(&db);
    q.setSqlText("select nao_existe from ct_item");
    EXPECT_THROW(q.open(), DbError);
    db.execute("update ct_item set nome = nome || ' alterado' where id = 1");
    db.execute("insert into ct_item (id, nome) values (2, 'segundo')");
    db.commit();
    EXPECT_EQ(scalar("select string_agg(nome, ',' order by id) from ct_item"), "primeiro alterado,segundo");
}

TEST_F(ConnectionTest, failingBlockLeavesNothingOfTheBlock)
{
    const QString block = "BEGIN\n"
                          "  insert into ct_item (id, nome) values (:id, 'do bloco');\n"
                          "  update ct_item set nome = 'mudado' where id = 1;\n"
                          "  insert into ct_item (id, nome) values (:dup, 'duplicado');\n"
                          "END;";
    db.execute("insert into ct_item (id, nome) values (1, 'antes')");
    // Outside a transaction the block is a transaction of its own.
    EXPECT_THROW(db.execute(block, {{"id", 10}, {"dup", 1}}), DbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(scalar("select string_agg(id || nome, ',' order by id) from ct_item"), "1antes");

    // Inside one, the statements before the block stay and the transaction goes on.
    db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (2, 'na transacao')");
    EXPECT_THROW(db.execute(block, {{"id", 11}, {"dup", 2}}), DbError);
    EXPECT_TRUE(db.inTransaction());
    db.execute(block, {{"id", 12}, {"dup", 13}});
    db.commit();
    EXPECT_EQ(scalar("select string_agg(id || nome, ',' order by id) from ct_item"),
              "1mudado,2na transacao,12do bloco,13duplicado");
}

TEST_F(ConnectionTest, commitOfAFailedTransactionIsReportedNotSilent)
{
    db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (1, 'perdido')");
    PQclear(PQexec(g_handle, "select 1/0")); // someone else broke the transaction on the handle
    const DbError e = errorOf([&] { db.commit(); });
    EXPECT_EQ(e.sqlState(), "25P02");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), "0");

    db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (1, 'perdido')");
    PQclear(PQexec(g_handle, "select 1/0"));
    EXPECT_THROW(db.execute("commit"), DbError) << "a commit answered with ROLLBACK";
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), "0");
}

// One scope type for every unit of work: its own transaction when none is open, a savepoint of
// the open one otherwise; kept by commit(), undone when left by an exception or without
// commit(), and the caller's transaction goes on either way.
TEST_F(ConnectionTest, transactionScopeOwnsATransactionOrJoinsTheOpenOneAsASavepoint)
{
    {
        TransactionScope tx(db);
        EXPECT_TRUE(tx.ownsTransaction());
        db.execute("insert into ct_item (id, nome) values (1, 'sem commit')");
        EXPECT_TRUE(db.inTransaction());
    } // not committed: undone
    EXPECT_FALSE(db.inTransaction());
    EXPECT_THROW(
        {
            TransactionScope tx(db);
            db.execute("insert into ct_item (id, nome) values (1, 'antes do erro')");
            db.execute("insert into ct_item (id, nome) values (1, 'repetido')");
            tx.commit();
        },
        DbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), "0");
    {
        TransactionScope tx(db);
        db.execute("insert into ct_item (id, nome) values (1, 'proprio')");
        tx.commit();
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), "1");

    db.startTransaction();
    db.execute("insert into ct_item (id, nome) values (2, 'do chamador')");
    {
        TransactionScope tx(db);
        EXPECT_FALSE(tx.ownsTransaction());
        db.execute("insert into ct_item (id, nome) values (3, 'desfeito')");
    }
    try {
        TransactionScope tx(db);
        db.execute("insert into ct_item (id, nome) values (4, 'desfeito pelo erro')");
        throw std::runtime_error("falhou");
    } catch (const std::runtime_error&) {
    }
    {
        TransactionScope outer(db);
        db.execute("insert into ct_item (id, nome) values (5, 'mantido')");
        {
            TransactionScope inner(db);
            db.execute("insert into ct_item (id, nome) values (6, 'interno desfeito')");
        }
        outer.commit();
    }
    EXPECT_TRUE(db.inTransaction()) << "a joined scope never ends the caller's transaction";
    db.commit();
    EXPECT_EQ(scalar("select string_agg(id::text, ',' order by id) from ct_item"), "1,2,5");
}

// Parameters bind by name, once per name however often it occurs, ignoring case; "::" is a
// cast, never a parameter; a value missing is reported by name before anything is sent.
TEST_F(ConnectionTest, namedParametersBindByNameAndMissingValuesAreRefusedBeforeSending)
{
    ResultPtr r = db.execute("select :a::int + :A * 10, :b || :b", {{"a", 2}, {"B", "x"}});
    EXPECT_EQ(text(r, 0, 0), "22");
    EXPECT_EQ(text(r, 0, 1), "xx");

    const DbError missing = errorOf([&] {
        db.execute("insert into ct_item (id, nome) values (:id, :nome)", {{"id", 1}});
    });
    EXPECT_TRUE(missing.message().contains("nome")) << missing.message().toStdString();
    Params unset;
    unset["id"].setDataType(DataType::Integer); // named but never given a value
    unset["nome"].setValue("x");
    EXPECT_THROW(db.execute("insert into ct_item (id, nome) values (:id, :nome)", unset), DbError);
    EXPECT_EQ(count(), "0");

    Params explicitNull;
    explicitNull["id"].setValue(5);
    explicitNull["nome"].setValue("y");
    explicitNull["obs"].clear(); // a value given as null is a value
    db.execute("insert into ct_item (id, nome, obs) values (:id, :nome, :obs)", explicitNull);
    EXPECT_EQ(scalar("select coalesce(obs, '<null>') from ct_item where id = 5"), "<null>");

    const DbError bad = errorOf([&] { db.execute("select 1 + :x", {{"x", "abc"}}); });
    EXPECT_EQ(bad.sqlState(), "22P02") << "a value the server cannot read is the server's error";
}

// What goes in comes back: numbers, dates with time of day, texts with apostrophes and
// accents, binary data, and an empty text stored as null.
TEST_F(ConnectionTest, valuesRoundTripThroughTheServer)
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58));
    Params p;
    p["id"].setAsInteger(std::numeric_limits<qlonglong>::max());
    p["qtde"].setAsFloat(0.1);
    p["valor"].setAsFloat(123456789.125);
    p["pequeno"].setAsFloat(1.5e-7);
    p["nome"].setAsString("D'Ávila & Conceição \"aspas\" ;-- não é comentário");
    p["obs"].setAsString("");
    p["dia"].setAsDate(QDate(1999, 12, 31));
    p["quando"].setAsDateTime(stamp);
    p["foto"].setAsBlob(allBytes);
    db.execute("insert into ct_valores (id, qtde, valor, pequeno, nome, obs, dia, quando, foto)"
               " values (:id, :qtde, :valor, :pequeno, :nome, :obs, :dia, :quando, :foto)",
               p);

    EXPECT_EQ(scalar("select qtde::text || '|' || valor::text || '|' || (pequeno = 0.00000015)::text from ct_valores"),
              "0.1|123456789.125|true")
        << "numbers are sent exactly, without binary noise";
    EXPECT_EQ(scalar("select coalesce(obs, '<null>') from ct_valores"), "<null>") << "an empty text is null";
    EXPECT_EQ(scalar("select to_char(quando, 'YYYY-MM-DD HH24:MI:SS') from ct_valores"), "2024-02-29 23:59:58");

    Query q;
    q.setConnection(&db);
    q.setSqlText("select id, qtde, valor, pequeno, nome, obs, dia, quando, foto from ct_valores");
    q.open();
    EXPECT_EQ(q.fieldByName("id").asInteger(), std::numeric_limits<qlonglong>::max());
    EXPECT_EQ(q.fieldByName("qtde").asFloat(), 0.1);
    EXPECT_EQ(q.fieldByName("valor").asFloat(), 123456789.125);
    EXPECT_EQ(q.fieldByName("pequeno").asFloat(), 1.5e-7);
    EXPECT_EQ(q.fieldByName("nome").asString(), p["nome"].asString());
    EXPECT_TRUE(q.fieldByName("obs").isNull());
    EXPECT_EQ(q.fieldByName("dia").asDate(), QDate(1999, 12, 31));
    EXPECT_EQ(q.fieldByName("quando").asDateTime(), stamp);
    EXPECT_EQ(q.fieldByName("foto").asBytes(), allBytes);
}

// A connection the server dropped (an administrator ended the session, the server restarted):
// the buyer reads what happened and what to do, the server's own text stays in the detail,
// nothing of the unfinished transaction is kept; the layer's own connection opens a new session
// on the next statement, the host's handle is never closed and keeps failing until the host
// reconnects.
TEST_F(ConnectionTest, lostConnectionIsExplainedAndOnlyTheOwnConnectionReconnects)
{
    auto terminate = [](PGconn* c) {
        exec(("select pg_terminate_backend(" + QByteArray::number(PQbackendPID(c)) + ", 5000)").constData());
    };
    Connection own;
    own.connectInfo = [](const QStringList&) { return norva::test::testConnInfo(); };
    own.open();
    own.startTransaction();
    own.execute("insert into ct_item (id, nome) values (901, 'meio gravado')");
    terminate(own.handle());
    const DbError e = errorOf([&] { own.commit(); });
    EXPECT_EQ(e.sqlState(), "08006");
    EXPECT_TRUE(e.message().startsWith("A conexão com o banco de dados foi perdida")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("se conecta de novo automaticamente")) << e.message().toStdString();
    EXPECT_FALSE(e.detail().isEmpty());
    EXPECT_FALSE(own.connected());
    EXPECT_FALSE(own.inTransaction());
    EXPECT_EQ(scalar("select count(*) from ct_item where id = 901"), "0");
    // The next action works on a new session.
    ResultPtr r = own.execute("select 1");
    EXPECT_EQ(QByteArray(PQgetvalue(r.get(), 0, 0)), "1");
    EXPECT_TRUE(own.connected());

    PGconn* hostHandle = norva::test::openRawConnection();
    Connection adopted;
    adopted.adopt(hostHandle);
    terminate(hostHandle);
    for (int i = 0; i < 2; ++i) {
        const DbError h = errorOf([&] { adopted.execute("select 1"); });
        EXPECT_EQ(h.sqlState(), "08006");
        EXPECT_TRUE(h.message().contains("conecte-se de novo ao sistema")) << h.message().toStdString();
    }
    EXPECT_EQ(adopted.handle(), hostHandle) << "the host's handle is neither closed nor replaced";
    adopted.release();
    PQfinish(hostHandle);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    g_handle = norva::test::openRawConnection();
    exec("create table ct_item (id integer primary key, nome varchar(40) not null, obs varchar(40))");
    exec("create table ct_valores (id bigint, qtde numeric, valor numeric(15,3), pequeno float8, nome text,"
         " obs varchar(10), dia date, quando timestamp(0), foto bytea)");
    const int rc = RUN_ALL_TESTS();
    PQfinish(g_handle);
    return rc;
}
