// The dataset: reading results into typed fields, navigation and bookmarks, locate and
// lookup, parameters, events, editing states, display formats and the freeze of views.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>

using norva::db::Connection;
using norva::db::DataType;
using norva::db::DbError;
using norva::db::Field;
using norva::db::Query;
using norva::db::UpdateSql;

namespace {

// The one libpq connection of the process, opened in main and finished there after all tests. The
// helpers below run their statements on it and each test's Connection adopts it, so session
// settings such as the time zone persist across tests unless they are reset.
PGconn* g_handle = nullptr;

// Runs a statement that must succeed on the shared handle. On failure the ASSERT inside a void
// helper returns only from this helper, so the calling test records the failure and carries on.
void exec(const char* sql)
{
    PGresult* r = PQexec(g_handle, sql);
    const auto st = PQresultStatus(r);
    // The message belongs to the result, so it is copied into a std::string before PQclear frees
    // it.
    const std::string err = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << err;
}

QString scalar(const char* sql)
{
    PGresult* r = PQexec(g_handle, sql);
    QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)
        ? QString::fromUtf8(PQgetvalue(r, 0, 0))
        : QStringLiteral("<none>");
    PQclear(r);
    return v;
}

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from these five rows, so one test's edits and deletes never reach the
        // next. Row 2 holds a lower-case 'arruela' and row 4 'Arruela lisa', so locate can tell
        // case-sensitive, case-insensitive and partial matches apart.
        exec("delete from qt_item");
        exec("insert into qt_item values"
             " (1, 'Parafuso', 1234.5, '2024-03-05 14:30:00', null),"
             " (2, 'arruela', null, null, 'urgente'),"
             " (3, 'Porca', 10, '2024-01-31 00:00:00', null),"
             " (4, 'Arruela lisa', 0.25, '2024-02-29 23:59:59', 'lote 7'),"
             " (5, 'Rebite', -3, null, null)");
        // db runs on the shared handle and TearDown releases it again, since main finishes the
        // handle only once, after every test.
        db.adopt(g_handle);
        db.setDatabaseName("Data_Base");
        // q gets no connection of its own, only a database name that differs from db's in case.
        // The tests still open q, so q reaches db through that name with case ignored.
        q.setDatabaseName("data_base");
        // Ordered by id, so record numbers 0 to 4 are ids 1 to 5 in every test below.
        q.setSqlText("select id, nome, qtde, dt, obs from qt_item order by id");
    }
    void TearDown() override
    {
        // The dataset is closed before its connection lets go of the handle.
        q.close();
        db.release();
    }

    Connection db;
    Query q;
    QStringList log; // what the handlers saw (outlives the test body: TearDown closes q)
};

// Each server type arrives as the field type the screens expect, with its value intact.
TEST_F(QueryTest, fieldsTakeTheirTypeFromTheServerTypes)
{
    // Fixes the session zone so the timestamptz case converts at a known offset. The checks use
    // EXPECT, never ASSERT, so the reset at the end always runs.
    exec("set timezone = 'America/Sao_Paulo'");
    struct Case {
        const char* expr;
        DataType type;
        QVariant value;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it proves int8 stays an
    // integer. char(4) keeps its padding, 'infinity' has no QDate and reads as an invalid
    // QVariant, 44 BC is year -44 because QDate has no year 0, and an interval arrives as the
    // server's text.
    const Case cases[] = {
        {"7::int2", DataType::Integer, qlonglong(7)},
        {"-70000::int4", DataType::Integer, qlonglong(-70000)},
        {"9007199254740993::int8", DataType::Integer, qlonglong(9007199254740993LL)},
        {"1234.5678::numeric(15,4)", DataType::Number, 1234.5678},
        {"'NaN'::numeric", DataType::Number, std::nan("")},
        {"-2.5e-10::float8", DataType::Number, -2.5e-10},
        {"'texto'::text", DataType::Text, QString("texto")},
        {"'ção'::varchar(10)", DataType::Text, QString("ção")},
        {"'ab'::char(4)", DataType::Text, QString("ab  ")},
        {"'oráculo'::oracle.varchar2(20)", DataType::Text, QString("oráculo")},
        // In the suite's database a bare "date" is orafce's Oracle date, which has a time of day.
        {"date '2024-02-29'", DataType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"'2024-02-29'::pg_catalog.date", DataType::Date, QDate(2024, 2, 29)},
        {"'0044-03-15 BC'::pg_catalog.date", DataType::Date, QDate(-44, 3, 15)},
        {"'infinity'::pg_catalog.date", DataType::Date, QVariant()},
        {"timestamp '2024-02-29 23:59:58.125'", DataType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125))},
        {"'2024-02-29 12:00:00'::oracle.date", DataType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(12, 0))},
        {"timestamptz '2024-01-15 10:00:00+00'", DataType::DateTime,
         QDateTime(QDate(2024, 1, 15), QTime(10, 0), Qt::UTC).toLocalTime()},
        {"true", DataType::Boolean, true},
        {"'\\x00ff41'::bytea", DataType::Binary, QByteArray("\x00\xff" "A", 3)},
        {"interval '1 day'", DataType::Text, QString("1 day")},
    };
    // A fresh Query per case, so no field definition of one case carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        Query t;
        t.setConnection(&db);
        t.setSqlText(QStringLiteral("select %1 as valor").arg(QString::fromUtf8(c.expr)));
        t.open();
        // The column is aliased in lower case and asked for in upper case: field lookup ignores
        // case.
        const Field& f = t.fieldByName("VALOR");
        EXPECT_EQ(f.dataType(), c.type);
        const QVariant v = f.value();
        // NaN never compares equal to itself, so a NaN case is checked with isnan.
        if (c.value.metaType().id() == QMetaType::Double && std::isnan(c.value.toDouble()))
            EXPECT_TRUE(std::isnan(v.toDouble()));
        else
            EXPECT_EQ(v, c.value) << v.toString().toStdString();
    }
    Query sized;
    sized.setConnection(&db);
    sized.setSqlText("select nome, obs, upper(nome) u from qt_item");
    sized.open();
    // nome keeps its declared varchar(40) length. upper(nome) is computed, the server reports no
    // length for it, and its size is 0.
    EXPECT_EQ(sized.fieldByName("nome").size(), 40);
    EXPECT_EQ(sized.fieldByName("u").size(), 0);
    exec("reset timezone");
}

