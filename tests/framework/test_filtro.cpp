// The filter dialogs as a buyer uses them from the list screens: the criterion dialog of the
// older list (typed or composed criteria, ordering) and the criteria-row dialog of the newer
// list, on a real suite database as the suite user COMPRADOR; and the plain dialog base.
#include "db/Connection.h"
#include "db/Query.h"
#include "framework/C_EntryGrid2.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_Filter.h"
#include "framework/C_FiltroGlobal.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/Exceptions.h"
#include "framework/FormHooks.h"
#include "framework/Guard.h"
#include "framework/dialog_script.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <libpq-fe.h>

using namespace norva;
using test::DialogScript;

namespace {

// A raw connection that admin() uses to create the tables and to read them back behind the
// dialogs.
PGconn* g_admin = nullptr;
// A connection opened as COMPRADOR with role norva_user, adopted by g_db, so the dialogs run with
// only the granted rights.
PGconn* g_user = nullptr;
// The connection named "Data_Base", which every Query in these tests selects by that name.
db::Connection* g_db = nullptr;

// The opening of every message the older dialog shows on a refused criterion. Tests match it with
// startsWith because the server's own text may follow, such as the bad date.
const QString kFilterError = QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");
// Each column is aliased to a quoted upper-case name, which is how criteria and the dialogs' field
// lists name them.
const QString kListSql = QStringLiteral(
    "select codigo \"CODIGO\", nome \"NOME\", valor \"VALOR\", data \"DATA\" from norva.teste_filtro");

// Runs SQL as the admin connection and returns the first column of the first row. It returns an
// empty string when there are no rows or that value is NULL. A failed command records a test
// failure but does not stop the test, and the result is always cleared before returning.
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

// Returns CODIGO of every record in the query's order, so tests check order as well as membership.
// An inactive query yields an empty list.
QList<int> codes(db::Query& q)
{
    QList<int> out;
    if (!q.active())
        return out;
    const int col = q.fieldByName("CODIGO").index();
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, col).toInt();
    return out;
}

// Looks a child up by object name. A missing child records a failure naming it and yields null.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The ASSERT returns from this helper only, not from the calling test, when the text does not
// match exactly one item.
void selectItem(QListWidget* list, const QString& text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << qPrintable(text);
    list->setCurrentItem(items.first());
}

// setCurrentIndex does not emit activated, so the signal is emitted by hand to stand in for a
// user's pick.
void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << qPrintable(text);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// The older list screen over the test table.
class Lista2 : public fw::TF_EntryGrid2 {
public:
    // An older-style list over kListSql on the "Data_Base" connection. The afterOpen hook counts
    // every open, so tests can tell whether a filter reopened the table.
    Lista2()
    {
        setObjectName("Lista2");
        MainTable = new db::Query(this);
        MainTable->setDatabaseName("Data_Base");
        MainTable->setSqlText(kListSql);
        MainTable->afterOpen = [this](db::Query&) { ++opens; };
    }
    // Presses the list's filter button as a user would, which opens the dialog that the active
    // DialogScript then drives.
    void clickFiltro() { B_Filtro->click(); }
    int opens = 0;
};

// The newer list screen over the test table, ordered by code downwards.
class Lista5 : public fw::TF_EntryGrid5 {
public:
    // A newer-style list whose statement is given in parts: the base wrapped as subselect X, the
    // WHERE and ORDER BY markers, and a default order by code, descending. Tests expect that order
    // and its marker to survive every filter.
    Lista5()
    {
        setObjectName("Lista5");
        MainTable->setSql({"select * from (" + kListSql + ") X", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                           "ORDER BY \"CODIGO\" DESC"});
    }
    void clickFiltro() { B_Filtro->click(); }
};

// ---- TF_FiltroGlobal on the older list --------------------------------------------------

