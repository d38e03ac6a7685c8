// The shared routines of U_NORVA against a real suite database, as the suite user COMPRADOR on
// the module's "Data_Base" connection; fixtures are written by the administrator.
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "framework/CxGrid.h"
#include "framework/DBGrid.h"
#include "framework/Exceptions.h"
#include "framework/U_NORVA.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace norva;

namespace {

// Fixtures are written and rows counted through this separate connection. It therefore sees only
// what the suite user's session has committed.
PGconn* g_admin = nullptr; // administrator on the test database: fixtures and checks
PGconn* g_user = nullptr;  // the suite user's session, adopted as "Data_Base"
// Registered under "Data_Base". Tests rename it to "Sem_Conexao" so that no connection answers to
// that alias.
db::Connection* g_db = nullptr;

// Runs sql on the administrator connection and returns the first column of the first row as text,
// or an empty string when there is no row or the value is null. A failing status records a test
// failure but does not stop the test. With several statements PQexec returns the last result.
QString admin(const QString& sql)
{
    PGresult* r = PQexec(g_admin, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString value;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    const QString err = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(err);
    return value;
}

int logRows(const QString& form)
{
    // Counts through the administrator session, so rows written in an uncommitted or rolled-back
    // transaction of the suite user are not counted.
    return admin("select count(*) from norva.log_norva where form = '" + form + "'").toInt();
}

// Runs on "Data_Base", the suite user's own session, so it also sees rows that session has not yet
// committed.
int inListRows(int list)
{
    db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"select count(*) n from norva.clausula_in where chave = :c"});
    q.paramByName("c").setAsInteger(list);
    q.open();
    return int(q.field(0).asInteger());
}

// Leaves at most one configuration row. An empty value leaves the table empty, which is the "no
// configuration" case. The value is inserted as SQL text, unquoted.
void setAuditConfig(const QString& value)
{
    admin("delete from norva.config_norva");
    if (!value.isEmpty())
        admin("insert into norva.config_norva (ativa_log_auditoria) values (" + value + ")");
}

// --- CompanyName, CompanyLogo, CurrentUser, CurrentCompany, ConfigValue, EntityActive --------

TEST(CompanyName, allCompaniesNeedNoDatabase)
{
    // With no connection under the alias, any statement would fail.
    g_db->setDatabaseName("Sem_Conexao");
    // Both are computed while the alias points nowhere, so a result can only come without a query.
    // The alias is restored before the checks so later tests still find the connection.
    const QString zero = fw::CompanyName(0);
    const QString negative = fw::CompanyName(-1);
    g_db->setDatabaseName("Data_Base");
    EXPECT_EQ(zero, "<Todas>");
    EXPECT_EQ(negative, "<Todas>");
}

TEST(CompanyName, upperCaseNameOrEmptyForUnknown)
{
    // The fixture stores "Empresa de Teste Água Ltda". The result is upper-cased, including the
    // accented letter.
    EXPECT_EQ(fw::CompanyName(9001), "EMPRESA DE TESTE ÁGUA LTDA");
    EXPECT_EQ(fw::CompanyName(424242), "");
}

TEST(Session, userCompanyConfigurationAndEntities)
{
    EXPECT_EQ(fw::CurrentUser(), "COMPRADOR");
    // Selects the company through the package call. CurrentCompany must then return it as an int,
    // not as a numeric or string.
    g_db->execute("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:e); END;", {{"e", 9001}});
    const QVariant company = fw::CurrentCompany();
    EXPECT_EQ(company.typeId(), QMetaType::Int);
    EXPECT_EQ(company.toInt(), 9001);

    EXPECT_EQ(fw::ConfigValue("codigo_pais_empresa").toInt(), 1058);

    // The ids are read through the administrator connection. Per the fixtures in main, entity
    // 990001 has ativa 1 and 990002 has ativa 0. An id that matches no entity, such as -7, gives
    // 0.
    const double active = admin("select id_entidade from norva_ven.entidade where codigo_entidade = 990001").toDouble();
    const double inactive = admin("select id_entidade from norva_ven.entidade where codigo_entidade = 990002").toDouble();
    EXPECT_EQ(fw::EntityActive(active), 1);
    EXPECT_EQ(fw::EntityActive(inactive), 0);
    EXPECT_EQ(fw::EntityActive(-7), 0);

    auto q = fw::OpenQuery("select 41 + 1 as resposta from dual");
    ASSERT_TRUE(q->active());
    // The alias is lower-case in the statement, but the field is found by its upper-case name.
    EXPECT_EQ(q->fieldByName("RESPOSTA").asInteger(), 42);
}