// A larger result read back through the column storage agrees with the server's own sums.
TEST_F(QueryTest, manyRowsReadBackAsTheServerHasThem)
{
    Query t;
    t.setConnection(&db);
    // valor is null for every third g and texto for every fourth. quando advances 61 minutes 1.5
    // seconds per row, so fractional seconds run through the whole column.
    t.setSqlText("select g id, case when g % 3 = 0 then null else g * 1.25 end valor,"
                 " case when g % 4 = 0 then null else 'linha ' || g || ' ção' end texto,"
                 " timestamp '2024-01-01 00:00:00' + g * interval '61 minutes 1.5 seconds' quando"
                 " from generate_series(1, 20000) g");
    t.open();
    ASSERT_EQ(t.recordCount(), 20000);
    qlonglong ids = 0, textChars = 0, nulls = 0;
    double valores = 0;
    qint64 secs = 0;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int r = 0; r < t.recordCount(); ++r) {
        ids += t.valueAt(r, 0).toLongLong();
        const QVariant v = t.valueAt(r, 1);
        // The void casts give both branches the same type, so the conditional can pick either the
        // running sum or the null count.
        v.isValid() ? void(valores += v.toDouble()) : void(++nulls);
        const QVariant s = t.valueAt(r, 2);
        s.isValid() ? void(textChars += s.toString().size()) : void(++nulls);
        // Counts whole seconds, truncated, while the server side uses floor. For g = 1 the offset
        // is 3661.5 s, counted as 3661 on both sides.
        secs += start.msecsTo(t.valueAt(r, 3).toDateTime()) / 1000;
    }
    EXPECT_EQ(QString::number(ids), scalar("select sum(g) from generate_series(1, 20000) g"));
    // Two decimals match the text of the server's numeric sum, whose terms g * 1.25 have scale 2.
    EXPECT_EQ(QString::number(valores, 'f', 2),
              scalar("select sum(g * 1.25) from generate_series(1, 20000) g where g % 3 <> 0"));
    EXPECT_EQ(QString::number(textChars),
              scalar("select sum(char_length('linha ' || g || ' ção')) from generate_series(1, 20000) g where g % 4 <> 0"));
    // Up to 20000 there are 6666 multiples of 3 (null valor) and 5000 multiples of 4 (null texto).
    EXPECT_EQ(nulls, 6666 + 5000);
    EXPECT_EQ(QString::number(secs),
              scalar("select sum(floor(extract(epoch from g * interval '61 minutes 1.5 seconds')))::bigint"
                     " from generate_series(1, 20000) g"));
}