TEST(FiltroGlobal, composedCriterionFiltersTheListAndSearchesTheWordOrLiterally)
{
    // The table starts unfiltered with all five rows.
    Lista2 lista;
    lista.show();
    ASSERT_EQ(codes(*lista.MainTable).size(), 5);

    QString memo;
    DialogScript script;
    // The typed answers are consumed in order: "OR" for the "contains" prompt, then the start and
    // end dates for the period prompt.
    script
        .on("F_FiltroGlobal",
            [&](QWidget* dlg) {
                selectItem(child<QListWidget>(dlg, "ListFieldWhere"), "NOME");
                child<QPushButton>(dlg, "B_Contendo")->click();
                child<QPushButton>(dlg, "B_E")->click();
                selectItem(child<QListWidget>(dlg, "ListFieldWhere"), "DATA");
                child<QPushButton>(dlg, "B_Periodo")->click();
                memo = child<QPlainTextEdit>(dlg, "MemoWhere")->toPlainText();
                child<QToolButton>(dlg, "B_OK")->click();
            })
        .type("OR")
        .type("01/01/2024")
        .type("31/12/2024");
    lista.clickFiltro();

    EXPECT_TRUE(script.done());
    EXPECT_FALSE(script.unexpected());
    EXPECT_EQ(memo, " \"NOME\" like '%OR%' AND  \"DATA\" BETWEEN TO_DATE('01/01/2024', 'DD-MM-YYYY') AND "
                    "TO_DATE('31/12/2024', 'DD-MM-YYYY')");
    // Only row 4, 'Tom OR Jerry' dated 2024-02-15, contains upper-case OR and falls in 2024.
    // 'Outro' has no upper-case R, and 'O''Brien' has no OR.
    EXPECT_EQ(codes(*lista.MainTable), QList<int>{4});
    EXPECT_EQ(lista.ULTIMO_CRITERIO_Filtro, memo);
    // The typed values travel as parameters, never in the statement.
    EXPECT_FALSE(lista.MainTable->sqlText().contains("%OR%"));
    EXPECT_FALSE(lista.MainTable->sqlText().contains("2024"));
}

TEST(FiltroGlobal, aSecondCriterionReplacesTheFirstAndAnUnchangedOneDoesNotReopen)
{
    Lista2 lista;
    lista.show();
    // Writes a criterion straight into the memo and accepts. No message may be shown.
    auto runWith = [&](const QString& criterion) {
        DialogScript script;
        script.on("F_FiltroGlobal", [&](QWidget* dlg) {
            child<QPlainTextEdit>(dlg, "MemoWhere")->setPlainText(criterion);
            child<QToolButton>(dlg, "B_OK")->click();
        });
        lista.clickFiltro();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join("|"));
    };

    // The doubled apostrophe matches 'O''Brien' (row 3). The exact 'ab' then matches row 2 but not
    // 'xABy'.
    runWith("\"NOME\" = 'O''Brien'");
    EXPECT_EQ(codes(*lista.MainTable), QList<int>{3});
    runWith("\"NOME\" = 'ab'");
    EXPECT_EQ(codes(*lista.MainTable), QList<int>{2});

    // Re-running the same criterion must not reopen the table, in line with equal literals
    // compiling to equal text.
    const int opens = lista.opens;
    runWith("\"NOME\" = 'ab'");
    EXPECT_EQ(lista.opens, opens);
    EXPECT_EQ(codes(*lista.MainTable), QList<int>{2});
}

// What a buyer may reasonably type: arithmetic on columns and numbers, SYSDATE, || and the plain
// functions, all run by the server with the values bound.
TEST(FiltroGlobal, arithmeticSysdateConcatenationAndFunctionsFilterOnTheServer)
{
    // Each criterion with the sorted codes it must select from the five rows. For example, "VALOR"
    // * 2 + 1 gives 22, 41, 61 and 81 for rows 1 to 4, so only 3 and 4 exceed 41; row 5's null
    // value matches nothing. ROUND(20 / 3, 1) is 6.7, so only row 2 matches.
    const struct {
        const char* criterion;
        QList<int> codes;
    } cases[] = {
        {"\"DATA\" > SYSDATE - 100000", {1, 2, 3, 4}},
        {"\"DATA\" - 1 >= TO_DATE('31/01/2024', 'DD/MM/YYYY')", {3, 4}},
        {"\"VALOR\" * 2 + 1 > 41", {3, 4}},
        {"\"NOME\" || '-' || \"CODIGO\" = 'ab-2'", {2}},
        {"LENGTH(\"NOME\") = 2 OR ABS(- \"VALOR\") = 10.5", {1, 2}},
        {"ROUND(\"VALOR\" / 3, 1) = 6.7", {2}},
        {"TO_NUMBER(TO_CHAR(\"CODIGO\")) = 3 AND UPPER(SUBSTR(NVL(\"NOME\", 'x'), 1, 1)) = 'O'", {3}},
        {"TRUNC(\"DATA\") + 0.5 < TO_DATE('05/01/2024 13:00:00', 'DD/MM/YYYY HH24:MI:SS')", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criterion);
        Lista2 lista;
        lista.show();
        DialogScript script;
        script.on("F_FiltroGlobal", [&](QWidget* dlg) {
            child<QPlainTextEdit>(dlg, "MemoWhere")->setPlainText(QString::fromUtf8(c.criterion));
            child<QToolButton>(dlg, "B_OK")->click();
        });
        lista.clickFiltro();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join("|"));
        // Sorted because kListSql has no ORDER BY, so the server's row order is not fixed.
        QList<int> got = codes(*lista.MainTable);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.codes);
    }
}