TEST(CompanyLogo, pictureOfCurrentCompanyOrNothing)
{
    g_db->execute("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:e); END;", {{"e", 9001}});
    // A null logotipo must give a null image.
    admin("update norva_fis.empresa set logotipo = null where codigo_empresa = 9001");
    EXPECT_TRUE(fw::CompanyLogo().isNull());

    QImage logo(24, 16, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    // The PNG bytes travel as hex text and are turned back into bytea by decode(..., 'hex').
    admin("update norva_fis.empresa set logotipo = decode('" + QString::fromLatin1(png.toHex())
          + "', 'hex') where codigo_empresa = 9001");
    const QImage read = fw::CompanyLogo();
    EXPECT_EQ(read.size(), QSize(24, 16));

    // Bytes that do not decode as a picture also give a null image, not an error.
    admin("update norva_fis.empresa set logotipo = 'not a picture'::bytea where codigo_empresa = 9001");
    EXPECT_TRUE(fw::CompanyLogo().isNull());

    // A failing statement gives nothing, never an error.
    g_db->setDatabaseName("Sem_Conexao");
    EXPECT_NO_THROW(EXPECT_TRUE(fw::CompanyLogo().isNull()));
    g_db->setDatabaseName("Data_Base");
}

// --- HasPermission -----------------------------------------------------------------------------

TEST(HasPermission, followsTheUsersRightsPerScreen)
{
    // no_print 1 denies printing and no_delete 0 allows deleting, both for F_Relatorio only.
    admin("insert into norva.permissao_usuario (username, tela, no_print, no_delete) values ('COMPRADOR', 'F_Relatorio', 1, 0)");
    EXPECT_FALSE(fw::HasPermission("print", "F_Relatorio"));
    EXPECT_TRUE(fw::HasPermission("delete", "F_Relatorio"));
    EXPECT_TRUE(fw::HasPermission("print", "F_OutraTela")); // no rights recorded: allowed
    // An action name with no rights column behind it ends in a database error, not in false.
    EXPECT_THROW(fw::HasPermission("launch", "F_Relatorio"), db::DbError);
    // The rights are removed so later tests run without them.
    admin("delete from norva.permissao_usuario where username = 'COMPRADOR'");
}

// --- WriteAuditLog -----------------------------------------------------------------------------

TEST(WriteAuditLog, writesOnlyWhenSwitchedOnAfterAListScreenAndNotAsOwner)
{
    // Each case sets the configuration row, the AuditLogEnabled flag and whether the call runs as
    // the schema owner. One row is expected only with configuration "0", the flag on and a
    // non-owner session. Values "1", "2", a missing row, the flag off or the owner all write
    // nothing.
    struct Case {
        const char* form;
        const char* config; // "" = no configuration row
        bool enabled;
        bool asOwner;
        int rows;
    } cases[] = {
        {"F_LogLigado", "0", true, false, 1},
        {"F_LogDesligado", "1", true, false, 0},
        {"F_LogOutroValor", "2", true, false, 0},
        {"F_SemConfiguracao", "", true, false, 0},
        {"F_SemTelaDeLista", "0", false, false, 0},
        {"F_Dono", "0", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        setAuditConfig(c.config);
        fw::AuditLogEnabled = c.enabled;
        PGconn* ownerConn = nullptr;
        // A second raw connection acts as "NORVA" and temporarily replaces the suite user's
        // session under "Data_Base".
        if (c.asOwner) {
            ownerConn = test::openRawConnection();
            PQclear(PQexec(ownerConn, "set session authorization \"NORVA\""));
            g_db->close();
            g_db->adopt(ownerConn);
        }
        fw::WriteAuditLog("Alterou o vencedor", "UPDATE", c.form);
        // The suite user's connection is adopted again before the owner connection is finished, so
        // "Data_Base" never refers to a finished connection.
        if (ownerConn) {
            g_db->close();
            g_db->adopt(g_user);
            PQfinish(ownerConn);
        }
        EXPECT_EQ(logRows(c.form), c.rows);
    }
    // The row records the session user, the action and the observation text, joined here with "|".
    EXPECT_EQ(admin("select usuario || '|' || action || '|' || observacao from norva.log_norva where form = 'F_LogLigado'"),
              "COMPRADOR|UPDATE|Alterou o vencedor");
    // Later tests expect auditing to be switched on.
    setAuditConfig("0");
}

TEST(WriteAuditLog, joinsTheCallersTransactionWithoutCommittingIt)
{
    setAuditConfig("0");
    fw::AuditLogEnabled = true;
    // Starting from an empty list 7 makes the counts below exact.
    fw::ClearInList(7);

    g_db->startTransaction();
    fw::AddToInList(7, 1);
    fw::WriteAuditLog("dentro da transação", "UPDATE", "F_Transacao");
    // Writing the log must not commit or end the caller's transaction.
    EXPECT_TRUE(g_db->inTransaction());
    g_db->rollback();
    // Both counts are zero after the rollback: the log insert was part of the same transaction as
    // the list row.
    EXPECT_EQ(inListRows(7), 0);
    EXPECT_EQ(logRows("F_Transacao"), 0);
}

TEST(WriteAuditLog, aFailingInsertNeitherRaisesNorSpoilsTheTransaction)
{
    setAuditConfig("0");
    fw::AuditLogEnabled = true;
    fw::ClearInList(7);

    g_db->startTransaction();
    fw::AddToInList(7, 1);
    // The 5000-character text makes the log insert fail, and WriteAuditLog must not raise.
    EXPECT_NO_THROW(fw::WriteAuditLog(QString(5000, 'x'), "UPDATE", "F_TextoLongo")); // too long
    // In PostgreSQL a failed statement leaves the whole transaction unusable. This insert and the
    // commit succeeding show the failure was contained.
    fw::AddToInList(7, 2);
    g_db->commit();
    EXPECT_EQ(inListRows(7), 2);
    EXPECT_EQ(logRows("F_TextoLongo"), 0);
}

// --- NextSequenceValue -------------------------------------------------------------------------

TEST(NextSequenceValue, drawsValuesOrNamesTheMissingSequence)
{
    const double a = fw::NextSequenceValue("norva.sq_teste_framework");
    // Surrounding blanks in the name are trimmed. Consecutive draws differ by one, the sequence's
    // default increment.
    const double b = fw::NextSequenceValue("  norva.sq_teste_framework ");
    EXPECT_EQ(b, a + 1);
    try {
        fw::NextSequenceValue("  norva.sq_nao_existe  ");
        FAIL() << "no error";
    } catch (const fw::Error& e) {
        // The message names the sequence with its blanks trimmed.
        EXPECT_EQ(e.message(), "Sequence norva.sq_nao_existe não existe!");
    }
}

// --- ClearInList / AddToInList -----------------------------------------------------------------

TEST(InList, eachTypeGoesToItsColumn)
{
    // Lists 98 and 99 are both emptied first. 98 gets one row so the test can show that
    // ClearInList(99) leaves other keys alone.
    fw::ClearInList(99);
    fw::ClearInList(98);
    fw::AddToInList(98, 5);
    fw::AddToInList(99, 3);
    fw::AddToInList(99, 2.5);
    fw::AddToInList(99, QDate(2024, 12, 25));
    fw::AddToInList(99, QString("ABC"));

    db::Query q;
    q.setDatabaseName("Data_Base");
    // Ordering by numero and then data, nulls last, gives 2.5, 3, the date row and the text row.
    // Each value sits in its own column and the other columns stay null.
    q.setSql({"select numero, to_char(data, 'DD/MM/YYYY') data, caracter from norva.clausula_in",
              " where chave = 99 order by numero nulls last, data nulls last"});
    q.open();
    ASSERT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.fieldByName("numero").asFloat(), 2.5);
    q.next();
    EXPECT_EQ(q.fieldByName("numero").asFloat(), 3);
    EXPECT_TRUE(q.fieldByName("caracter").isNull());
    q.next();
    EXPECT_EQ(q.fieldByName("data").asString(), "25/12/2024");
    EXPECT_TRUE(q.fieldByName("numero").isNull());
    q.next();
    EXPECT_EQ(q.fieldByName("caracter").asString(), "ABC");

    fw::ClearInList(99);
    EXPECT_EQ(inListRows(99), 0);
    EXPECT_EQ(inListRows(98), 1);
}

TEST(InList, unsupportedTypesAreRefusedBeforeWriting)
{
    fw::ClearInList(97);
    // bool, qlonglong, an invalid QVariant and uint are all refused with the same message. List 97
    // stays empty, so nothing is written before the check.
    for (const QVariant& v : {QVariant(true), QVariant(qlonglong(3)), QVariant(), QVariant(uint(3))}) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "null");
        try {
            fw::AddToInList(97, v);
            ADD_FAILURE() << "accepted";
        } catch (const fw::Error& e) {
            EXPECT_EQ(e.message(), "Tipo de dado inválido!");
        }
    }
    EXPECT_EQ(inListRows(97), 0);
}

