// The list bases (TF_EntryGrid2, TF_EntryGrid5) through the sample lists of payment conditions,
// as the buyer COMPRADOR on a copy of the suite database.
#include "db/Connection.h"
#include "db/Query.h"
#include "framework/Exceptions.h"
#include "framework/FormHooks.h"
#include "framework/LangDispatcher.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "framework/TitleClick.h"
#include "framework/U_NORVA.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::sample;
namespace tc = norva::fw::titleclick;

namespace {

// Three global conditions of the test's own, with descriptions that sort apart from the demo's.
struct Conditions : ::testing::Test {
    // Each test starts with no rights row and exactly three rows of its own, so every assertion
    // about rights or ordering depends only on what the test itself writes.
    void SetUp() override
    {
        clearRights();
        // Removes rows an interrupted earlier run may have left, so the insert below starts from a
        // known set.
        admin("delete from norva_mat.condicao_pagamento_compra where descricao like 'ZZ %'");
        // Description order differs from id order: 'ZZ Alfa' is 9102, 'ZZ Beta' is 9101. Sorting
        // by description therefore moves 9102 ahead of 9101, and the discounts 1, 2 and 3 give the
        // desconto > 2 filter exactly one of these rows.
        admin("insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao, desconto)"
              " values (9101, 'ZZ Beta', 1), (9102, 'ZZ Alfa', 2), (9103, 'ZZ Gama', 3)");
        // Drops any error recorded before the test, so the check in TearDown sees only errors
        // raised during this test.
        takeErrors();
    }
    void TearDown() override
    {
        // Empty factories restore the state that olderListFilterButtonNeedsTheDialogUnit and the
        // disabled print checks rely on. Without this, one test's fake dialog or listing would
        // reach the next test.
        fw::setFieldFilterFactory({});
        fw::setCriteriaFilterFactory({});
        fw::setListingFactory({});
        // Deletes by id range rather than by description, so the rows go even after a test has
        // rewritten their descriptions.
        admin("delete from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra between 9101 and 9199");
        clearRights();
        // Any error recorded while the test ran fails it here, even if its own assertions passed.
        EXPECT_EQ(takeErrors(), QStringList());
    }
};

template <class T>
T* child(QWidget* form, const char* name)
{
    // Records a non-fatal failure naming the missing child but still returns it, so a caller can
    // receive null and must not dereference it blindly.
    T* c = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

bool locateId(db::Query& q, int id)
{
    // Moves the query's cursor to the row with this id and returns whether such a row was found.
    return q.locate(QStringLiteral("id_condicao_pagamento_compra"), QVariant(id));
}

// ---- rights -------------------------------------------------------------------------------

struct RightsCase {
    // Passed to SCOPED_TRACE so a failure names the case it came from.
    const char* name;
    bool hasRow;
    // Each flag set to true forbids that operation for the user.
    bool noInsert, noUpdate, noDelete;
};

// The first case writes no row and expects every button enabled, the same as the all-allowed row.
const RightsCase kRights[] = {
    {"no row (null counts as allowed)", false, false, false, false},
    {"everything allowed", true, false, false, false},
    {"no insert", true, true, false, false},
    {"no update", true, false, true, false},
    {"no delete", true, false, false, true},
    {"nothing allowed", true, true, true, true},
};

TEST_F(Conditions, olderListEnablesButtonsByRights)
{
    for (const RightsCase& c : kRights) {
        SCOPED_TRACE(c.name);
        // Every pass writes or clears the row again, so the previous case's rights never carry
        // over.
        if (c.hasRow)
            setRights(c.noInsert, c.noUpdate, c.noDelete);
        else
            clearRights();
        // A fresh list per case, so each case's rights are the ones the list sees when it is
        // shown.
        TF_CondicaoLista2 list;
        list.show();
        EXPECT_EQ(list.B_Novo->isEnabled(), !c.noInsert);
        EXPECT_EQ(list.Novo1->isEnabled(), !c.noInsert);
        // Without update rights the edit button stays enabled, as the next line checks, and only
        // its caption changes to the view-only one.
        EXPECT_EQ(list.B_Altera->text(), c.noUpdate ? "&Visualiza" : "&Altera");
        EXPECT_TRUE(list.B_Altera->isEnabled());
        EXPECT_EQ(list.B_Exclui->isEnabled(), !c.noDelete);
        EXPECT_EQ(list.Exclui1->isEnabled(), !c.noDelete);
        EXPECT_TRUE(list.MainTable->active());
        // The older list filters the same query it shows.
        EXPECT_EQ(list.MainTableFiltro, list.MainTable);
    }
}

TEST_F(Conditions, newerListEnablesButtonsByRightsAndContent)
{
    for (const RightsCase& c : kRights) {
        SCOPED_TRACE(c.name);
        if (c.hasRow)
            setRights(c.noInsert, c.noUpdate, c.noDelete);
        else
            clearRights();
        TF_CondicaoLista list;
        list.show();
        // Guards the rights checks: on an empty list the record buttons are off regardless of
        // rights, as newerListWithoutRecordsDisablesRecordButtons shows.
        ASSERT_FALSE(list.MainTable->isEmpty());
        EXPECT_EQ(list.B_Novo->isEnabled(), !c.noInsert);
        EXPECT_EQ(list.Novo1->isEnabled(), !c.noInsert);
        EXPECT_TRUE(list.B_Altera->isEnabled());
        EXPECT_EQ(list.B_Exclui->isEnabled(), !c.noDelete);
        EXPECT_EQ(list.Exclui1->isEnabled(), !c.noDelete);
        // Without a listing unit registered, printing stays off.
        EXPECT_FALSE(list.B_Print->isEnabled());
    }
}

// A screen's own rights row overrides the user's row for every screen, on that screen only: each
// list names itself to the database before it reads the rights.
TEST_F(Conditions, aScreensOwnRightsRowAppliesToThatScreenOnly)
{
    // Writes the user's row that applies to every screen, allowing everything.
    setRights(false, false, false);
    // The older list's row forbids all three operations. The newer list's row, written in lower
    // case, forbids only delete.
    admin("insert into norva.permissao_usuario (username, tela, no_insert, no_update, no_delete)"
          " values ('COMPRADOR', 'F_CondicaoLista2', 1, 1, 1), ('COMPRADOR', 'f_condicaolista', 0, 0, 1)");
    {
        // Each list lives in its own block, so it is destroyed before the next one reads the
        // rights.
        TF_CondicaoLista2 older;
        older.show();
        EXPECT_FALSE(older.B_Novo->isEnabled());
        EXPECT_EQ(older.B_Altera->text(), "&Visualiza");
        EXPECT_FALSE(older.B_Exclui->isEnabled());
    }
    {
        TF_CondicaoLista newer; // its row is written in lower case: names compare without case
        newer.show();
        EXPECT_TRUE(newer.B_Novo->isEnabled());
        EXPECT_FALSE(newer.B_Exclui->isEnabled());
    }
    {
        TF_CondicaoLista2 renamed; // a screen without a row of its own follows the '*' row
        // Renaming before show makes the list look up a screen name that has no row. This shows
        // the lookup goes by object name.
        renamed.setObjectName(QStringLiteral("F_OutraLista"));
        renamed.show();
        EXPECT_TRUE(renamed.B_Novo->isEnabled());
        EXPECT_EQ(renamed.B_Altera->text(), "&Altera");
        EXPECT_TRUE(renamed.B_Exclui->isEnabled());
    }
}

// Starts with records, then reopens on a group that owns none. The reopen alone updates the
// buttons, with no second show.
TEST_F(Conditions, newerListWithoutRecordsDisablesRecordButtons)
{
    TF_CondicaoLista list;
    list.show();
    EXPECT_TRUE(list.B_Exclui->isEnabled());
    // A supplier group that owns no condition.
    list.MainTable->close();
    // The parameter is set between close and open, so the next open runs with the group -1.
    list.MainTable->paramByName("codigo_grupo").setAsFloat(-1);
    list.MainTable->open();
    EXPECT_TRUE(list.MainTable->isEmpty());
    // Insert does not depend on the current record, so it stays enabled on an empty list.
    EXPECT_TRUE(list.B_Novo->isEnabled());
    EXPECT_FALSE(list.B_Altera->isEnabled());
    EXPECT_FALSE(list.B_Exclui->isEnabled());
    EXPECT_FALSE(list.B_Print->isEnabled());
    EXPECT_FALSE(list.Altera1->isEnabled());
    EXPECT_FALSE(list.Exclui1->isEnabled());
    EXPECT_FALSE(list.Imprime1->isEnabled());
}

// No rights row exists and the list has records, so a visible delete button would be enabled. This
// one stays disabled and hidden, which shows the enabling pass skips hidden buttons.
TEST_F(Conditions, invisibleButtonsAreLeftAsTheyAre)
{
    TF_CondicaoLista list;
    list.B_Exclui->setVisible(false);
    list.B_Exclui->setEnabled(false);
    list.show();
    ASSERT_FALSE(list.MainTable->isEmpty());
    EXPECT_FALSE(list.B_Exclui->isEnabled());
    EXPECT_TRUE(list.B_Exclui->isHidden());
}

TEST_F(Conditions, listSetsTheAuditFlagAtCreation)
{
    // The flag is reset before each class, so each list must set it on its own. The lists are only
    // constructed and destroyed, never shown.
    fw::AuditLogEnabled = false;
    { TF_CondicaoLista2 list; }
    EXPECT_TRUE(fw::AuditLogEnabled);
    fw::AuditLogEnabled = false;
    { TF_CondicaoLista list; }
    EXPECT_TRUE(fw::AuditLogEnabled);
}

// ---- title clicks -------------------------------------------------------------------------

QString firstDescription(db::Query& q)
{
    // Moves the cursor to the first row as a side effect.
    q.first();
    return q.fieldByName("descricao").asString();
}

// Three clicks on the same header go ascending, descending, then ascending again. The first row
// must follow each time: min, max, then min again.
TEST_F(Conditions, olderListTogglesOrderAndWrapsOnce)
{
    TF_CondicaoLista2 list;
    list.show();
    QHeaderView* header = list.DBGrid1->horizontalHeader();
    // The grid column of descricao is also its header section, so emitting sectionClicked with it
    // stands in for a user click.
    const int section = list.DBGrid1->queryModel()->columnOf("descricao");
    // Expected first rows come from the database rather than fixed text, so extra global
    // conditions in the demo data do not break the test.
    const QString ordered = admin("select min(descricao) from norva_mat.condicao_pagamento_compra where codigo_fornecedor is null");
    const QString reversed = admin("select max(descricao) from norva_mat.condicao_pagamento_compra where codigo_fornecedor is null");

    const struct {
        const char* suffix;
        QString first;
    } clicks[] = {{" ASC /* ORDER ASC */", ordered}, {" DESC /* ORDER DESC */", reversed}, {" ASC /* ORDER ASC */", ordered}};
    for (const auto& click : clicks) {
        emit header->sectionClicked(section);
        const QString sql = list.Q_Maintable->sqlText();
        EXPECT_TRUE(sql.endsWith("/* Clausula ORDER BY */\nORDER BY \"descricao\"" + QString(click.suffix))) << qPrintable(sql);
        // Only the first click wraps the statement; later clicks rewrite the clause after the
        // marker instead of wrapping again.
        EXPECT_EQ(sql.count("SELECT * FROM ("), 1) << qPrintable(sql);
        EXPECT_EQ(sql.count("/* Clausula ORDER BY */"), 1);
        EXPECT_TRUE(list.Q_Maintable->active());
        EXPECT_EQ(firstDescription(*list.Q_Maintable), click.first);
    }
    // The filter dialog starts from this ordering next time.
    EXPECT_EQ(list.ULTIMO_ORDER_BY_Filtro, "\"descricao\"");
    // The parameter kept its value through the rewrites.
    EXPECT_EQ(list.Q_Maintable->paramByName("codigo_grupo").value().toDouble(), 0.0);
}

TEST_F(Conditions, olderListOrderWithoutDirection)
{
    TF_CondicaoLista2 list;
    list.show();
    TColumn* col = list.DBGrid1->columnOfField("desconto");
    // Called twice on the same column: the clause gets no direction and does not toggle, and the
    // statement is wrapped only once.
    list.OnCliqueTituloSemDirecao(col);
    list.OnCliqueTituloSemDirecao(col);
    const QString sql = list.Q_Maintable->sqlText();
    EXPECT_TRUE(sql.endsWith("/* Clausula ORDER BY */\nORDER BY \"desconto\"")) << qPrintable(sql);
    EXPECT_EQ(sql.count("SELECT * FROM ("), 1);
}

TEST_F(Conditions, newerListOrdersLineByLine)
{
    TF_CondicaoLista list;
    list.show();
    QHeaderView* header = list.DBGrid1->horizontalHeader();
    // Clicking descricao and then desconto must leave only the second ordering in place.
    emit header->sectionClicked(list.DBGrid1->queryModel()->columnOf("descricao"));
    emit header->sectionClicked(list.DBGrid1->queryModel()->columnOf("desconto"));
    // The newer list works on the statement as separate lines rather than as one text.
    const QStringList sql = list.MainTable->sql();
    EXPECT_EQ(sql.mid(sql.size() - 3),
              (QStringList{"/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"desconto\""}));
    EXPECT_EQ(sql.join('\n').count("/* Clausula WHERE */"), 1);
    // Two matches are expected: the marker comment contains the words too. So the first click's
    // clause was replaced, not kept.
    EXPECT_EQ(sql.join('\n').count("ORDER BY"), 2); // the marker and the one clause
    list.MainTable->first();
    // With no direction keyword the order is ascending, so the first row carries the smallest
    // discount.
    EXPECT_EQ(list.MainTable->fieldByName("desconto").asFloat(),
              admin("select min(desconto) from norva_mat.condicao_pagamento_compra where codigo_fornecedor is null").toDouble());
}

TEST(TitleClickText, orderingRewrites)
{
    // Has a WHERE marker but no ORDER marker.
    const QStringList base{"SELECT a FROM t", "/* Clausula WHERE */"};
    // Already carries an ascending clause on "a", as a first toggle would leave it.
    const QStringList marked{"SELECT a FROM t", "/* Clausula ORDER BY */", "ORDER BY \"a\" ASC /* ORDER ASC */"};
    // Each result is computed while the table is initialized. The name labels a failure.
    const struct {
        const char* name;
        QStringList result;
        QStringList expected;
    } cases[] = {
        {"toggle wraps a statement without marker", tc::toggledOrder({"SELECT a FROM t"}, "\"a\""),
         {"SELECT * FROM (SELECT a FROM t) X", "/* Clausula ORDER BY */", "ORDER BY \"a\" ASC /* ORDER ASC */"}},
        {"toggle turns ascending into descending", tc::toggledOrder(marked, "\"a\""),
         {"SELECT a FROM t", "/* Clausula ORDER BY */", "ORDER BY \"a\" DESC /* ORDER DESC */"}},
        {"toggle on another column starts ascending", tc::toggledOrder(marked, "\"b\""),
         {"SELECT a FROM t", "/* Clausula ORDER BY */", "ORDER BY \"b\" ASC /* ORDER ASC */"}},
        {"plain order", tc::plainOrder(marked, "\"b\""), {"SELECT a FROM t", "/* Clausula ORDER BY */", "ORDER BY \"b\""}},
        {"lines: keeps an existing WHERE marker (list rule)",
         tc::lineOrder(base, "\"a\"", tc::WhereRule::UnlessTextHasWhere),
         {"SELECT a FROM t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"a\""}},
        {"lines: adds the WHERE marker when no ORDER marker was found (detail rule)",
         tc::lineOrder(base, "\"a\"", tc::WhereRule::UnlessMarkerFound),
         {"SELECT a FROM t", "/* Clausula WHERE */", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"a\""}},
        {"lines: replaces the last ordering",
         tc::lineOrder({"SELECT a FROM t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"a\""}, "\"b\"",
                       tc::WhereRule::UnlessMarkerFound, " DESC"),
         {"SELECT a FROM t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"b\" DESC"}},
        {"lines: a marker on the first line stays",
         tc::lineOrder({"/* Clausula ORDER BY */ SELECT a FROM t"}, "\"a\"", tc::WhereRule::UnlessMarkerFound),
         {"/* Clausula ORDER BY */ SELECT a FROM t", "/* Clausula ORDER BY */", "ORDER BY \"a\""}},
    };
    // On a mismatch, the output shows the actual lines joined with " | ".
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name << "\n got: " << qPrintable(c.result.join(" | "));
}

// ---- refreshing one record ----------------------------------------------------------------

TEST_F(Conditions, atualizaValueFieldsRereadsTheRecordWithoutWriting)
{
    // The row is changed behind the list's back. The refresh must reread it without writing it
    // back.
    TF_CondicaoLista2 list;
    list.show();
    ASSERT_TRUE(locateId(*list.Q_Maintable, 9102));
    admin("update norva_mat.condicao_pagamento_compra set descricao = 'ZZ Alfa revisada', desconto = 7 where id_condicao_pagamento_compra = 9102");
    // PostgreSQL's xmin changes whenever the row is written, so an unchanged value afterwards
    // proves the list wrote nothing.
    const QString rowVersion = admin("select xmin from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = 9102");
    // Before the refresh, the query still holds the values it first read.
    EXPECT_EQ(list.Q_Maintable->fieldByName("descricao").asString(), "ZZ Alfa");

    // The key field name tells which field identifies the row to reread; the id is checked below
    // to be unchanged.
    list.AtualizaValueFields("id_condicao_pagamento_compra");

    EXPECT_EQ(list.Q_Maintable->fieldByName("descricao").asString(), "ZZ Alfa revisada");
    EXPECT_EQ(list.Q_Maintable->fieldByName("desconto").asFloat(), 7.0);
    EXPECT_EQ(list.Q_Maintable->fieldByName("id_condicao_pagamento_compra").asInteger(), 9102);
    EXPECT_FALSE(list.Q_Maintable->updatesPending());
    EXPECT_EQ(list.Q_Maintable->state(), db::Query::State::Browse);
    EXPECT_FALSE(database().inTransaction());
    EXPECT_EQ(admin("select xmin from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = 9102"), rowVersion);
    // After the refresh, the query's update object still carries the list's own modify statement.
    EXPECT_EQ(list.Q_Maintable->updateObject()->modifySql, list.Upd_Maintable.modifySql);
}

// A refresh must not overwrite a local change that has not been applied yet.
TEST_F(Conditions, atualizaValueFieldsRefusesWithPendingChanges)
{
    TF_CondicaoLista2 list;
    list.show();
    ASSERT_TRUE(locateId(*list.Q_Maintable, 9101));
    list.Q_Maintable->edit();
    list.Q_Maintable->fieldByName("descricao").setValue("ZZ Beta local");
    // With cached updates, post keeps the change local, as updatesPending confirms.
    list.Q_Maintable->post();
    EXPECT_THROW(list.AtualizaValueFields("id_condicao_pagamento_compra"), fw::Error);
    EXPECT_TRUE(list.Q_Maintable->updatesPending());
    EXPECT_EQ(list.Q_Maintable->fieldByName("descricao").asString(), "ZZ Beta local");
    // Discards the local change before the list goes away.
    list.Q_Maintable->cancelUpdates();
}

// ---- filters ------------------------------------------------------------------------------

// The field filter dialog as the list drives it, answering with a prepared statement.
struct FakeFieldFilter : fw::IFieldFilterDialog {
    struct Log {
        QString sqlInicial, criterio, extra, orderBy;
        bool oculto = false;
        int runs = 0;
    };
    Log* log;
    QString answer;
    // Parameters the list must apply together with the answered statement.
    db::Params params;
    FakeFieldFilter(Log* l, QString a, db::Params p)
        : log(l)
        , answer(std::move(a))
        , params(std::move(p))
    {
    }
    void setSqlInicial(const QString& s) override { log->sqlInicial = s; }
    void setCriterio(const QString& s) override { log->criterio = s; }
    void setCondicaoExtra(const QString& s) override { log->extra = s; }
    void setOrderBy(const QString& s) override { log->orderBy = s; }
    // oculto is false for a button click and true for AplicaFiltro, as the test below checks.
    QString Filtro(db::Query&, bool oculto) override
    {
        log->oculto = oculto;
        ++log->runs;
        return answer;
    }
    const db::Params& parameters() const override { return params; }
    QString criterio() const override { return "DESCRICAO LIKE 'ZZ%'"; }
    QString orderBy() const override { return "\"descricao\""; }
    // Echoes whatever the list set, so the list reads back its own extra condition.
    QString condicaoExtra() const override { return log->extra; }
};

// TearDown cleared the factory, so no dialog can be made: the filter button and menu item are off,
// and a direct call throws.
TEST_F(Conditions, olderListFilterButtonNeedsTheDialogUnit)
{
    TF_CondicaoLista2 list;
    list.show();
    EXPECT_FALSE(list.B_Filtro->isEnabled());
    EXPECT_FALSE(list.Filtro1->isEnabled());
    EXPECT_THROW(list.AplicaFiltro("1 = 1"), fw::Error);
}

TEST_F(Conditions, olderListAppliesTheFilterDialogsStatement)
{
    FakeFieldFilter::Log log;
    QString answer;
    db::Params answerParams;
    // The lambda captures by reference but copies answer and answerParams into each new dialog.
    // Each click therefore sees the values set just before it.
    fw::setFieldFilterFactory([&](QWidget*) {
        return std::make_unique<FakeFieldFilter>(&log, answer, answerParams);
    });
    TF_CondicaoLista2 list;
    list.show();
    ASSERT_TRUE(list.B_Filtro->isEnabled());
    // The list keeps its statement from show time as the starting point for the dialog.
    const QString initial = list.Q_Maintable->sqlText();
    EXPECT_EQ(list.SQL_INICIAL_Filtro, initial);
    int opens = 0;
    // Counts reopens, to tell an applied filter from an ignored one.
    list.Q_Maintable->afterOpen = [&](db::Query&) { ++opens; };

    // Accepted without a change (only the case differs): nothing is reopened or kept.
    answer = initial.toUpper();
    list.B_Filtro->click();
    EXPECT_EQ(log.runs, 1);
    EXPECT_FALSE(log.oculto);
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(list.GetCriterioFiltro().isEmpty());

    // A new statement with a parameter of its own.
    answer = "SELECT * FROM ( " + initial + ") X WHERE X.descricao LIKE :p1";
    // 'ZZ%' matches the three fixture rows, as the record count of 3 below confirms.
    answerParams["p1"].setAsString("ZZ%");
    list.B_Filtro->click();
    EXPECT_EQ(log.sqlInicial, initial);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(list.Q_Maintable->recordCount(), 3);
    EXPECT_EQ(list.GetCriterioFiltro(), "DESCRICAO LIKE 'ZZ%'");
    EXPECT_EQ(list.ULTIMO_ORDER_BY_Filtro, "\"descricao\"");
    // The main statement stays the initial one; the filter does not replace it.
    EXPECT_EQ(list.GetSQLPrincipal(), initial);

    // The next run starts from what was kept; a hidden run with an extra condition keeps it.
    answer = "SELECT * FROM ( " + initial + ") X WHERE X.desconto > 2";
    // The new statement has no :p1, so the old parameter is dropped.
    answerParams.clear();
    // Runs the dialog hidden. It receives the criteria kept from the previous run plus this extra
    // condition.
    list.AplicaFiltro("X.desconto > 2");
    EXPECT_TRUE(log.oculto);
    EXPECT_EQ(log.criterio, "DESCRICAO LIKE 'ZZ%'");
    EXPECT_EQ(log.extra, "X.desconto > 2");
    EXPECT_EQ(list.ULTIMA_CONDICAO_EXTRA, "X.desconto > 2");
    // Counts all global conditions with discount above 2, demo rows included, not only the
    // fixture's one.
    EXPECT_EQ(list.Q_Maintable->recordCount(),
              adminInt("select count(*) from norva_mat.condicao_pagamento_compra where codigo_fornecedor is null and desconto > 2"));
    for (list.Q_Maintable->first(); !list.Q_Maintable->eof(); list.Q_Maintable->next())
        EXPECT_GT(list.Q_Maintable->fieldByName("desconto").asFloat(), 2.0);
    EXPECT_FALSE(list.Q_Maintable->isEmpty());
}

// Offers a criteria table that starts empty and keeps appended rows in memory. Each execute
// records the campo of every row already present, then appends one DESCRICAO row. ok() reports
// whether the run was accepted.
struct FakeCriteriaFilter : fw::ICriteriaFilterDialog {
    db::Query table;
    db::UpdateSql upd;
    bool accept;
    QStringList* seen;
    FakeCriteriaFilter(bool a, QStringList* s)
        : accept(a)
        , seen(s)
    {
        table.setDatabaseName("Data_Base");
        // rpad fixes each column's width (2, 30, 15, 40, 40), and where 1 = 0 gives the structure
        // with no rows.
        table.setSql({"select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador,",
                      " rpad(' ',40) valor1, rpad(' ',40) valor2 from dual where 1 = 0"});
        upd.modifySql = upd.insertSql = upd.deleteSql = {"/* memoria */"};
        table.setCachedUpdates(true);
        table.setUpdateObject(&upd);
    }
    db::Query& criteria() override { return table; }
    void execute(db::Query&) override
    {
        for (table.first(); !table.eof(); table.next())
            *seen << table.fieldByName("campo").asString();
        table.append();
        table.fieldByName("campo").setValue("DESCRICAO");
        table.fieldByName("operador").setValue("CONTENDO");
        table.fieldByName("valor1").setValue("ZZ");
        table.post();
    }
    bool ok() const override { return accept; }
};

TEST_F(Conditions, newerListKeepsTheCriteriaOfAcceptedRunsOnly)
{
    bool accept = true;
    QStringList seen;
    // accept is read when each dialog is made, so changing it affects the next click only.
    fw::setCriteriaFilterFactory([&](QWidget*) { return std::make_unique<FakeCriteriaFilter>(accept, &seen); });
    TF_CondicaoLista list;
    list.show();
    ASSERT_TRUE(list.B_Filtro->isEnabled());
    EXPECT_TRUE(list.Q_Criterio_Filtro2->active());
    // The kept-criteria query is open and empty before any run.
    EXPECT_TRUE(list.Q_Criterio_Filtro2->isEmpty());

    list.B_Filtro->click();
    EXPECT_EQ(list.Q_Criterio_Filtro2->recordCount(), 1);
    list.B_Filtro->click(); // the dialog starts with the kept row and adds one
    // Holds only the first run's row, since the second run appended after recording.
    EXPECT_EQ(seen, QStringList{"DESCRICAO"});
    EXPECT_EQ(list.Q_Criterio_Filtro2->recordCount(), 2);

    accept = false;
    list.B_Filtro->click();
    // A rejected run leaves the two kept rows as they were.
    EXPECT_EQ(list.Q_Criterio_Filtro2->recordCount(), 2);
    // Nothing of the criteria ever reaches the server.
    EXPECT_FALSE(database().inTransaction());
    list.close();
    // Closing the list also closes its kept-criteria query.
    EXPECT_FALSE(list.Q_Criterio_Filtro2->active());
}

// ---- print --------------------------------------------------------------------------------

struct FakeListing : fw::IListing {
    QStringList* log;
    explicit FakeListing(QStringList* l)
        : log(l)
    {
    }
    void setTitle(const QString& t) override { *log << "title:" + t; }
    void preview() override { *log << "preview"; }
    ~FakeListing() override { *log << "freed"; }
};

TEST_F(Conditions, printBuildsTheListingFromTheGrid)
{
    QStringList log;
    fw::setListingFactory([&](QWidget*, fw::ListingKind kind, const fw::ListingSource& src) {
        // Records which listing kind each list asks for and which grid it passes; src.grid may be
        // null, logged as "-".
        log << QString("kind:%1 grid:%2").arg(kind == fw::ListingKind::Listagem ? "Listagem" : "Listagem5").arg(src.grid ? src.grid->objectName() : "-");
        return std::make_unique<FakeListing>(&log);
    });

    TF_CondicaoLista list5;
    list5.show();
    ASSERT_TRUE(list5.B_Print->isEnabled());
    list5.B_Print->click();
    EXPECT_EQ(log, (QStringList{"kind:Listagem5 grid:DBGrid1", "title:Listagem Condições Pagamento", "preview", "freed"}));

    log.clear();
    TF_CondicaoLista2 list2;
    list2.show();
    // The older list's print button starts disabled even with records and the listing unit
    // present; enabling it by hand still prints.
    EXPECT_FALSE(list2.B_Print->isEnabled()); // disabled at creation
    list2.B_Print->setEnabled(true);
    list2.B_Print->click();
    EXPECT_EQ(log, (QStringList{"kind:Listagem grid:DBGrid1", "title:Listagem Condições Pagamento", "preview", "freed"}));

    // Without a grid to print, nothing happens.
    log.clear();
    // With no grid, the click does not even call the factory.
    list2.Grid = nullptr;
    list2.B_Print->click();
    EXPECT_TRUE(log.isEmpty());
}

// ---- language -----------------------------------------------------------------------------

TEST_F(Conditions, newerListFollowsTheLanguage)
{
    // A dispatcher set as main makes setActiveLanguage relabel an already shown list at once.
    fw::LangDispatcher dispatcher;
    fw::LangDispatcher::setMain(&dispatcher);
    QStringList titles;
    fw::setListingFactory([&](QWidget*, fw::ListingKind, const fw::ListingSource&) {
        // Only records titles; unlike FakeListing it logs nothing on destruction.
        struct L : fw::IListing {
            QStringList* t;
            void setTitle(const QString& s) override { *t << s; }
            void preview() override {}
        };
        auto l = std::make_unique<L>();
        l->t = &titles;
        // The unique_ptr to L converts to the factory's IListing pointer on return.
        return l;
    });
    {
        TF_CondicaoLista list;
        list.show();
        const struct {
            int language;
            const char* novo;
            const char* sair;
            const char* exclui;
            const char* localiza;
            const char* title;
        } langs[] = {{2, "&Nuevo", "&Salir", "&Borra", "En&contra", "ListadoCondições Pagamento"},
                     {3, "&New", "E&xit", "&Delete", "&Find", "ReportCondições Pagamento"},
                     {1, "&Novo", "&Sair", "&Exclui", "&Localiza", "Listagem Condições Pagamento"}};
        // Ends on language 1, so switching back is checked as well.
        for (const auto& l : langs) {
            dispatcher.setActiveLanguage(l.language);
            EXPECT_EQ(list.B_Novo->text(), l.novo);
            EXPECT_EQ(list.Novo1->text(), l.novo);
            EXPECT_EQ(list.B_Sair->text(), l.sair);
            EXPECT_EQ(list.B_Exclui->text(), l.exclui);
            EXPECT_EQ(list.B_Localiza->text(), l.localiza);
            // Each click builds a listing titled in the current language; takeLast removes it for
            // the next pass.
            list.B_Print->click();
            EXPECT_EQ(titles.takeLast(), l.title);
        }
    }
    // The inner block has already destroyed the list. Clearing main keeps later tests from
    // reaching this dispatcher after the function returns.
    fw::LangDispatcher::setMain(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need the application object before any test creates one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    startSession();
    // The session is stopped before the result is returned.
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