// Results wider than the server's column limit come as several statements over the same rows:
// their new columns are appended (texts and numbers alike, edits included), names already read
// are not repeated, and statements that disagree on the rows are refused.
TEST_F(QueryTest, joinedStatementsAppendTheirColumnsToTheSameRows)
{
    q.setSqlText("select id, nome from qt_item where qtde is not null or :todos = 1 order by id");
    q.setJoinedSql({{QStringLiteral("select id, nome, qtde * 2 dobro from qt_item where qtde is not null or :todos = 1 order by id")},
                    {QStringLiteral("select id, obs, upper(nome) maiusculo from qt_item where qtde is not null or :todos = 1"
                                    " order by id")}});
    q.paramByName("todos").setAsInteger(1);
    q.open();
    // id and nome come from the main statement; the joined statements add only dobro, obs and
    // maiusculo.
    EXPECT_EQ(q.fieldNames(), (QStringList{"id", "nome", "dobro", "obs", "maiusculo"}));
    ASSERT_EQ(q.recordCount(), 5);
    q.setRecNo(3);
    EXPECT_EQ(q.fieldByName("nome").asString(), "Arruela lisa");
    // Record 3 is id 4 with qtde 0.25, so dobro is 0.5.
    EXPECT_DOUBLE_EQ(q.fieldByName("dobro").asFloat(), 0.5);
    EXPECT_EQ(q.fieldByName("obs").asString(), "lote 7");
    EXPECT_EQ(q.fieldByName("maiusculo").asString(), "ARRUELA LISA");
    // With cached updates the edit of a joined column stays inside the dataset, and cancelUpdates
    // drops it, so qt_item is never written.
    q.setCachedUpdates(true);
    q.edit();
    q.fieldByName("obs").setAsString("lote 8");
    q.post();
    EXPECT_EQ(q.fieldByName("obs").asString(), "lote 8");
    EXPECT_EQ(q.fieldByName("obs").oldValue().toString(), "lote 7");
    q.cancelUpdates();

    // Rows that differ between the statements (another order here) are never matched up.
    q.close();
    // In descending id order the rows no longer line up with the main statement's, so open throws
    // and the dataset stays closed.
    q.setJoinedSql({{QStringLiteral("select id, qtde from qt_item order by id desc")}});
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.active());
}

TEST_F(QueryTest, navigationMovesOverVisibleRecordsWithEofAndBof)
{
    q.open();
    EXPECT_EQ(q.recordCount(), 5);
    // Right after opening, the first record is current and bof is already true.
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    int seen = 0;
    // eof turns true only when next is called on the last record. recNo stays at 4 and never goes
    // past the end.
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(q.recNo(), 4);
    // moveBy returns the distance actually moved: from record 4 by -10 it stops at 0, so it
    // returns -4.
    EXPECT_EQ(q.moveBy(-10), -4);
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.moveBy(2), 2);
    // Moving 2 from record 0 lands on record 2, which is id 3.
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 3);
    // Unlike next, last sets eof at once. prior then lands on record 3, which is id 4.
    q.last();
    EXPECT_TRUE(q.eof());
    q.prior();
    EXPECT_EQ(q.fieldByName("id").asInteger(), 4);
    // Valid record numbers run from 0 to recordCount() - 1, so 5 is refused.
    EXPECT_THROW(q.setRecNo(5), DbError);

    Query empty;
    empty.setConnection(&db);
    empty.setSqlText("select id from qt_item where 1 = 0");
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof() && empty.bof());
    // An empty result has no current record, so recNo is -1. Its fields still exist and read as
    // null, while an unknown name throws.
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_TRUE(empty.fieldByName("id").isNull());
    empty.next();
    EXPECT_TRUE(empty.eof());
    EXPECT_THROW(empty.fieldByName("nao_existe"), DbError);
}

TEST_F(QueryTest, bookmarksFollowTheirRecordWhileRecordsComeAndGo)
{
    // Cached updates, with an update object that holds no statements, keep the insert and the
    // delete inside the dataset, where cancelUpdates can undo them.
    q.setCachedUpdates(true);
    UpdateSql upd;
    q.setUpdateObject(&upd);
    q.open();
    q.setRecNo(3);
    const Query::Bookmark porcaLisa = q.bookmark();
    q.setRecNo(1);
    const Query::Bookmark arruela = q.bookmark();
    q.first();
    // Inserting at record 0 pushes every record down one, so the bookmark taken at record 3 must
    // now lead to record 4.
    q.insert();
    q.fieldByName("id").setAsInteger(9);
    q.post();
    q.gotoBookmark(porcaLisa);
    EXPECT_EQ(q.fieldByName("nome").asString(), "Arruela lisa");
    EXPECT_EQ(q.recNo(), 4);
    q.gotoBookmark(arruela);
    q.deleteRecord();
    // A bookmark of a deleted record is invalid and cannot be followed. cancelUpdates brings the
    // record back, and the same bookmark is valid again.
    EXPECT_FALSE(q.bookmarkValid(arruela));
    EXPECT_TRUE(q.bookmarkValid(porcaLisa));
    EXPECT_THROW(q.gotoBookmark(arruela), DbError);
    q.cancelUpdates();
    EXPECT_TRUE(q.bookmarkValid(arruela));
}