// --- LookupValue / LookupRecord ----------------------------------------------------------------

TEST(Lookup, valueByKeyWithOptionalCondition)
{
    // The key may be a double or an int, and the column may be an SQL expression such as substr.
    EXPECT_EQ(fw::LookupValue("NORVA_FIS.EMPRESA", "razao_social", "codigo_empresa", 9001.0).toString(),
              "Empresa de Teste Água Ltda");
    EXPECT_EQ(fw::LookupValue("NORVA_FIS.EMPRESA", "substr(razao_social,1,7)", "codigo_empresa", 9001).toString(),
              "Empresa");
    // The optional condition is added to the key match. A condition that fails, or a key that
    // matches no row, gives a null QVariant.
    EXPECT_EQ(fw::LookupValue("NORVA_FIS.EMPRESA", "uf", "codigo_empresa", 9001, "UF = 'SP' ").toString(), "SP");
    EXPECT_TRUE(fw::LookupValue("NORVA_FIS.EMPRESA", "uf", "codigo_empresa", 9001, "UF = 'RJ' ").isNull());
    EXPECT_TRUE(fw::LookupValue("NORVA_FIS.EMPRESA", "uf", "codigo_empresa", 424242).isNull());
}

TEST(Lookup, recordAsTextParametersOrNothing)
{
    // Fields come back as text values that keep their database type. Lookup by name ignores case,
    // a null fone reads as "", and a key with no row gives an empty result.
    auto rec = fw::LookupRecord("NORVA_FIS.EMPRESA", "razao_social, fone, codigo_empresa", "codigo_empresa", 9001);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->count(), 3);
    EXPECT_EQ(rec->byName("RAZAO_SOCIAL").asString(), "Empresa de Teste Água Ltda");
    EXPECT_EQ(rec->byName("fone").asString(), "");
    EXPECT_EQ(rec->byName("codigo_empresa").asString(), "9001");
    EXPECT_EQ(rec->byName("codigo_empresa").dataType(), db::DataType::Integer);
    EXPECT_FALSE(fw::LookupRecord("NORVA_FIS.EMPRESA", "razao_social", "codigo_empresa", 424242));
}