TEST(FiltroGlobal, aHiddenRunAddsTheCallersConditionToTheKeptCriterion)
{
    Lista2 lista;
    lista.show();
    // Presets the kept criterion, which matches rows 3, 4 and 5 by their leading letter.
    lista.ULTIMO_CRITERIO_Filtro = "\"NOME\" like 'T%' OR \"NOME\" like 'O%'";
    DialogScript none;
    // Runs without showing a dialog, as the empty list of seen dialogs confirms. Of rows 3, 4 and
    // 5, only row 4 (40) has VALOR over 35; row 5 is null and row 3 is 30.
    lista.AplicaFiltro("\"VALOR\" > 35");
    EXPECT_TRUE(none.seen().empty());
    EXPECT_EQ(codes(*lista.MainTable), QList<int>{4});
    EXPECT_EQ(lista.ULTIMA_CONDICAO_EXTRA, "\"VALOR\" > 35");
}

TEST(FiltroGlobal, acceptingAnEmptyCriterionWrapsTheFirstStatement)
{
    Lista2 lista;
    lista.show();
    // A dialog built directly on the list, with its starting statement set before Filtro is
    // called.
    fw::TF_FiltroGlobal dlg(&lista);
    dlg.setSqlInicial(kListSql);
    DialogScript script;
    script.on("F_FiltroGlobal", [](QWidget* d) { child<QToolButton>(d, "B_OK")->click(); });
    // With nothing typed, the result wraps the starting statement as subselect X, with a space
    // after the opening parenthesis and none before the closing one.
    EXPECT_EQ(dlg.Filtro(*lista.MainTable, false), "SELECT * FROM ( " + kListSql + ") X");
}

TEST(FiltroGlobal, cancellingOrARefusedCriterionLeavesTheListUntouched)
{
    Lista2 lista;
    lista.show();
    const QString sql = lista.MainTable->sqlText();
    const int opens = lista.opens;

    // Cancel after typing, by the button and by Escape in the memo.
    for (const bool escape : {false, true}) {
        bool closed = false;
        DialogScript cancel;
        cancel.on("F_FiltroGlobal", [&](QWidget* dlg) {
            auto* memo = child<QPlainTextEdit>(dlg, "MemoWhere");
            memo->setFocus();
            QTest::keyClicks(memo, "\"NOME\" = 'ab'");
            if (escape)
                QTest::keyClick(memo, Qt::Key_Escape);
            else
                child<QToolButton>(dlg, "B_Cancela")->click();
            // Read right after the click or key, while still inside the handler.
            closed = !dlg->isVisible();
        });
        lista.clickFiltro();
        EXPECT_TRUE(cancel.done());
        EXPECT_TRUE(closed) << (escape ? "Escape" : "B_Cancela");
    }

    // A hostile criterion is refused with the filter message; the dialog stays open.
    bool stayedOpen = false;
    DialogScript refused;
    refused
        .on("F_FiltroGlobal",
            [&](QWidget* dlg) {
                child<QPlainTextEdit>(dlg, "MemoWhere")
                    ->setPlainText("\"NOME\" = 'x'; delete from norva.teste_alvo");
                // The refusal message appears during this click and is answered by the script's ok
                // step. The dialog must still be visible afterwards.
                child<QToolButton>(dlg, "B_OK")->click();
                stayedOpen = dlg->isVisible();
                child<QToolButton>(dlg, "B_Cancela")->click();
            })
        .ok();
    lista.clickFiltro();
    EXPECT_TRUE(refused.done());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(refused.messages().size(), 1);
    EXPECT_TRUE(refused.messages().at(0).startsWith(kFilterError));

    // After both cancels and the refusal, the statement, the open count and the kept criterion are
    // all unchanged.
    EXPECT_EQ(lista.MainTable->sqlText(), sql);
    EXPECT_EQ(lista.opens, opens);
    EXPECT_TRUE(lista.ULTIMO_CRITERIO_Filtro.isEmpty());
    // teste_alvo still holds its single row, so the delete in the refused text never ran.
    EXPECT_EQ(admin("select count(*) from norva.teste_alvo"), "1");
}