TEST_F(QueryTest, locateFindsByOneOrSeveralFieldsAndLookupDoesNotMove)
{
    q.open();
    struct Case {
        const char* fields;
        QVariantList values;
        int options;
        int expectedId; // 0: not found
    };
    // Values compare exactly and case-sensitively by default, while field names ignore case.
    // PartialKey 'Arruela' finds id 4, not id 2 'arruela', until CaseInsensitive lets id 2 come
    // first. Text '4' finds integer id 4, 'x' finds no number without throwing, null matches id
    // 2's null qtde, an empty text matches id 1's null obs, and a QDate matches a midnight
    // timestamp.
    const Case cases[] = {
        {"nome", {"Porca"}, 0, 3},
        {"NOME", {"porca"}, 0, 0},
        {"nome", {"porca"}, Query::CaseInsensitive, 3},
        {"nome", {"Arruela"}, Query::PartialKey, 4},
        {"nome", {"arruela"}, Query::PartialKey | Query::CaseInsensitive, 2},
        {"id", {"4"}, 0, 4},
        {"qtde", {0.25}, 0, 4},
        {"qtde", {"x"}, 0, 0},
        {"qtde", {QVariant()}, 0, 2},
        {"obs", {""}, 0, 1},
        {"dt", {QDateTime(QDate(2024, 1, 31), QTime(0, 0))}, 0, 3},
        {"dt", {QDate(2024, 1, 31)}, 0, 3},
        {"nome;obs", {"Arruela lisa", "lote 7"}, 0, 4},
        {"nome;obs", {"Arruela lisa", "lote 8"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Each case starts on record 4 (id 5), which no case expects, so a failed locate shows as
        // staying on id 5.
        q.setRecNo(4);
        EXPECT_EQ(q.locate(c.fields, c.values, c.options), c.expectedId != 0);
        EXPECT_EQ(q.fieldByName("id").asInteger(), c.expectedId ? c.expectedId : 5) << "not found: stays";
    }
    // The value list must hold one value per field named.
    EXPECT_THROW(q.locate("nome;obs", QVariantList{"x"}), DbError);
    EXPECT_THROW(q.locate("nao_existe", QVariant(1)), DbError);

    q.first();
    // lookup returns the result field of the first match without moving. Several result fields
    // come back as a list in the order named.
    EXPECT_EQ(q.lookup("id", {4}, "nome").toString(), "Arruela lisa");
    EXPECT_FALSE(q.lookup("id", {40}, "nome").isValid());
    EXPECT_EQ(q.lookup("id", {1}, "nome;qtde").toList(), (QVariantList{"Parafuso", 1234.5}));
    EXPECT_EQ(q.recNo(), 0);
}

TEST_F(QueryTest, parametersAreRescannedWithTheTextAndMustHaveValues)
{
    // Parameters are taken only from the text outside the comment block, so just Minimo and nome
    // are found. The block's text, with its ::escondido, yields none.
    q.setSqlText("select id from qt_item where id >= :Minimo and nome <> :nome /*SECAO(R)"
                 " and obs = ::escondido SECAO(R)*/ order by id");
    EXPECT_EQ(q.params().count(), 2);
    EXPECT_THROW(q.paramByName("escondido"), DbError);
    q.paramByName("minimo").setAsInteger(2);
    // The lambda turns the expected DbError into a value so its message can be checked; "no error"
    // marks an open that unexpectedly succeeded.
    const DbError e = [&] {
        try {
            q.open();
        } catch (const DbError& err) {
            return err;
        }
        return DbError("no error");
    }();
    // The refusal names the parameter that has no value.
    EXPECT_TRUE(e.message().contains("nome")) << e.message().toStdString();
    EXPECT_FALSE(q.active());

    // Replacing the text rescans the parameters. MINIMO matches the earlier Minimo with case
    // ignored and keeps its value, while outro starts unbound.
    q.setSqlText("select id from qt_item where id >= :MINIMO and nome <> :outro order by id");
    EXPECT_EQ(q.paramByName("minimo").value().toLongLong(), 2) << "values of names that stay are kept";
    EXPECT_FALSE(q.paramByName("outro").isBound());
    q.paramByName("outro").setAsString("Porca");
    q.open();
    // id >= 2 and nome <> 'Porca' leave ids 2, 4 and 5.
    EXPECT_EQ(q.recordCount(), 3);
    // addSql appends to the text, which closes the dataset; limit 1 then leaves a single record.
    q.addSql("limit 1");
    EXPECT_FALSE(q.active()) << "changing the text closes the dataset";
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

// One parameter in a DECODE result and in a product: its type comes with the number, not from
// its first place in the text. The unit conversion of a purchase quantity, for a material with
// a conversion factor and for one without.
TEST_F(QueryTest, numbersAreBoundTypedSoOneParameterServesEveryPlace)
{
    const QString material = scalar("select codigo_material from norva_mat.conversao_unidade"
                                    " where fator_conversao <> 1 order by 1 limit 1");
    const QString unidade = scalar(qPrintable(
        "select unidade_medida_conversao from norva_mat.conversao_unidade where codigo_material = "
        + material + " and fator_conversao <> 1 order by 1 limit 1"));
    ASSERT_NE(unidade, "<none>") << "the demo data holds a unit conversion";
    // :quantidade appears both as a DECODE result and as a factor of a product. :codigo_material
    // is bound as a float.
    q.setSqlText("SELECT /*PRG#8006*/ ROUND( DECODE( NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,"
                 ":unidade_medida),1,:quantidade,(:quantidade * NORVA_MAT.F_Fator_Conversao_Compra("
                 ":codigo_material,:unidade_medida)) ) ,2) quantidade_convertida from dual");
    for (const double quantidade : {3.0, 2.5, 100000.0}) {
        SCOPED_TRACE(quantidade);
        for (const bool converte : {true, false}) {
            q.close();
            q.paramByName("codigo_material").setAsFloat(material.toDouble());
            q.paramByName("unidade_medida").setAsString(converte ? unidade : QStringLiteral("XX"));
            q.paramByName("quantidade").setAsFloat(quantidade);
            q.open();
            // The expected value calls the same function directly, with literal arguments and the
            // quantity printed with two decimals (2.5 becomes 2.50). 'XX' is the unit of the case
            // without conversion.
            const QString expected = scalar(qPrintable(QStringLiteral(
                "select round(%1::numeric * norva_mat.f_fator_conversao_compra(%2, '%3'), 2)")
                .arg(quantidade, 0, 'f', 2).arg(material, converte ? unidade : QStringLiteral("XX"))));
            EXPECT_DOUBLE_EQ(q.fieldByName("quantidade_convertida").asFloat(), expected.toDouble());
        }
    }
    // Typed numbers still meet integer keys, numeric columns and integer arguments.
    q.close();
    // A float 1 is bound to the integer key and to substr's start, and 1234.25 meets the numeric
    // qtde. Only id 1 qualifies: its qtde is 1234.5 and substr gives 'Par', not 'Zzz'.
    q.setSqlText("select nome from qt_item where id = :id and qtde > :minimo and substr(nome, :de, :ate) <> :x");
    q.paramByName("id").setAsFloat(1);
    q.paramByName("minimo").setAsFloat(1234.25);
    q.paramByName("de").setAsFloat(1);
    q.paramByName("ate").setAsInteger(3);
    q.paramByName("x").setAsString("Zzz");
    q.open();
    EXPECT_EQ(q.fieldByName("nome").asString(), "Parafuso");
}

// Concatenation with a null side keeps the other side, as the suite's database does; q-quoted
// text reaches the server as written, its colon no parameter.
TEST_F(QueryTest, concatenationAndQuotedTextFollowTheSuitesDialect)
{
    // Row 1's obs is null. 'a' || null || '' keeps 'a', obs || obs has both sides null and stays
    // null, and the q-quoted literal keeps its colon, so p is the only parameter.
    q.setSqlText("select 'a' || obs || :p texto, obs || obs vazio, q'[it's :x]' citado"
                 " from qt_item where id = 1");
    q.paramByName("p").setAsString("");
    q.open();
    EXPECT_EQ(q.fieldByName("texto").asString(), "a");
    EXPECT_TRUE(q.fieldByName("vazio").isNull());
    EXPECT_EQ(q.fieldByName("citado").asString(), "it's :x");
    EXPECT_EQ(q.params().count(), 1);
}

TEST_F(QueryTest, moreParametersThanTheServerAcceptsAreRefusedBeforeSending)
{
    QStringList values;
    // 70000 is more parameters than the 65535 a PostgreSQL bind message can count.
    for (int i = 0; i < 70000; ++i)
        values << QStringLiteral(":p%1").arg(i);
    q.setSqlText("select id from qt_item where id in (" + values.join(u',') + ")");
    ASSERT_EQ(q.params().count(), 70000);
    for (int i = 0; i < 70000; ++i)
        q.params().at(i).setAsInteger(i);
    try {
        q.open();
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), "54000") << e.message().toStdString();
    }
    // The refusal left the shared session outside any transaction block, so the tests that follow
    // on the handle are unaffected.
    EXPECT_EQ(PQtransactionStatus(g_handle), PQTRANS_IDLE);
}

TEST_F(QueryTest, execSqlReportsRowsAffectedAndOpenNeedsRecords)
{
    // id > 3 matches ids 4 and 5, hence two rows affected.
    q.setSqlText("update qt_item set obs = :obs where id > :id");
    q.paramByName("obs").setAsString("revisado");
    q.paramByName("id").setAsInteger(3);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 2);
    // An update returns no records, so open refuses it and the dataset stays closed.
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.active());
}

