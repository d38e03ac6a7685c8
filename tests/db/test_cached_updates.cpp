// Cached updates: changes held in the dataset, applied through the update object inside the
// caller's transaction, accepted into the cache or kept for a retry after a failure; the
// in-memory tables on dual; datasets that write at once.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ReadValues.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using norva::db::Connection;
using norva::db::DbError;
using norva::db::Query;
using norva::db::UpdateSql;

namespace {

PGconn* g_handle = nullptr;

void exec(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    const auto st = PQresultStatus(r);
    const std::string err = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << err;
}

void exec(const char* sql)
{
    exec(g_handle, sql);
}

QString rows()
{
    PGresult* r = PQexec(g_handle, "select coalesce(string_agg(id || ':' || nome || ':' || coalesce(qtde::text, '-'),"
                                   " ' ' order by id), '') from cu_item");
    const QString v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return v;
}

QString cached(Query& q)
{
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, 0).toString() + ':' + q.valueAt(r, 1).toString() + ':'
                + (q.valueAt(r, 2).isNull() ? QStringLiteral("-") : QString::number(q.valueAt(r, 2).toDouble(), 'f', 2));
    return out.join(' ');
}

class CachedUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec("delete from cu_item");
        exec("insert into cu_item values (1, 'Parafuso', 10), (2, 'Arruela', 20), (3, 'Porca', 30)");
        db.adopt(g_handle);
        upd.modifySql = QStringList{"update cu_item", "   set id = :id, nome = :nome, qtde = :qtde",
                                    " where id = :OLD_id"};
        upd.insertSql = QStringList{"insert into cu_item (id, nome, qtde)", "values (:id, :nome, :qtde)"};
        upd.deleteSql = QStringList{"delete from cu_item where id = :OLD_ID"};
        q.setConnection(&db);
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.setSqlText("select id, nome, qtde from cu_item order by id");
        q.open();
    }
    void TearDown() override
    {
        q.close();
        db.rollback();
        db.release();
    }

    // One change of each kind: Arruela renamed, Parafuso deleted, Bucha inserted.
    void changeOneOfEachKind(int newId = 4)
    {
        q.setRecNo(1);
        q.edit();
        q.fieldByName("nome").setAsString("Arruela lisa");
        q.fieldByName("qtde").setAsFloat(21.5);
        q.post();
        q.first();
        q.deleteRecord();
        q.append();
        q.fieldByName("id").setAsInteger(newId);
        q.fieldByName("nome").setAsString("Bucha");
        q.post();
    }

    // What the detail screens do on save.
    void save()
    {
        if (!db.inTransaction())
            db.startTransaction();
        try {
            q.applyUpdates();
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
        q.commitUpdates();
    }

    Connection db;
    UpdateSql upd;
    Query q;
};

TEST_F(CachedUpdatesTest, changesStayInTheCacheUntilAppliedInATransaction)
{
    changeOneOfEachKind();
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(cached(q), "2:Arruela lisa:21.50 3:Porca:30.00 4:Bucha:-");
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00") << "nothing written before apply";

    save();
    EXPECT_EQ(rows(), "2:Arruela lisa:21.50 3:Porca:30.00 4:Bucha:-");
    EXPECT_FALSE(q.updatesPending());
    EXPECT_FALSE(db.inTransaction());
    q.setRecNo(0);
    EXPECT_EQ(q.fieldByName("nome").oldValue().toString(), "Arruela lisa") << "applied values become the old ones";
    EXPECT_EQ(q.updateStatus(), Query::UpdateKind::Unmodified);

    // A second round keys on the values of the first.
    q.edit();
    q.fieldByName("id").setAsInteger(20); // the key itself changes: OLD_id finds the row
    q.post();
    save();
    EXPECT_EQ(rows(), "3:Porca:30.00 4:Bucha:- 20:Arruela lisa:21.50");
}

// A server error undoes everything of the apply and leaves the user's changes in the cache,
// so that the user can correct them and save again.
TEST_F(CachedUpdatesTest, serverErrorRollsEverythingBackAndKeepsTheChanges)
{
    changeOneOfEachKind(3); // the new record takes a key that exists
    const DbError e = [&] {
        try {
            save();
        } catch (const DbError& err) {
            return err;
        }
        return DbError("no error");
    }();
    EXPECT_EQ(e.sqlState(), "23505");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00");
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(cached(q), "2:Arruela lisa:21.50 3:Porca:30.00 3:Bucha:-");

    q.last();
    EXPECT_EQ(q.updateStatus(), Query::UpdateKind::Inserted);
    q.edit();
    q.fieldByName("id").setAsInteger(5);
    q.post();
    save();
    EXPECT_EQ(rows(), "2:Arruela lisa:21.50 3:Porca:30.00 5:Bucha:-");
}