TEST(FiltroGlobal, hostileCriteriaAreRefusedWithNothingRun)
{
    const char* hostile[] = {
        "\"NOME\" = 'x'; delete from norva.teste_alvo",
        "\"NOME\" = 'x' -- and the rest",
        "\"NOME\" = 'x' /* hidden */ OR 1 = 1",
        "\"CODIGO\" IN (select id from norva.teste_alvo)",
        "exists (select 1 from norva.teste_alvo)",
        "norva.teste_alvo.id = 1",
        "\"NOME\" = version()",
        "pg_sleep(5) IS NULL",
        "\"NOME\" = 'x' UNION select nome from norva.teste_alvo",
        "\"NOME\" = :CODIGO",
    };
    // One opened list query, shared by every case.
    db::Query table;
    table.setDatabaseName("Data_Base");
    table.setSqlText(kListSql);
    table.open();
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        fw::TF_FiltroGlobal dlg;
        dlg.setSqlInicial(kListSql);
        dlg.setCriterio(QString::fromUtf8(text));
        int runs = 0;
        // Counts opens of the dialog's own query. Zero after Filtro shows that nothing was sent to
        // the server.
        dlg.Query1->beforeOpen = [&](db::Query&) { ++runs; };
        DialogScript script;
        script.ok();
        // The hidden run (AplicaFiltro) ends the caller's action after the message.
        EXPECT_THROW(dlg.Filtro(table, true), fw::EAbort);
        EXPECT_EQ(runs, 0);
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages().at(0).startsWith(kFilterError));
    }
    EXPECT_EQ(admin("select count(*) from norva.teste_alvo"), "1");
}

TEST(FiltroGlobal, valuesAreCheckedByTheFieldsKindBeforeTheyReachTheMemo)
{
    Lista2 lista;
    lista.show();
    QString memo;
    DialogScript script;
    // Each type or ok step answers the next prompt or message in turn. The value "x" is asked
    // before the missing field is reported, and each rejected value is followed by its message.
    script
        .on("F_FiltroGlobal",
            [&](QWidget* dlg) {
                auto* fields = child<QListWidget>(dlg, "ListFieldWhere");
                auto* text = child<QPlainTextEdit>(dlg, "MemoWhere");
                child<QPushButton>(dlg, "B_Igual")->click(); // no field chosen
                selectItem(fields, "DATA");
                child<QPushButton>(dlg, "B_Igual")->click(); // 31/02/2024
                EXPECT_TRUE(text->toPlainText().isEmpty());
                child<QPushButton>(dlg, "B_Igual")->click(); // 05/01/2024
                child<QPushButton>(dlg, "B_OU")->click();
                selectItem(fields, "VALOR");
                child<QPushButton>(dlg, "B_MaiorIgual")->click(); // abc
                child<QPushButton>(dlg, "B_MaiorIgual")->click(); // 39,5
                child<QPushButton>(dlg, "B_OU")->click();
                selectItem(fields, "NOME");
                child<QPushButton>(dlg, "B_Igual")->click(); // O'Brien
                // The comma in 39,5 is written as 39.5, and the apostrophe in O'Brien is doubled.
                memo = text->toPlainText();
                child<QToolButton>(dlg, "B_OK")->click();
            })
        .type("x")
        .ok()
        .type("31/02/2024")
        .ok()
        .type("05/01/2024")
        .type("abc")
        .ok()
        .type("39,5")
        .type("O'Brien");
    lista.clickFiltro();

    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.messages(), QStringList({"Selecione um campo disponível!",
                                              "Data Inválida!\n\rEstilo válido : DD/MM/AAAA", "Número Inválido!"}));
    EXPECT_EQ(memo, " \"DATA\" = TO_DATE('05/01/2024', 'DD-MM-YYYY') OR  \"VALOR\" >= 39.5 OR  \"NOME\" = 'O''Brien'");
    QList<int> found = codes(*lista.MainTable);
    std::sort(found.begin(), found.end());
    // DATA = 05/01/2024 selects row 1, VALOR >= 39.5 selects row 4 and the name selects row 3.
    EXPECT_EQ(found, QList<int>({1, 3, 4}));
}