// libpq ends a text value at its first NUL: such a value is refused with a message and nothing
// is written, rather than stored cut short.
TEST_F(QueryTest, textWithANulCharacterIsRefusedNotCut)
{
    q.setSqlText("update qt_item set obs = :obs where id = 1");
    q.paramByName("obs").setAsString(QStringLiteral("antes") + QChar(0) + QStringLiteral("depois"));
    try {
        q.execSql();
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), "22021");
        EXPECT_TRUE(e.message().contains("caractere nulo")) << e.message().toStdString();
    }
    // Row 1's obs starts null, so reading "nulo" shows that nothing was written.
    EXPECT_EQ(scalar("select coalesce(obs, 'nulo') from qt_item where id = 1"), "nulo");
}

// Handlers run in the order screens rely on; a Before handler that throws aborts the
// operation and leaves the dataset as it was.
TEST_F(QueryTest, eventsRunInOrderAndBeforeHandlersCanAbort)
{
    // Builds a handler that appends the given name to log. name is a string literal, so the
    // captured pointer stays valid.
    const auto record = [this](const char* name) { return [this, name](Query&) { log << name; }; };
    q.beforeOpen = [&](Query&) { log << "beforeOpen"; };
    q.afterOpen = record("afterOpen");
    q.beforeScroll = record("beforeScroll");
    q.afterScroll = record("afterScroll");
    q.beforeInsert = record("beforeInsert");
    q.onNewRecord = [&](Query& ds) {
        log << "onNewRecord";
        ds.fieldByName("nome").setAsString("novo");
    };
    q.afterInsert = record("afterInsert");
    q.beforePost = record("beforePost");
    q.afterPost = record("afterPost");
    q.beforeCancel = record("beforeCancel");
    q.afterCancel = record("afterCancel");
    q.beforeDelete = record("beforeDelete");
    q.afterDelete = record("afterDelete");
    q.beforeClose = record("beforeClose");
    q.afterClose = record("afterClose");
    UpdateSql upd;
    q.setUpdateObject(&upd);
    q.setCachedUpdates(true);

    q.open();
    q.next();
    q.insert();
    EXPECT_EQ(q.fieldByName("nome").asString(), "novo");
    EXPECT_FALSE(q.fieldByName("nome").modified()) << "defaults of a new record are not changes";
    q.cancel();
    q.deleteRecord();
    q.close();
    // open raises afterScroll without beforeScroll, and next raises both. insert scrolls to the
    // new record between beforeInsert and onNewRecord. cancel raises no scroll, delete scrolls
    // between beforeDelete and afterDelete, and close raises only its own pair.
    EXPECT_EQ(log, (QStringList{"beforeOpen", "afterOpen", "afterScroll", "beforeScroll", "afterScroll",
                                "beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll",
                                "beforeCancel", "afterCancel", "beforeDelete", "beforeScroll", "afterDelete",
                                "afterScroll", "beforeClose", "afterClose"}));

    q.open();
    q.setRecNo(2);
    q.edit();
    q.fieldByName("nome").setAsString("recusado");
    // A throwing beforePost leaves the record in Edit with its value kept, so the screen can
    // correct it.
    q.beforePost = [](Query&) { throw DbError("informe a quantidade"); };
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), Query::State::Edit);
    EXPECT_EQ(q.fieldByName("nome").asString(), "recusado");
    q.cancel();
    // A throwing beforeScroll keeps the current record.
    q.beforeScroll = [](Query&) { throw DbError("fique aqui"); };
    EXPECT_THROW(q.next(), DbError);
    EXPECT_EQ(q.recNo(), 2);
    q.beforeScroll = nullptr;
    q.beforeDelete = [](Query&) { throw DbError("nao pode"); };
    EXPECT_THROW(q.deleteRecord(), DbError);
    EXPECT_EQ(q.recordCount(), 5);
    // A throwing onNewRecord adds no record and returns to Browse on the record that was current.
    q.onNewRecord = [](Query&) { throw DbError("sem novo"); };
    EXPECT_THROW(q.insert(), DbError);
    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.recNo(), 2);
    // beforeOpen runs after setSqlText has rescanned the parameters, so id exists when it is
    // bound; id 3 is Porca.
    q.beforeOpen = [](Query& ds) { ds.paramByName("id").setAsInteger(3); }; // screens bind here
    q.setSqlText("select nome from qt_item where id = :id");
    q.open();
    EXPECT_EQ(q.fieldByName("nome").asString(), "Porca");
}