TEST_F(CachedUpdatesTest, applyIsAtomicEvenWithoutTheCallersTransaction)
{
    changeOneOfEachKind(3);
    EXPECT_THROW(q.applyUpdates(), DbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00") << "the delete and the edit were undone too";

    // Inside the caller's transaction a failed apply undoes only itself.
    db.startTransaction();
    db.execute("update cu_item set qtde = 99 where id = 3");
    EXPECT_THROW(q.applyUpdates(), DbError);
    EXPECT_TRUE(db.inTransaction());
    db.commit();
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:99.00");
}

// The delete goes first, so the key it frees can be taken by a record inserted in the cache.
TEST_F(CachedUpdatesTest, deletionsAreAppliedBeforeInsertions)
{
    q.last();
    q.deleteRecord();
    q.append();
    q.fieldByName("id").setAsInteger(3);
    q.fieldByName("nome").setAsString("Porca nova");
    q.post();
    save();
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca nova:-");
}

TEST_F(CachedUpdatesTest, recordChangedByAnotherUserIsNotSavedSilently)
{
    PGconn* other = norva::test::openRawConnection();
    exec(other, "update cu_item set id = 12 where id = 2");
    PQfinish(other);
    q.setRecNo(1);
    q.edit();
    q.fieldByName("qtde").setAsFloat(1);
    q.post();
    q.first();
    q.deleteRecord();
    const DbError e = [&] {
        try {
            save();
        } catch (const DbError& err) {
            return err;
        }
        return DbError("no error");
    }();
    EXPECT_TRUE(e.message().startsWith("Update failed")) << e.message().toStdString();
    EXPECT_EQ(rows(), "1:Parafuso:10.00 3:Porca:30.00 12:Arruela:20.00");
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(CachedUpdatesTest, cancelAndRevertGiveBackWhatWasRead)
{
    changeOneOfEachKind();
    q.first(); // Arruela, modified
    q.revertRecord();
    EXPECT_EQ(q.fieldByName("nome").asString(), "Arruela");
    q.last(); // Bucha, inserted
    q.revertRecord();
    EXPECT_EQ(cached(q), "2:Arruela:20.00 3:Porca:30.00");
    EXPECT_TRUE(q.updatesPending()) << "the deletion is still cached";

    changeOneOfEachKind();
    q.edit();
    q.fieldByName("nome").setAsString("em edição");
    q.cancelUpdates();
    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(cached(q), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00") << "deleted records come back in place";
    q.applyUpdates(); // nothing to do
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00");
}

TEST_F(CachedUpdatesTest, valuesReadAgainAreTakenAsReadNotAsChanges)
{
    // An integer of a record as read (replaced where it was read), a text (the record keeps a
    // copy of its row), a number of a record with a cached change of its own (shown with it).
    norva::db::storeReadValues(q, 0, {{0, 7}});
    q.last();
    q.edit();
    q.fieldByName("nome").setAsString("Porca M8");
    q.post();
    norva::db::storeReadValues(q, 1, {{1, QStringLiteral("Arruela lisa")}});
    norva::db::storeReadValues(q, 2, {{2, 35}});
    EXPECT_EQ(cached(q), "7:Parafuso:10.00 2:Arruela lisa:20.00 3:Porca M8:35.00");
    q.cancelUpdates();
    EXPECT_EQ(cached(q), "7:Parafuso:10.00 2:Arruela lisa:20.00 3:Porca:35.00") << "no change to drop";
    EXPECT_FALSE(q.updatesPending());

    // While a record is edited, or with a value its field cannot hold, nothing changes.
    q.first();
    q.edit();
    EXPECT_THROW(norva::db::storeReadValues(q, 0, {{0, 8}}), DbError);
    q.cancel();
    EXPECT_THROW(norva::db::storeReadValues(q, 0, {{0, 9}, {2, QStringLiteral("muito")}}), DbError);
    EXPECT_EQ(cached(q), "7:Parafuso:10.00 2:Arruela lisa:20.00 3:Porca:35.00");
}

TEST_F(CachedUpdatesTest, badUpdateObjectsAreErrorsNotSilentSuccess)
{
    upd.modifySql = QStringList{"update cu_item set nome = :nome_errado where id = :OLD_id"};
    q.edit();
    q.fieldByName("nome").setAsString("x");
    q.post();
    q.last();
    q.deleteRecord();
    EXPECT_THROW(q.applyUpdates(), DbError) << "a parameter that names no field";
    upd.modifySql = QStringList{};
    EXPECT_THROW(q.applyUpdates(), DbError) << "no modify statement for a modified record";
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:30.00");

    q.setUpdateObject(nullptr);
    EXPECT_THROW(q.applyUpdates(), DbError);
    q.cancelUpdates();
    q.setCachedUpdates(false);
    EXPECT_THROW(q.edit(), DbError) << "no cache and no update object: read-only";
    EXPECT_THROW(q.applyUpdates(), DbError) << "not in cached update mode";
}

// Criteria table of the list screens: a statement on dual that returns no row, comment-only
// update statements, rows kept on the client.
TEST_F(CachedUpdatesTest, inMemoryTableOnDualKeepsItsRowsOnTheClient)
{
    UpdateSql criterio;
    criterio.modifySql = QStringList{"/* inserido para permitir alterar */"};
    criterio.insertSql = QStringList{"/* inserido para permitir inserir */"};
    criterio.deleteSql = QStringList{"/* inserido para permitir excluir */"};
    Query t;
    t.setDatabaseName("Data_Base");
    db.setDatabaseName("Data_Base");
    t.setCachedUpdates(true);
    t.setUpdateObject(&criterio);
    t.setSqlText("select  rpad(' ',2) conector, \n"
                 "           rpad(' ',30) campo,\n"
                 "           rpad(' ',15) operador,\n"
                 "           rpad(' ',40) valor1,\n"
                 "           rpad(' ',40) valor2\n"
                 "    from dual\n"
                 "where 1 = 0");
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.fieldNames(), (QStringList{"conector", "campo", "operador", "valor1", "valor2"}));
    const char* rowsToAdd[][3] = {{"", "NOME", "CONTENDO"}, {"E", "QTDE", "MAIOR"}, {"OU", "ID", "IGUAL"}};
    for (const auto& r : rowsToAdd) {
        t.append();
        t.fieldByName("conector").setAsString(r[0]);
        t.fieldByName("campo").setAsString(r[1]);
        t.fieldByName("operador").setAsString(r[2]);
        t.post();
    }
    t.first();
    t.next();
    t.edit();
    t.fieldByName("valor1").setAsString("10");
    t.post();
    t.last();
    t.deleteRecord();
    t.applyUpdates();
    t.commitUpdates();
    EXPECT_FALSE(t.updatesPending());
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.fieldByName("campo").asString(), "NOME");
    EXPECT_TRUE(t.fieldByName("conector").isNull());
    t.next();
    EXPECT_EQ(t.fieldByName("valor1").asString(), "10");

    // Copying rows into a second table as the criteria filter does.
    Query copy;
    copy.setDatabaseName("data_base");
    copy.setCachedUpdates(true);
    copy.setUpdateObject(&criterio);
    copy.setSqlText(t.sqlText());
    copy.open();
    for (t.first(); !t.eof(); t.next()) {
        copy.append();
        for (int i = 0; i < t.fieldCount(); ++i)
            copy.field(i).setValue(t.field(i).value());
        copy.post();
    }
    EXPECT_EQ(copy.recordCount(), 2);
    copy.last();
    EXPECT_EQ(copy.fieldByName("VALOR1").asString(), "10");
}

// Without cached updates, post and delete run the update object's statements at once; a
// refused post leaves the record in edit for the user to correct.
TEST_F(CachedUpdatesTest, withoutCacheEachPostAndDeleteWritesAtOnce)
{
    q.close();
    q.setCachedUpdates(false);
    q.open();
    q.setRecNo(2);
    q.edit();
    q.fieldByName("qtde").setAsFloat(33.25);
    q.post();
    EXPECT_EQ(rows(), "1:Parafuso:10.00 2:Arruela:20.00 3:Porca:33.25");
    EXPECT_FALSE(q.updatesPending());

    q.append();
    q.fieldByName("id").setAsInteger(1);
    q.fieldByName("nome").setAsString("Repetido");
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), Query::State::Insert);
    q.fieldByName("id").setAsInteger(7);
    q.post();
    q.first();
    q.deleteRecord();
    EXPECT_EQ(rows(), "2:Arruela:20.00 3:Porca:33.25 7:Repetido:-");
    EXPECT_EQ(cached(q), "2:Arruela:20.00 3:Porca:33.25 7:Repetido:-");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    g_handle = norva::test::openRawConnection();
    exec("create table cu_item (id integer primary key, nome varchar(40) not null, qtde numeric(15,2))");
    const int rc = RUN_ALL_TESTS();
    PQfinish(g_handle);
    return rc;
}