TEST(FiltroGlobal, theServersRefusalIsShownAndTheDialogStays)
{
    Lista2 lista;
    lista.show();
    DialogScript script;
    script
        .on("F_FiltroGlobal",
            [&](QWidget* dlg) {
                // The criterion passes the local grammar, but the server rejects the impossible
                // date.
                child<QPlainTextEdit>(dlg, "MemoWhere")->setPlainText("\"DATA\" = TO_DATE('31/02/2024', 'DD-MM-YYYY')");
                child<QToolButton>(dlg, "B_OK")->click();
                EXPECT_TRUE(dlg->isVisible());
                child<QToolButton>(dlg, "B_Cancela")->click();
            })
        .ok();
    lista.clickFiltro();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().at(0).startsWith(kFilterError));
    // The server's text is appended to the standard opening and carries the bad date.
    EXPECT_TRUE(script.messages().at(0).contains("31/02/2024")) << qPrintable(script.messages().at(0));
    // The list keeps all five rows after the refusal.
    EXPECT_EQ(codes(*lista.MainTable).size(), 5);
}

TEST(FiltroGlobal, orderingAcceptsOnlyTheListedColumns)
{
    Lista2 lista;
    lista.show();
    // What the list kept: a title click's quoted name, plus a column the statement lost.
    lista.ULTIMO_ORDER_BY_Filtro = "\"VALOR\" desc,\"SUMIU\"";
    QStringList chosen, available;
    DialogScript script;
    script.on("F_FiltroGlobal", [&](QWidget* dlg) {
        auto* left = child<QListWidget>(dlg, "ListFieldOrder");
        auto* right = child<QListWidget>(dlg, "ListFieldOrderSelect");
        selectItem(left, "NOME");
        child<QCheckBox>(dlg, "ckDesc")->setChecked(true);
        child<QPushButton>(dlg, "B_adiciona")->click();
        for (int i = 0; i < right->count(); ++i)
            chosen << right->item(i)->text();
        for (int i = 0; i < left->count(); ++i)
            available << left->item(i)->text();
        child<QToolButton>(dlg, "B_OK")->click();
    });
    lista.clickFiltro();
    // The kept entry shows unquoted, "SUMIU" is dropped because it is not listed, and the new
    // choice follows it.
    EXPECT_EQ(chosen, QStringList({"VALOR desc", "NOME desc"}));
    // Chosen columns leave the left list, so only the unused ones remain.
    EXPECT_EQ(available, QStringList({"CODIGO", "DATA"}));
    EXPECT_EQ(lista.ULTIMO_ORDER_BY_Filtro, "\"VALOR\" desc,\"NOME\" desc");
    // The order is appended after the ORDER BY marker with the names quoted again.
    EXPECT_TRUE(lista.MainTable->sqlText().endsWith("/* Clausula ORDER BY */ order by \"VALOR\" desc,\"NOME\" desc"));
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({5, 4, 3, 2, 1})); // no value is the greatest, as in Oracle
}

// ---- TF_FiltroGlobal2 on the newer list ---------------------------------------------------