// What the screens' "record modified" check reads: in insert state every field starts null and
// unmodified; in edit state old and new values differ once a field is set.
TEST_F(QueryTest, editingStatesExposeOldAndNewValues)
{
    UpdateSql upd;
    q.setUpdateObject(&upd);
    q.setCachedUpdates(true);
    // The null bytea column adds a blob field to the usual five.
    q.setSqlText("select id, nome, qtde, dt, obs, null::bytea foto from qt_item order by id");
    q.open();
    EXPECT_THROW(q.fieldByName("nome").setAsString("x"), DbError) << "not in edit or insert mode";

    // append places the record after the last one: at 5, since the five rows read are 0 to 4.
    q.append();
    EXPECT_EQ(q.recNo(), 5);
    for (int i = 0; i < q.fieldCount(); ++i) {
        EXPECT_TRUE(q.field(i).isNull());
        EXPECT_FALSE(q.field(i).modified());
    }
    // The decimal comma comes from the default locale set in main.
    q.fieldByName("qtde").setAsString("12,5");
    EXPECT_EQ(q.fieldByName("qtde").asFloat(), 12.5) << "typed numbers may use a decimal comma";
    EXPECT_TRUE(q.fieldByName("qtde").modified());
    // 'doze' is not an integer, so the integer field refuses it.
    EXPECT_THROW(q.fieldByName("id").setAsString("doze"), DbError);
    EXPECT_TRUE(q.fieldByName("id").isNull()) << "a refused value leaves the field as it was";
    q.cancel();
    EXPECT_EQ(q.recordCount(), 5);

    q.setRecNo(0);
    q.edit();
    Field& nome = q.fieldByName("nome");
    Field& foto = q.fieldByName("foto");
    // Until a field is set in Edit, its old and new values agree.
    EXPECT_EQ(nome.oldValue(), nome.value());
    nome.setAsString("Parafuso sextavado");
    EXPECT_EQ(nome.oldValue().toString(), "Parafuso");
    EXPECT_EQ(nome.newValue().toString(), "Parafuso sextavado");
    EXPECT_FALSE(foto.modified());
    foto.setValue(QByteArray("\x89PNG", 4));
    EXPECT_TRUE(foto.modified());
    EXPECT_TRUE(foto.isBlob());
    // Dates are read day first.
    q.fieldByName("dt").setAsString("31/12/2024 08:15");
    EXPECT_EQ(q.fieldByName("dt").asDateTime(), QDateTime(QDate(2024, 12, 31), QTime(8, 15)));
    q.fieldByName("obs").setAsString("");
    EXPECT_TRUE(q.fieldByName("obs").isNull()) << "an empty text is null";
    // A read-only field refuses values even in Edit.
    nome.setReadOnly(true);
    EXPECT_THROW(nome.setAsString("outro"), DbError);
    q.post();
    // The post clears the fields' modified flags. The record is still marked Modified while its
    // change waits in the cache.
    EXPECT_EQ(q.updateStatus(), Query::UpdateKind::Modified);
    EXPECT_EQ(nome.oldValue().toString(), "Parafuso") << "old values stay as read until applied";
    EXPECT_FALSE(foto.modified());

    q.setRecNo(1);
    q.edit();
    q.post(); // nothing set: the record is not marked
    EXPECT_EQ(q.updateStatus(), Query::UpdateKind::Unmodified);
    q.edit();
    q.fieldByName("obs").setAsString("mudou");
    q.next(); // leaving a changed record posts it
    EXPECT_EQ(q.state(), Query::State::Browse);
    q.prior();
    EXPECT_EQ(q.updateStatus(), Query::UpdateKind::Modified);
}