// --- ReplaceAll / SwitchSqlSections ------------------------------------------------------------

TEST(ReplaceAll, replacedTextIsNeverScannedAgain)
{
    // The text is scanned once from left to right and replaced text is not scanned again. ":"
    // becomes "::" without looping. "aaa" with "aa" gives "ba". An empty pattern changes nothing,
    // and matching is case-sensitive.
    struct Case {
        const char *text, *from, *to, *expected;
    } cases[] = {
        {"a:b::c", ":", "::", "a::b::::c"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"<numero_processo>/<numero_processo>", "<numero_processo>", "12", "12/12"},
        {"Abc", "a", "x", "Abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(SwitchSqlSections, deactivatingHidesTheSectionAndItsParameters)
{
    const QString active = "select * from norva_fin.credito_pagar\n"
                           " where 1 = 1\n"
                           "/*PENDENTE(I)*/ and data_identificacao is null and valor > :p /*PENDENTE(F)*/\n"
                           "/*IDENTIFICADO(I)*/ and data_identificacao is not null /*IDENTIFICADO(F)*/\n"
                           "/*PENDENTE(I)*/ and codigo_fornecedor = :f /*PENDENTE(F)*/\n"
                           "   and codigo_tipo_baixa = :baixa";
    db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSqlText(active);
    ASSERT_TRUE(q.params().find("p"));

    fw::SwitchSqlSections(q, {"PENDENTE"}, false);
    EXPECT_EQ(q.sqlText(), "select * from norva_fin.credito_pagar\n"
                           " where 1 = 1\n"
                           "/*PENDENTE(R) and data_identificacao is null and valor > ::p PENDENTE(R)*/\n"
                           "/*IDENTIFICADO(I)*/ and data_identificacao is not null /*IDENTIFICADO(F)*/\n"
                           "/*PENDENTE(R) and codigo_fornecedor = ::f PENDENTE(R)*/\n"
                           "   and codigo_tipo_baixa = :baixa");
    EXPECT_FALSE(q.params().find("p"));
    EXPECT_FALSE(q.params().find("f"));
    EXPECT_TRUE(q.params().find("baixa"));

    // Already inactive: nothing changes.
    const QString inactive = q.sqlText();
    fw::SwitchSqlSections(q, {"PENDENTE"}, false);
    EXPECT_EQ(q.sqlText(), inactive);

    // Reactivating restores the original text exactly. IDENTIFICADO was already active, so it is
    // left as it was.
    fw::SwitchSqlSections(q, {"PENDENTE", "IDENTIFICADO"}, true);
    EXPECT_EQ(q.sqlText(), active);
    EXPECT_TRUE(q.params().find("p"));

    // The switched statement runs: the hidden condition and its parameter are gone.
    fw::SwitchSqlSections(q, {"PENDENTE", "IDENTIFICADO"}, false);
    // With both sections hidden only :baixa remains to be bound before the statement runs.
    q.paramByName("baixa").setAsInteger(1);
    EXPECT_NO_THROW(q.open());
}

TEST(SwitchSqlSections, markersOutOfOrderEndTheRoutine)
{
    db::Query q;
    // The end marker comes before the start marker, so the routine stops and leaves the text
    // unchanged.
    q.setSqlText("select 1 from dual /*X(F)*/ where 1 = 1 /*X(I)*/");
    fw::SwitchSqlSections(q, {"X"}, false);
    EXPECT_EQ(q.sqlText(), "select 1 from dual /*X(F)*/ where 1 = 1 /*X(I)*/");
}

// --- SetControlsEditable / RecordModified ------------------------------------------------------

TEST(SetControlsEditable, editsBecomeReadOnlyOtherControlsDisabled)
{
    QWidget panel;
    auto* edit = new QLineEdit(&panel);
    auto* memo = new QPlainTextEdit(&panel);
    auto* button = new QPushButton("&Grava", &panel);
    auto* label = new QLabel("Nome", &panel);
    auto* group = new QGroupBox("Opções", &panel);
    auto* check = new QCheckBox("Ativo", group);
    auto* dbGrid = new fw::TDBGrid(group);           // a grid of another kind
    auto* list = new QListWidget(&panel);             // an unlisted class
    auto* cxGrid = new fw::TcxGrid(&panel);            // the grid pack's grid is listed
    auto* offLabel = new QLabel("Desligado", &panel); // unlisted and already disabled
    offLabel->setEnabled(false);

    // When switched off, line edits stay enabled but become read-only. Plain-text edits, buttons,
    // check boxes and TcxGrid are disabled. Group boxes, labels, TDBGrid and other unlisted
    // classes are left untouched.
    fw::SetControlsEditable(&panel, false);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(dbGrid->isEnabled()) << "a viewer still scrolls and selects in its grids";
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(cxGrid->isEnabled());

    // Switching back undoes only what the routine sets. offLabel was disabled beforehand and stays
    // disabled.
    fw::SetControlsEditable(&panel, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(cxGrid->isEnabled());
    EXPECT_FALSE(offLabel->isEnabled()) << "unlisted classes are left as they are";
}

TEST(RecordModified, insertCountsFilledFieldsEditComparesWithOldValues)
{
    EXPECT_FALSE(fw::RecordModified(nullptr));

    // These comment-only statements give the cached-update queries the update object they use to
    // insert and edit.
    db::UpdateSql comments;
    comments.modifySql = {"/* inserido para permitir alterar */"};
    comments.insertSql = {"/* inserido para permitir inserir */"};
    comments.deleteSql = {"/* inserido para permitir excluir */"};

    db::Query q;
    q.setDatabaseName("Data_Base");
    q.setCachedUpdates(true);
    q.setUpdateObject(&comments);
    q.setSql({"select rpad(' ',10) nome, cast(null as numeric) valor from dual where 1 = 0"});
    EXPECT_FALSE(fw::RecordModified(&q)); // closed
    q.open();
    EXPECT_FALSE(fw::RecordModified(&q)); // no record
    q.append();
    // A freshly appended record with no field set does not count as modified. Setting one field
    // makes it count.
    EXPECT_FALSE(fw::RecordModified(&q));
    q.fieldByName("valor").setAsFloat(10);
    EXPECT_TRUE(fw::RecordModified(&q));
    q.post();
    // After post the query is browsing again, so nothing counts as modified.
    EXPECT_FALSE(fw::RecordModified(&q)); // browse

    // A record read from the server: edits count when the text of a value changes.
    db::Query read;
    read.setDatabaseName("Data_Base");
    read.setCachedUpdates(true);
    read.setUpdateObject(&comments);
    read.setSql({"select cast(10 as numeric) valor, 'abc' nome from dual"});
    read.open();
    read.edit();
    read.fieldByName("valor").setAsFloat(10);
    read.fieldByName("nome").setAsString("abc");
    // Assigning the same values again leaves the text of each field as read, so the record is not
    // modified. Changing valor to 11 is.
    EXPECT_FALSE(fw::RecordModified(&read));
    read.fieldByName("valor").setAsFloat(11);
    EXPECT_TRUE(fw::RecordModified(&read));
    read.cancel();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The fixtures are written as administrator before the suite user connects.
    g_admin = test::openRawConnection();
    admin("insert into norva_fis.empresa (codigo_empresa, razao_social, uf) values (9001, 'Empresa de Teste Água Ltda', 'SP')");
    admin("insert into norva.usuario_empresa (username, codigo_empresa) values ('COMPRADOR', 9001)");
    admin("insert into norva_ven.entidade (codigo_entidade, nome, ativa) values (990001, 'Fornecedor Ativo', 1), (990002, 'Fornecedor Inativo', 0)");
    // Both statements go in one call. The grant lets the norva_user role draw from the sequence.
    admin("create sequence norva.sq_teste_framework; grant usage on sequence norva.sq_teste_framework to norva_user");

    g_user = test::openRawConnection("COMPRADOR");
    // The suite user works under the norva_user role, the role the sequence grant names.
    PQclear(PQexec(g_user, "set role norva_user"));
    g_db = new db::Connection;
    g_db->setDatabaseName("Data_Base");
    g_db->adopt(g_user);

    const int rc = RUN_ALL_TESTS();
    // The Connection that adopted g_user is deleted before g_user is finished.
    delete g_db;
    PQfinish(g_user);
    PQfinish(g_admin);
    return rc;
}