// Fills the dialog's rows: each row is connective, field, operator, first and second value.
void fillRows(QWidget* dlg, const std::vector<QStringList>& rows)
{
    // The ASSERT leaves only this helper when the widget is not a TF_FiltroGlobal2.
    auto* f = qobject_cast<fw::TF_FiltroGlobal2*>(dlg);
    ASSERT_NE(f, nullptr);
    for (const QStringList& row : rows) {
        f->nbInsert->click();
        // Runs any pending deferred deletions before rows() is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The row index is the criteria cursor's position after the insert.
        const int at = f->Q_Criterio->recNo();
        const fw::TF_FiltroGlobal2::CriteriaRow& r = f->rows().at(size_t(at));
        choose(r.DBComboBox3, row.value(0));
        choose(r.DBComboBox1, row.value(1));
        choose(r.DBComboBox2, row.value(2));
        // Empty values are not typed, leaving a read-only field untouched.
        if (!row.value(3).isEmpty())
            QTest::keyClicks(r.DBEdit1, row.value(3));
        if (!row.value(4).isEmpty())
            QTest::keyClicks(r.DBEdit2, row.value(4));
    }
}

// Counts kept criteria rows, treating an inactive criteria query as none.
int criteriaRows(Lista5& lista)
{
    return lista.Q_Criterio_Filtro2->active() ? lista.Q_Criterio_Filtro2->recordCount() : 0;
}

TEST(FiltroGlobal2, apostrophesAndTheWordOrAreSearchedLiterally)
{
    Lista5 lista;
    lista.show();
    DialogScript script;
    script.on("F_FiltroGlobal2", [](QWidget* dlg) {
        // 'O'Brien' selects row 3, and the literal 'Tom OR Jerry' selects row 4, listed as 4, 3 by
        // the default descending order.
        fillRows(dlg, {{"E", "NOME", "IGUAL", "O'Brien"}, {"OU", "NOME", "IGUAL", "Tom OR Jerry"}});
        child<QToolButton>(dlg, "B_OK")->click();
    });
    lista.clickFiltro();
    EXPECT_TRUE(script.messages().isEmpty()) << qPrintable(script.messages().join("|"));
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({4, 3}));
    EXPECT_EQ(criteriaRows(lista), 2);
    EXPECT_FALSE(lista.MainTable->sqlText().contains("Brien"));
    // The default order stays after its marker, on the next line.
    EXPECT_TRUE(lista.MainTable->sqlText().endsWith("/* Clausula ORDER BY */\nORDER BY \"CODIGO\" DESC"));
}

TEST(FiltroGlobal2, betweenDatesAndAWrongDate)
{
    Lista5 lista;
    lista.show();
    DialogScript january;
    january.on("F_FiltroGlobal2", [](QWidget* dlg) {
        // January 2024 holds rows 1 (05/01) and 2 (31/01).
        fillRows(dlg, {{"E", "DATA", "ENTRE", "01/01/2024", "31/01/2024"}});
        child<QToolButton>(dlg, "B_OK")->click();
    });
    lista.clickFiltro();
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({2, 1}));
    EXPECT_EQ(criteriaRows(lista), 1);

    DialogScript wrong;
    wrong
        .on("F_FiltroGlobal2",
            [](QWidget* dlg) {
                auto* f = qobject_cast<fw::TF_FiltroGlobal2*>(dlg);
                // Reopening shows the row accepted last time.
                ASSERT_EQ(f->rows().size(), 1u); // the accepted rows come back
                QLineEdit* second = f->rows().at(0).DBEdit2;
                second->selectAll();
                QTest::keyClicks(second, "31/02/2024");
                child<QToolButton>(dlg, "B_OK")->click();
            })
        .ok();
    lista.clickFiltro();
    EXPECT_EQ(wrong.messages(), QStringList{"Data Inválida!\n\rFormato válido : DD/MM/AAAA"});
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({2, 1}));
    // The rows that failed are not kept: the next run starts from January again.
    ASSERT_EQ(criteriaRows(lista), 1);
    lista.Q_Criterio_Filtro2->first();
    // The kept row still holds the January end date, not the rejected 31/02/2024.
    EXPECT_EQ(lista.Q_Criterio_Filtro2->fieldByName("valor2").asString().trimmed(), "31/01/2024");
}