TEST_F(QueryTest, displayTextFollowsTheFieldsFormat)
{
    struct Case {
        const char* expr;
        const char* format;
        const char* text;
    };
    // Numbers use the default locale's comma and dot. A half rounds up (1.005 gives 1,01,
    // 999999.999 carries to 1.000.000,00), and a value rounded to zero loses its minus sign. '%'
    // is only appended, and ';' splits positive, negative and zero sections. An empty format keeps
    // every decimal, quoted text is copied between the digits, a midnight timestamp shows only its
    // date, and 'nn' means minutes.
    const Case cases[] = {
        {"1234567.891::numeric", ",0.00", "1.234.567,89"},
        {"-1234.5::numeric", ",0.00", "-1.234,50"},
        {"1.005::numeric", ",0.00", "1,01"},
        {"0.004::numeric", ",0.00", "0,00"},
        {"-0.004::numeric", ",0.00", "0,00"},
        {"12.3456789::numeric", ",0.00000", "12,34568"},
        {"12.5::numeric", ",0.00%", "12,50%"},
        {"0::numeric", "###,##0.00", "0,00"},
        {"999999.999::numeric", "###,##0.00", "1.000.000,00"},
        {"1234.5::numeric", "", "1.234,5"},
        {"-1234567.125::numeric", "", "-1.234.567,125"},
        {"999.5::numeric", "", "999,5"},
        {"-5::numeric", "0.00;(0.00)", "(5,00)"},
        {"0::numeric", "0.00;-0.00;zero", "zero"},
        {"42::int4", ",0.00", "42,00"},
        {"42::int4", "", "42"},
        {"12345678000195::int8", "00\".\"000\".\"000\"/\"0000\"-\"00", "12.345.678/0001-95"},
        {"'2024-03-05'::pg_catalog.date", "", "05/03/2024"},
        {"'2024-03-05'::pg_catalog.date", "dd/mm/yyyy", "05/03/2024"},
        {"timestamp '2024-03-05 14:07:09'", "", "05/03/2024 14:07:09"},
        {"timestamp '2024-03-05 00:00:00'", "", "05/03/2024"},
        {"timestamp '2024-03-05 14:07:09'", "dd/mm/yyyy hh:mm", "05/03/2024 14:07"},
        {"timestamp '2024-03-05 14:07:09'", "d/m/yy hh:nn:ss", "5/3/24 14:07:09"},
        {"null::numeric", ",0.00", ""},
        {"'abc'::text", ",0.00", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expr) + " as " + c.format);
        Query t;
        t.setConnection(&db);
        t.setSqlText(QStringLiteral("select %1 as v").arg(QString::fromUtf8(c.expr)));
        t.open();
        // The format is set after opening; both the field's text and the row-and-column accessor
        // must follow it.
        t.field(0).setDisplayFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(t.field(0).displayText(), QString::fromUtf8(c.text));
        EXPECT_EQ(t.displayTextAt(0, 0), QString::fromUtf8(c.text));
    }
}