TEST(FiltroGlobal2, deletingEveryRowRemovesTheFilterAndKeepsTheOrder)
{
    Lista5 lista;
    lista.show();
    DialogScript first;
    first.on("F_FiltroGlobal2", [](QWidget* dlg) {
        // One value quoted and one bare, and both match: 'ab' is row 2 and xABy is row 1.
        fillRows(dlg, {{"E", "NOME", "DENTRO", "'ab', xABy"}});
        child<QToolButton>(dlg, "B_OK")->click();
    });
    lista.clickFiltro();
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({2, 1}));

    DialogScript clear;
    clear.on("F_FiltroGlobal2", [](QWidget* dlg) {
        auto* f = qobject_cast<fw::TF_FiltroGlobal2*>(dlg);
        // Deletes until the criteria set is empty, then accepts with no rows at all.
        while (!f->Q_Criterio->isEmpty())
            f->nbDelete->click();
        child<QToolButton>(dlg, "B_OK")->click();
    });
    lista.clickFiltro();
    EXPECT_EQ(codes(*lista.MainTable), QList<int>({5, 4, 3, 2, 1}));
    // With no rows, no WHERE is added and all five rows return in the default order.
    EXPECT_FALSE(lista.MainTable->sqlText().contains("WHERE"));
    EXPECT_EQ(criteriaRows(lista), 0);
}

TEST(FiltroGlobal2, aCriterionTheServerRefusesKeepsTheList)
{
    Lista5 lista;
    lista.show();
    const QString sql = lista.MainTable->sqlText();
    DialogScript script;
    script
        .on("F_FiltroGlobal2",
            [](QWidget* dlg) {
                // 'abc' against a numeric column is refused by the server, not by the dialog.
                fillRows(dlg, {{"E", "VALOR", "IGUAL", "abc"}});
                child<QToolButton>(dlg, "B_OK")->click();
            })
        .ok();
    lista.clickFiltro();
    EXPECT_EQ(script.messages(), QStringList{"Erro no Critério de Seleção!"});
    EXPECT_EQ(lista.MainTable->sqlText(), sql);
    EXPECT_EQ(codes(*lista.MainTable).size(), 5);
    // A failed run keeps no criteria rows.
    EXPECT_EQ(criteriaRows(lista), 0);
}

TEST(FiltroGlobal2, rowsFollowTheirOperatorAndCancelKeepsNothing)
{
    Lista5 lista;
    lista.show();
    DialogScript script;
    script.on("F_FiltroGlobal2", [](QWidget* dlg) {
        auto* f = qobject_cast<fw::TF_FiltroGlobal2*>(dlg);
        // A new row starts with "E", the first listed column and "IGUAL".
        f->nbInsert->click();
        const fw::TF_FiltroGlobal2::CriteriaRow& r = f->rows().at(0);
        // A new row: "E", the first column, "IGUAL"; no second value.
        EXPECT_EQ(r.DBComboBox3->currentText(), "E");
        EXPECT_EQ(r.DBComboBox1->currentText(), "CODIGO");
        EXPECT_EQ(r.DBComboBox2->currentText(), "IGUAL");
        EXPECT_TRUE(r.DBEdit2->isReadOnly());
        EXPECT_FALSE(r.DBEdit1->isReadOnly());

        // Only "ENTRE" opens the second value.
        choose(r.DBComboBox2, "ENTRE");
        EXPECT_FALSE(r.DBEdit2->isReadOnly());
        QTest::keyClicks(r.DBEdit1, "1");
        QTest::keyClicks(r.DBEdit2, "3");
        // Leaving "ENTRE" clears and locks the second value but keeps the first.
        choose(r.DBComboBox2, "MAIOR");
        EXPECT_TRUE(r.DBEdit2->isReadOnly());
        EXPECT_EQ(r.DBEdit2->text(), "");
        EXPECT_EQ(r.DBEdit1->text(), "1");
        // "NULO" needs no value, so the first is cleared and locked too.
        choose(r.DBComboBox2, "NULO");
        EXPECT_EQ(r.DBEdit1->text(), "");
        EXPECT_TRUE(r.DBEdit1->isReadOnly());
        // Cancelling keeps no rows and leaves the list unfiltered.
        child<QToolButton>(dlg, "B_Cancela")->click();
    });
    lista.clickFiltro();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(criteriaRows(lista), 0);
    EXPECT_EQ(codes(*lista.MainTable).size(), 5);
}

// ---- TFilter --------------------------------------------------------------------------------