TEST_F(QueryTest, fieldSettingsSurviveAReopen)
{
    q.open();
    // The raw pointer is kept across close and open. Closing leaves no fields, yet reopening
    // brings back the same Field object by name, with its format and label.
    Field* qtde = &q.fieldByName("qtde");
    qtde->setDisplayFormat(",0.00");
    qtde->setDisplayLabel("Quantidade");
    q.close();
    EXPECT_EQ(q.fieldCount(), 0);
    q.open();
    EXPECT_EQ(&q.fieldByName("QTDE"), qtde);
    EXPECT_EQ(qtde->displayFormat(), ",0.00");
    EXPECT_EQ(qtde->displayLabel(), "Quantidade");
}

TEST_F(QueryTest, formatsSetAfterOpeningReachTheControlsOnce)
{
    // Controls showing the current record were filled when the data arrived; formats set by
    // afterOpen (and later ones) must reach them, once per opening.
    q.afterOpen = [](Query& d) {
        d.fieldByName("qtde").setDisplayFormat(",0.00");
        d.fieldByName("obs").setDisplayFormat("");
        d.fieldByName("id").setDisplayFormat("0");
    };
    QSignalSpy current(&q, &Query::currentChanged);
    q.open();
    EXPECT_EQ(current.count(), 1);
    q.close();
    q.open(); // same formats: nothing to tell
    EXPECT_EQ(current.count(), 1);
    q.fieldByName("qtde").setDisplayFormat(",0.000");
    // A different format set after opening reaches the controls at once.
    EXPECT_EQ(current.count(), 2);
}

TEST_F(QueryTest, refreshKeepsTheCurrentRecordWhereItStillExists)
{
    q.open();
    q.setRecNo(3);
    // Id 0 sorts first, so Arruela lisa moves from record 3 to 4, and refresh must follow it by
    // record, not by number.
    exec("insert into qt_item (id, nome) values (0, 'Zero')");
    q.refresh();
    EXPECT_EQ(q.recordCount(), 6);
    EXPECT_EQ(q.fieldByName("nome").asString(), "Arruela lisa");
    // Once the current record is gone, refresh stays at the same number, 4, which is now id 5.
    exec("delete from qt_item where id = 4");
    q.refresh();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.recNo(), 4);

    UpdateSql upd;
    q.setUpdateObject(&upd);
    q.setCachedUpdates(true);
    q.edit();
    q.fieldByName("obs").setAsString("pendente");
    q.post();
    EXPECT_THROW(q.refresh(), DbError) << "pending changes are never thrown away by a refresh";
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(QueryTest, disabledControlsSilenceViewsUntilEnabledAgain)
{
    UpdateSql upd;
    q.setUpdateObject(&upd);
    q.setCachedUpdates(true);
    q.open();
    QSignalSpy resets(&q, &Query::dataReset);
    QSignalSpy rows(&q, &Query::rowChanged);
    QSignalSpy current(&q, &Query::currentChanged);
    // Disabling nests, so the second call needs its own enable. Only the last enable emits: a
    // single dataReset stands in for the row and current-record signals the loop would have
    // raised.
    q.disableControls();
    q.disableControls();
    EXPECT_TRUE(q.controlsDisabled());
    for (q.first(); !q.eof(); q.next()) {
        q.edit();
        q.fieldByName("obs").setAsString("visto");
        q.post();
    }
    q.enableControls();
    EXPECT_EQ(resets.count() + rows.count() + current.count(), 0);
    q.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count() + current.count(), 0);
    q.enableControls(); // one too many does no harm
    EXPECT_EQ(resets.count(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt signals and the QSignalSpy checks need an application object.
    QCoreApplication app(argc, argv);
    // The module's users are Brazilian: decimal comma, dot between thousands.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    // The table is created once per process; SetUp only empties and refills it.
    g_handle = norva::test::openRawConnection();
    exec("create table qt_item (id integer primary key, nome varchar(40) not null, qtde numeric(15,2),"
         " dt timestamp(0), obs varchar(40))");
    // The handle is finished only after every test has run.
    const int rc = RUN_ALL_TESTS();
    PQfinish(g_handle);
    return rc;
}