TEST(Filter, enterBreaksALineInAMemoAndMovesOnElsewhereAndBothButtonsClose)
{
    // The plain dialog base with a line edit and a memo placed in its client area.
    fw::TFilter dlg;
    auto* layout = new QVBoxLayout(dlg.ClientArea());
    auto* edit = new QLineEdit(dlg.ClientArea());
    auto* memo = new QPlainTextEdit(dlg.ClientArea());
    layout->addWidget(edit);
    layout->addWidget(memo);
    dlg.show();
    // The window must be active for setFocus and hasFocus to take effect under QTest.
    QApplication::setActiveWindow(&dlg);
    edit->setFocus();
    // Return in a line edit moves focus on to the memo, while inside the memo it breaks the line.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    EXPECT_EQ(memo->toPlainText(), "a\nb");
    // The OK button's width is fixed at 76.
    EXPECT_EQ(dlg.B_OK->width(), 76);
    dlg.B_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    // Shown again so the cancel button can be checked on its own.
    dlg.show();
    dlg.B_Cancela->click();
    EXPECT_FALSE(dlg.isVisible());
}

// Writes a picture of each dialog with sample criteria typed in, then cancels, so nothing is
// filtered.
TEST(Filter, pictures)
{
    // For a look at the dialogs as a buyer sees them.
    Lista2 lista;
    lista.show();
    DialogScript script;
    script.on("F_FiltroGlobal", [](QWidget* dlg) {
        child<QPlainTextEdit>(dlg, "MemoWhere")->setPlainText("\"NOME\" like '%OR%' AND \"VALOR\" > 10");
        // The capture must produce a non-empty result.
        EXPECT_FALSE(test::grabToPng(dlg, "filtro_global.png").isEmpty());
        child<QToolButton>(dlg, "B_Cancela")->click();
    });
    lista.clickFiltro();
    Lista5 lista5;
    lista5.show();
    DialogScript script5;
    script5.on("F_FiltroGlobal2", [](QWidget* dlg) {
        fillRows(dlg, {{"E", "DATA", "ENTRE", "01/01/2024", "31/01/2024"}, {"OU", "NOME", "CONTENDO", "OR"}});
        EXPECT_FALSE(test::grabToPng(dlg, "filtro_global2.png").isEmpty());
        child<QToolButton>(dlg, "B_Cancela")->click();
    });
    lista5.clickFiltro();
}

} // namespace

int main(int argc, char** argv)
{
    // Uses a widget application because the dialogs and list screens are widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    g_admin = test::openRawConnection();
    // Test table, whose five rows are the data behind every expected list of codes above. Row 5
    // has null value and date.
    admin("create table norva.teste_filtro (codigo integer primary key, nome varchar(60), valor numeric(12,2), "
          "data oracle.date)");
    admin("insert into norva.teste_filtro values "
          "(1, 'xABy', 10.50, '2024-01-05'), (2, 'ab', 20, '2024-01-31'), (3, 'O''Brien', 30, '2024-02-01'), "
          "(4, 'Tom OR Jerry', 40, '2024-02-15'), (5, 'Outro', null, null)");
    // A table no criterion may touch. Tests read its row count back to show that no statement
    // reached it.
    admin("create table norva.teste_alvo (id integer, nome text)");
    admin("insert into norva.teste_alvo values (1, 'alvo')");
    // Rights for the role the suite user switches to.
    admin("grant select, insert, update, delete on norva.teste_filtro, norva.teste_alvo to norva_user");

    g_user = test::openRawConnection("COMPRADOR");
    // Switches to norva_user, so criteria run with only the granted rights.
    PQclear(PQexec(g_user, "set role norva_user"));
    g_db = new db::Connection;
    g_db->setDatabaseName("Data_Base");
    // The "Data_Base" connection takes over the COMPRADOR session, so every Query runs as that
    // user.
    g_db->adopt(g_user);
    // An error a handler leaves unhandled fails the test instead of waiting in a message box.
    fw::setExceptionHandler([](QObject*, const std::exception& e) { ADD_FAILURE() << "unhandled: " << e.what(); });
    // Both dialogs are registered before any test runs.
    fw::TF_FiltroGlobal::Register();
    fw::TF_FiltroGlobal2::Register();

    const int rc = RUN_ALL_TESTS();
    // g_db is deleted before the connection it adopted is finished.
    delete g_db;
    PQfinish(g_user);
    PQfinish(g_admin);
    return rc;
}
