// The detail bases (TF_DetailGrid2, TF_DetailGrid5) through the sample screens of payment
// conditions: the modal windows are driven like a user would, and what was saved is read back
// from the database.
#include "db/Connection.h"
#include "db/Query.h"
#include "framework/Exceptions.h"
#include "framework/SampleScreens.h"
#include "framework/SampleSession.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace norva;
using namespace norva::sample;
using State = db::Query::State;

namespace {

// Fixture shared by every test: each one starts from reset rights and two seeded conditions, 9201
// and 9202. Their descriptions start with "ZZ ", so setup and teardown can remove every row the
// tests create by that prefix alone, including rows saved under new ids.
struct Detail : ::testing::Test {
    void SetUp() override
    {
        // Rights are reset before seeding, so no test inherits operations that another test
        // withheld through setRights or a per-screen rights row.
        clearRights();
        // Removes what an interrupted earlier run may have left, so the insert below does not meet
        // rows that already carry ids 9201 or 9202.
        admin("delete from norva_mat.condicao_pagamento_compra where descricao like 'ZZ %'");
        admin("insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao, desconto)"
              " values (9201, 'ZZ Trinta dias', 1), (9202, 'ZZ Sessenta dias', 2)");
        // Only 9201 gets a parcel: 100 percent on the lowest-coded payment form. The delete test
        // later checks that this parcel is gone together with its condition.
        admin("insert into norva_mat.condicao_pagamento_compra_item (id_condicao_pagamento_compra, codigo_forma_pagamento, percentual_pagamento)"
              " select 9201, min(codigo_forma_pagamento), 100 from norva_mat.forma_pagamento");
        // Discards the error messages collected while seeding, so each test's takeErrors() returns
        // only what its own clicks produced.
        takeErrors();
    }
    void TearDown() override
    {
        // Deleting by prefix also removes rows the tests saved under ids chosen by the screens,
        // such as 'ZZ Noventa dias'.
        admin("delete from norva_mat.condicao_pagamento_compra where descricao like 'ZZ %'");
        clearRights();
        // Every test has to leave the connection outside a transaction; a test that opened one and
        // neither committed nor rolled back fails here.
        EXPECT_FALSE(database().inTransaction());
    }
};

// Reads one column of a condition straight through admin(), not through the screens' datasets, so
// assertions see what the database really holds. Column and id are pasted into the SQL unquoted. A
// deleted row reads back as an empty string, as the delete test expects.
QString stored(const QString& column, int id)
{
    return admin(QString("select %1 from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = %2").arg(column).arg(id));
}

// Counts descriptions matching a LIKE pattern, so '%' is a wildcard. For example, 'ZZ D%o
// chamador' matches both 'ZZ Do chamador' and 'ZZ Dentro do chamador'. The pattern sits inside
// single quotes, so it must not contain one.
int countLike(const QString& pattern)
{
    return adminInt("select count(*) from norva_mat.condicao_pagamento_compra where descricao like '" + pattern + "'");
}

// Replaces an edit's whole text with real key events, so the edit's key and change handling runs
// as it would for a user. Focus comes first, so this edit becomes the window's focus widget, which
// the leave-handler test depends on. Select-all plus Backspace clears the old text. With empty
// text the edit is left empty and its field reads as null.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

// Casts a modal window to the expected screen class. On failure it records a test failure naming
// the class actually found (or "no window" for null) and returns null. Callers follow with
// ASSERT_TRUE, which then returns from the answering lambda only.
template <class F>
F* as(QWidget* w)
{
    auto* f = qobject_cast<F*>(w);
    EXPECT_NE(f, nullptr) << (w ? w->metaObject()->className() : "no window");
    return f;
}

// ---- saving -------------------------------------------------------------------------------

TEST_F(Detail, newRecordIsSavedFromTheList)
{
    TF_CondicaoLista2 list;
    list.show();
    // The answerer's steps are used in order, one per modal window that opens. Here the only step
    // drives the detail window that B_Novo opens, and the click below returns only after that
    // window closes.
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe2>(modal);
        ASSERT_TRUE(d);
        // The detail edits the list's own dataset, not a copy. That is why the new row is current
        // in the list afterwards without a reload.
        EXPECT_EQ(d->MainTable, list.Q_Maintable);
        EXPECT_EQ(list.Q_Maintable->state(), State::Insert);
        EXPECT_EQ(d->windowTitle(), "Detalhes Condição Pagamento");
        QTest::keyClicks(d->DBMemo_Descricao, "ZZ Noventa dias");
        // The discount is typed with a decimal comma; the check further down reads it back from
        // the database as 4.5.
        type(d->DBEdit_Desconto, "4,5");
        d->B_Grava->click();
        // A successful Grava hides the modal window, which is what lets B_Novo's click return to
        // the assertions below.
        EXPECT_FALSE(d->isVisible());
    });
    list.B_Novo->click();
    EXPECT_TRUE(answer.done());
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_EQ(countLike("ZZ Noventa dias"), 1);
    EXPECT_EQ(admin("select desconto from norva_mat.condicao_pagamento_compra where descricao = 'ZZ Noventa dias'").toDouble(), 4.5);
    // After the save the list's dataset holds no cached updates, is back in Browse, and stays
    // positioned on the inserted row.
    EXPECT_FALSE(list.Q_Maintable->updatesPending());
    EXPECT_EQ(list.Q_Maintable->state(), State::Browse);
    EXPECT_EQ(list.Q_Maintable->fieldByName("descricao").asString(), "ZZ Noventa dias");
}

TEST_F(Detail, refusedSaveKeepsTheWindowOpenInEditAndCommitsNothing)
{
    TF_CondicaoLista list;
    list.show();
    int commits = 0;
    // OnCommit counts saves that reached the commit step; the refused attempt must not count.
    list.F_CondicaoDetalhe->OnCommit = [&](int) { ++commits; };
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe>(modal);
        ASSERT_TRUE(d);
        type(d->DBEdit_Descricao, "ZZ Desconto demais");
        type(d->DBEdit_Desconto, "150");
        d->B_Grava->click(); // the database refuses a discount above 100
        const QStringList errors = takeErrors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("desconto") || errors[0].contains("check")) << qPrintable(errors[0]);
        EXPECT_TRUE(d->isVisible());
        // Either editing state is accepted. What matters is that the dataset keeps the typed
        // values, so the user can correct them and save again.
        EXPECT_TRUE(d->MainTable->state() == State::Edit || d->MainTable->state() == State::Insert);
        // The refused save ended its own transaction, so the connection is idle again before the
        // retry.
        EXPECT_FALSE(database().inTransaction());
        EXPECT_EQ(countLike("ZZ Desconto demais"), 0);
        EXPECT_EQ(commits, 0);
        // The user corrects the value and saves again.
        type(d->DBEdit_Desconto, "15");
        d->B_Grava->click();
        EXPECT_FALSE(d->isVisible());
    });
    list.B_Novo->click();
    EXPECT_TRUE(answer.done());
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_EQ(countLike("ZZ Desconto demais"), 1);
    // Exactly one commit: only the corrected save called the hook.
    EXPECT_EQ(commits, 1);
}

// A save inside a transaction the caller opened is a savepoint of it: a refused save undoes
// only itself, a good one leaves committing to the caller.
TEST_F(Detail, saveInsideTheCallersTransactionJoinsItAndNeverEndsIt)
{
    TF_CondicaoLista list;
    list.show();
    db::Connection& db = database();
    // The caller's transaction is opened before the screen saves anything, and its own insert of
    // 9203 stays uncommitted until the commit at the end.
    db.startTransaction();
    db.execute("insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao, desconto)"
               " values (9203, 'ZZ Do chamador', 0)");
    // Counts row 9203 with a fresh query on "Data_Base", the same name the OnCommit test uses to
    // join the saving transaction. It returns true only while the caller's uncommitted insert is
    // still visible, that is, while the caller's transaction survives.
    auto callersRowSeen = [] {
        db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({"select count(*) from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = 9203"});
        q.open();
        return q.field(0).asString() == "1";
    };
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe>(modal);
        ASSERT_TRUE(d);
        type(d->DBEdit_Descricao, "ZZ Dentro do chamador");
        type(d->DBEdit_Desconto, "150");
        d->B_Grava->click(); // refused by the database
        EXPECT_EQ(takeErrors().size(), 1);
        EXPECT_TRUE(db.inTransaction()) << "the caller's transaction was ended by a failed save";
        // If the refused save had rolled back the whole transaction instead of its own part, the
        // caller's row would have vanished here.
        EXPECT_TRUE(callersRowSeen());
        type(d->DBEdit_Desconto, "15");
        d->B_Grava->click();
        EXPECT_FALSE(d->isVisible());
    });
    list.B_Novo->click();
    EXPECT_TRUE(answer.done());
    EXPECT_TRUE(db.inTransaction()) << "the save committed the caller's transaction";
    // countLike goes through admin(), which sees 0 here even though both rows exist inside the
    // open transaction. So it reads only committed data, and the commit below is what makes the
    // rows appear.
    EXPECT_EQ(countLike("ZZ D%o chamador"), 0); // nothing committed yet
    db.commit();
    EXPECT_EQ(countLike("ZZ Do chamador"), 1);
    EXPECT_EQ(countLike("ZZ Dentro do chamador"), 1);
}

TEST_F(Detail, onCommitRunsInsideTheSavingTransaction)
{
    TF_CondicaoLista2 list;
    list.show();
    // B_Altera opens the detail on the current row, so 9202 is made current first.
    ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9202));
    QList<int> calls;
    bool insideTransaction = false;
    QString seenByTransaction;
    // The hook records the kind it receives; a change saved through Altera is reported as 0, while
    // the delete test sees 1.
    list.F_CondicaoDetalhe2->OnCommit = [&](int kind) {
        calls << kind;
        insideTransaction = database().inTransaction();
        // What the hook does joins the same transaction: it sees the applied change.
        db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({"select descricao from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = 9202"});
        q.open();
        seenByTransaction = q.field(0).asString();
    };
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe2>(modal);
        ASSERT_TRUE(d);
        d->DBMemo_Descricao->setPlainText("ZZ Sessenta dias corridos");
        d->B_Grava->click();
    });
    list.B_Altera->click();
    // One call only: the save ran the hook once, with kind 0.
    EXPECT_EQ(calls, QList<int>{0});
    EXPECT_TRUE(insideTransaction);
    EXPECT_EQ(seenByTransaction, "ZZ Sessenta dias corridos");
    EXPECT_EQ(stored("descricao", 9202), "ZZ Sessenta dias corridos");
}

TEST_F(Detail, leaveHandlerOfTheFocusedEditRunsBeforeSaving)
{
    TF_CondicaoLista2 list;
    list.show();
    ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9201));
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe2>(modal);
        ASSERT_TRUE(d);
        // The discount is emptied and "&Grava" clicked at once: speed buttons take no focus, so
        // the edit is never left; its leave handler still has to turn the empty value into 0.
        type(d->DBEdit_Desconto, "");
        EXPECT_TRUE(d->MainTable->fieldByName("desconto").isNull());
        EXPECT_EQ(d->focusWidget(), d->DBEdit_Desconto);
        // Resets the counter, so only leave calls caused by the Grava click are counted.
        d->leaveCalls = 0;
        d->B_Grava->click();
        EXPECT_EQ(d->leaveCalls, 1);
        EXPECT_TRUE(d->DBEdit_Desconto->OnExit != nullptr);
    });
    list.B_Altera->click();
    EXPECT_EQ(takeErrors(), QStringList());
    // The leave handler turned the emptied discount into 0 before the row was written.
    EXPECT_EQ(stored("desconto", 9201).toDouble(), 0.0);
}

TEST_F(Detail, novoButtonSavesAndStartsTheNextRecord)
{
    TF_CondicaoLista2 list;
    list.show();
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        auto* d = as<TF_CondicaoDetalhe2>(modal);
        ASSERT_TRUE(d);
        d->DBMemo_Descricao->setPlainText("ZZ Primeira");
        // Remembers the show count, so the assertion below proves that Novo ran the show handler
        // once more to prepare the next record.
        const int shows = d->showCalls;
        d->B_Novo->click();
        // Novo first saves the pending record, then puts the dataset into Insert for the next one,
        // all without closing the window.
        EXPECT_EQ(countLike("ZZ Primeira"), 1);
        EXPECT_EQ(d->MainTable->state(), State::Insert);
        EXPECT_EQ(d->showCalls, shows + 1); // the show handler prepares the new record
        d->DBMemo_Descricao->setPlainText("ZZ Segunda");
        d->B_Grava->click();
    });
    list.B_Novo->click();
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_EQ(countLike("ZZ Segunda"), 1);
}

// ---- closing ------------------------------------------------------------------------------

TEST_F(Detail, closingWithChangesAsksAndFollowsTheAnswer)
{
    // Expected outcome per button of the "save changes?" question: No discards and closes, Cancel
    // keeps the window open without saving, Yes saves and closes.
    const struct {
        const char* button;
        bool saved;
        bool stillOpen;
    } answers[] = {{"No", false, false}, {"Cancel", false, true}, {"Yes", true, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.button);
        // Each round uses a fresh list; the update at the end of the loop restores 9202's
        // description, so every round starts from 'ZZ Sessenta dias'.
        TF_CondicaoLista2 list;
        list.show();
        ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9202));
        bool openAfter = false;
        test::ModalAnswerer answer;
        answer
            .then([&](QWidget* modal) {
                auto* d = as<TF_CondicaoDetalhe2>(modal);
                ASSERT_TRUE(d);
                d->DBMemo_Descricao->setPlainText("ZZ Alterada");
                d->B_Sair->click();
                // Read after the question has been answered, since B_Sair's click returns only
                // once that box is gone.
                openAfter = d->isVisible();
            })
            .click(a.button);
        list.B_Altera->click();
        EXPECT_TRUE(answer.done());
        // Two modal windows are expected: the detail itself, then the question raised by closing
        // it with a changed description.
        ASSERT_EQ(answer.seen().size(), 2u);
        EXPECT_EQ(answer.seen()[1].text, "Dados alterados. Deseja gravar o registro?");
        EXPECT_EQ(openAfter, a.stillOpen);
        EXPECT_EQ(stored("descricao", 9202), a.saved ? "ZZ Alterada" : "ZZ Sessenta dias");
        EXPECT_EQ(list.Q_Maintable->state(), State::Browse);
        EXPECT_FALSE(list.Q_Maintable->updatesPending());
        EXPECT_EQ(list.Q_Maintable->fieldByName("descricao").asString(), a.saved ? "ZZ Alterada" : "ZZ Sessenta dias");
        admin("update norva_mat.condicao_pagamento_compra set descricao = 'ZZ Sessenta dias' where id_condicao_pagamento_compra = 9202");
    }
}

TEST_F(Detail, newerBaseAsksInItsLanguageAfterTheLeaveHandler)
{
    TF_CondicaoLista list;
    list.show();
    // This base's list exposes its dataset as MainTable, where the older one uses Q_Maintable.
    ASSERT_TRUE(list.MainTable->locate("id_condicao_pagamento_compra", 9201));
    test::ModalAnswerer answer;
    answer
        .then([&](QWidget* modal) {
            auto* d = as<TF_CondicaoDetalhe>(modal);
            ASSERT_TRUE(d);
            type(d->DBEdit_Descricao, "ZZ Trinta e um dias");
            d->leaveCalls = 0;
            d->B_Sair->click();
            // The leave handler of the focused edit ran once, before the question that the next
            // step answers.
            EXPECT_EQ(d->leaveCalls, 1);
        })
        .click("Yes");
    list.B_Altera->click();
    ASSERT_EQ(answer.seen().size(), 2u);
    EXPECT_EQ(answer.seen()[1].text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(stored("descricao", 9201), "ZZ Trinta e um dias");
}

TEST_F(Detail, closingWithoutChangesAsksNothing)
{
    TF_CondicaoLista2 list;
    list.show();
    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) { as<TF_CondicaoDetalhe2>(modal)->B_Sair->click(); });
    list.B_Altera->click();
    // Only the detail window itself was seen. unexpected() being false shows that no other modal
    // window opened when closing an unchanged record.
    EXPECT_EQ(answer.seen().size(), 1u);
    EXPECT_FALSE(answer.unexpected());
}

// ---- deleting -----------------------------------------------------------------------------

TEST_F(Detail, olderBaseDeletesAfterTheQuestion)
{
    // The older base asks before deleting. No must leave the row in place, Yes must remove it from
    // both the database and the list.
    for (const char* button : {"No", "Yes"}) {
        SCOPED_TRACE(button);
        TF_CondicaoLista2 list;
        list.show();
        ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9202));
        test::ModalAnswerer answer;
        answer.click(button);
        list.B_Exclui->click();
        ASSERT_EQ(answer.seen().size(), 1u);
        EXPECT_EQ(answer.seen()[0].text, "Deseja excluir registro?");
        const bool deleted = QString(button) == "Yes";
        EXPECT_EQ(adminInt("select count(*) from norva_mat.condicao_pagamento_compra where id_condicao_pagamento_compra = 9202"),
                  deleted ? 0 : 1);
        // locate() finds the row only if the list still holds it, so it checks that the list's
        // dataset matches the database after the delete.
        EXPECT_EQ(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9202), !deleted);
        EXPECT_FALSE(list.Q_Maintable->updatesPending());
    }
}

TEST_F(Detail, newerBaseDeletesWithoutQuestionOnlyOnAPresetYes)
{
    TF_CondicaoLista list;
    list.show();
    TF_CondicaoDetalhe* d = list.F_CondicaoDetalhe;
    QList<int> commits;
    d->OnCommit = [&](int kind) { commits << kind; };
    ASSERT_TRUE(list.MainTable->locate("id_condicao_pagamento_compra", 9201));
    // This answerer has no steps and only records windows; its empty seen() at the end proves
    // neither call asked anything.
    test::ModalAnswerer none(2000);
    // The last argument is a preset answer. With 0 nothing is deleted and the hook is not called.
    d->ExcluiRegistro(list.MainTable, false, 0);
    EXPECT_EQ(stored("descricao", 9201), "ZZ Trinta dias");
    EXPECT_TRUE(commits.isEmpty());
    // With mrYes preset, the delete runs without a question and the hook is called once with kind
    // 1.
    d->ExcluiRegistro(list.MainTable, false, TF_CondicaoDetalhe::mrYes);
    EXPECT_EQ(stored("descricao", 9201), "");
    EXPECT_EQ(commits, QList<int>{1});
    EXPECT_TRUE(none.seen().empty()); // no question was asked
    // The condition's parcels went with it.
    EXPECT_EQ(adminInt("select count(*) from norva_mat.condicao_pagamento_compra_item where id_condicao_pagamento_compra = 9201"), 0);
}

TEST_F(Detail, failedDeleteIsRolledBackAndTheRecordStays)
{
    TF_CondicaoLista list;
    list.show();
    TF_CondicaoDetalhe* d = list.F_CondicaoDetalhe;
    // The hook throws during the delete. That error must undo the delete and reach the error list
    // as its only message.
    d->OnCommit = [](int) { throw fw::Error("O título vinculado impede a exclusão."); };
    ASSERT_TRUE(list.MainTable->locate("id_condicao_pagamento_compra", 9202));
    test::ModalAnswerer answer;
    answer.click("Yes");
    list.B_Exclui->click(); // the button's handler runs through the guard
    EXPECT_EQ(answer.seen().at(0).text, "Deseja excluir registro?");
    EXPECT_EQ(takeErrors(), QStringList{"O título vinculado impede a exclusão."});
    // The row is still there and the list still shows it, so the exception rolled the delete back
    // in both places.
    EXPECT_EQ(stored("descricao", 9202), "ZZ Sessenta dias");
    EXPECT_TRUE(list.MainTable->locate("id_condicao_pagamento_compra", 9202));
    EXPECT_FALSE(list.MainTable->updatesPending());
}

// ---- rights -------------------------------------------------------------------------------

TEST_F(Detail, withheldRightsAreRefusedByTheOperationsThemselves)
{
    TF_CondicaoLista2 list;
    list.show();
    TF_CondicaoDetalhe2* d = list.F_CondicaoDetalhe2;
    ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9201));
    // From what this test checks, the first and third flags refuse inclusion and deletion, while
    // the second refuses changes.
    setRights(true, false, true);
    {
        test::ModalAnswerer answer;
        answer.click("OK");
        // NovoRegistro shows the refusal, throws EAbort, and leaves the dataset in Browse without
        // starting an insert.
        EXPECT_THROW(d->NovoRegistro(list.Q_Maintable), fw::EAbort);
        ASSERT_EQ(answer.seen().size(), 1u);
        EXPECT_EQ(answer.seen()[0].text, "Usuário sem permissão para incluir registros.");
        EXPECT_EQ(list.Q_Maintable->state(), State::Browse);
    }
    {
        test::ModalAnswerer answer;
        answer.click("OK");
        // Deletion is refused the same way, and the row keeps its description.
        EXPECT_THROW(d->ExcluiRegistro(list.Q_Maintable), fw::EAbort);
        ASSERT_EQ(answer.seen().size(), 1u);
        EXPECT_EQ(answer.seen()[0].text, "Usuário sem permissão para excluir registros.");
        EXPECT_EQ(stored("descricao", 9201), "ZZ Trinta dias");
    }
    // A change typed without the right to change is not saved, whatever path calls Grava.
    setRights(false, true, false);
    // Grava works on the detail's MainTable. With no window opened, the table has to be set
    // directly and put into Edit by hand.
    d->MainTable = list.Q_Maintable;
    list.Q_Maintable->edit();
    list.Q_Maintable->fieldByName("descricao").setValue("ZZ Sem direito");
    {
        test::ModalAnswerer answer;
        answer.click("OK");
        EXPECT_THROW(d->Grava(), fw::EAbort);
        EXPECT_EQ(answer.seen().at(0).text, "Usuário sem permissão para alterar registros.");
    }
    // Cancel drops the unsaved edit, so the stored description below shows that the refused Grava
    // wrote nothing.
    list.Q_Maintable->cancel();
    EXPECT_EQ(stored("descricao", 9201), "ZZ Trinta dias");

    // The detail screen's own rights row overrides the user's row for every screen.
    setRights(false, false, false);
    // All three user-level flags are granted here, yet this per-screen row with no_insert still
    // makes NovoRegistro refuse.
    admin("insert into norva.permissao_usuario (username, tela, no_insert) values ('COMPRADOR', 'F_CondicaoDetalhe2', 1)");
    {
        test::ModalAnswerer answer;
        answer.click("OK");
        EXPECT_THROW(d->NovoRegistro(list.Q_Maintable), fw::EAbort);
        EXPECT_EQ(answer.seen().at(0).text, "Usuário sem permissão para incluir registros.");
        EXPECT_EQ(list.Q_Maintable->state(), State::Browse);
    }
}

TEST_F(Detail, viewerModeLeavesOnlyExitWorking)
{
    setRights(false, true, false);
    TF_CondicaoLista2 list;
    list.show();
    // Without the right to change, the list's Altera button is relabelled and opens the detail
    // only for viewing.
    EXPECT_EQ(list.B_Altera->text(), "&Visualiza");
    ASSERT_TRUE(list.Q_Maintable->locate("id_condicao_pagamento_compra", 9201));
    TF_CondicaoDetalhe2* d = list.F_CondicaoDetalhe2;

    test::ModalAnswerer answer;
    answer.then([&](QWidget* modal) {
        ASSERT_EQ(modal, d);
        // Lets the window's activation handling run before its state is checked.
        QApplication::processEvents(); // activation
        EXPECT_FALSE(d->SaveObjectsNow);
        EXPECT_FALSE(d->OnShow);
        // The show handler was moved into entry 0 of the saved objects, so it can be put back when
        // the window is next opened to edit.
        EXPECT_TRUE(d->SavedObjects[0].ShowHandler != nullptr);
        EXPECT_TRUE(d->B_Sair->isEnabled());
        EXPECT_TRUE(d->Sair1->isEnabled());
        for (QToolButton* b : d->findChildren<QToolButton*>()) {
            if (b != d->B_Sair) {
                EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
            }
        }
        for (QAction* a : {d->Novo1, d->Grava1, d->Adiciona1, d->Modifica1, d->Exclui1})
            EXPECT_FALSE(a->isEnabled()) << qPrintable(a->objectName());
        EXPECT_TRUE(d->DBGrid_Parcelas->ReadOnly());
        // Index 0 and one entry per speed button, menu item and data grid taken away.
        int eligible = 0;
        for (QObject* o : d->findChildren<QObject*>()) {
            const QString cls = o->metaObject()->className();
            if ((cls == "QToolButton" && o->objectName() != "B_Sair") || (cls == "QAction" && o->objectName() != "Sair1") ||
                cls == "norva::fw::TDBGrid")
                ++eligible;
        }
        EXPECT_EQ(d->SavedObjectsCount, 1 + eligible);
        EXPECT_EQ(d->SavedObjects[1].ClassName, "QToolButton");
        // The saved state is the one found before disabling, so this button was enabled then.
        EXPECT_TRUE(d->SavedObjects[1].State);
        // Typing changes the record, but nothing can save it and closing asks nothing.
        d->DBMemo_Descricao->setPlainText("ZZ Visto apenas");
        // Ctrl+S, the Grava click and closing must all leave the viewed record unsaved, and no
        // question box may appear.
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
        d->B_Grava->click();
        d->B_Sair->click();
        EXPECT_FALSE(d->isVisible());
    });
    list.B_Altera->click();
    EXPECT_EQ(answer.seen().size(), 1u); // no question, no refusal box
    EXPECT_EQ(stored("descricao", 9201), "ZZ Trinta dias");
    EXPECT_EQ(list.Q_Maintable->state(), State::Browse);

    // The same window opened for a new record is an editor again.
    setRights(false, true, false);
    test::ModalAnswerer again;
    again.then([&](QWidget*) {
        EXPECT_TRUE(d->OnShow);
        // Opening for a new record gives back the saved states and clears the list of saved
        // objects.
        EXPECT_EQ(d->SavedObjectsCount, 0);
        EXPECT_TRUE(d->B_Grava->isEnabled());
        EXPECT_TRUE(d->B_Novo->isEnabled());
        EXPECT_TRUE(d->Grava1->isEnabled());
        EXPECT_FALSE(d->DBGrid_Parcelas->ReadOnly());
        d->B_Sair->click();
    });
    list.B_Novo->click();
    EXPECT_TRUE(again.done());
}

TEST_F(Detail, viewerModeTwiceKeepsTheFirstRecordedStates)
{
    setRights(false, true, false);
    TF_CondicaoLista2 list;
    list.show();
    TF_CondicaoDetalhe2* d = list.F_CondicaoDetalhe2;
    // Two viewing rounds in a row. The second must not record the states the first one disabled,
    // or restoring them later would keep saving off.
    for (int round = 0; round < 2; ++round) {
        test::ModalAnswerer answer;
        answer.then([&](QWidget*) {
            QApplication::processEvents();
            EXPECT_FALSE(d->B_Grava->isEnabled());
            d->B_Sair->click();
        });
        list.B_Altera->click();
    }
    // With every right granted again, the editing window must have its saving controls enabled.
    setRights(false, false, false);
    test::ModalAnswerer answer;
    answer.then([&](QWidget*) {
        EXPECT_TRUE(d->B_Grava->isEnabled());
        EXPECT_TRUE(d->B_Novo->isEnabled());
        EXPECT_TRUE(d->Grava1->isEnabled());
        d->B_Sair->click();
    });
    list.B_Altera->click();
    EXPECT_TRUE(answer.done());
}

TEST_F(Detail, consultationDisablesSavingAndGivesItBack)
{
    TF_CondicaoLista list;
    list.show();
    TF_CondicaoDetalhe* d = list.F_CondicaoDetalhe;
    // Disabled before consulting, so the assertions afterwards can tell restoring the found state
    // apart from simply enabling everything.
    d->B_Novo->setEnabled(false); // a descendant's own state, given back afterwards
    test::ModalAnswerer answer;
    answer.then([&](QWidget*) {
        EXPECT_FALSE(d->B_Grava->isEnabled());
        EXPECT_FALSE(d->Grava1->isEnabled());
        EXPECT_FALSE(d->Novo1->isEnabled());
        // Text typed while consulting must not be stored; the count after closing checks this.
        type(d->DBEdit_Descricao, "ZZ Consultada");
        d->B_Sair->click();
        EXPECT_FALSE(d->isVisible());
    });
    d->ConsultaRegistro(list.MainTable);
    EXPECT_EQ(answer.seen().size(), 1u);
    EXPECT_TRUE(d->B_Grava->isEnabled());
    EXPECT_TRUE(d->Grava1->isEnabled());
    EXPECT_FALSE(d->B_Novo->isEnabled()); // the newer base restores the states it found
    EXPECT_EQ(list.MainTable->state(), State::Browse);
    EXPECT_EQ(countLike("ZZ Consultada"), 0);

    TF_CondicaoLista2 list2;
    list2.show();
    TF_CondicaoDetalhe2* d2 = list2.F_CondicaoDetalhe2;
    d2->B_Novo->setEnabled(false);
    test::ModalAnswerer answer2;
    answer2.then([&](QWidget*) {
        EXPECT_FALSE(d2->B_Grava->isEnabled());
        d2->B_Sair->click();
    });
    d2->ConsultaRegistro(list2.Q_Maintable);
    EXPECT_TRUE(d2->B_Novo->isEnabled()); // the older base enables all four again
    EXPECT_TRUE(d2->B_Grava->isEnabled());
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(Detail, menuShortCutsOfTheItemGridWinInsideIt)
{
    TF_CondicaoLista2 list;
    list.show();
    TF_CondicaoDetalhe2* d = list.F_CondicaoDetalhe2;
    int added = 0;
    // Counts triggers of the item grid's Adiciona1 action.
    QObject::connect(d->Adiciona1, &QAction::triggered, [&] { ++added; });
    test::ModalAnswerer answer;
    answer.then([&](QWidget*) {
        const State before = d->MainTable->state();
        d->DBGrid_Parcelas->setFocus();
        // Insert pressed inside the item grid fires the grid's action. The form's Novo does not
        // run, so the main dataset's state stays unchanged.
        QTest::keyClick(d->DBGrid_Parcelas, Qt::Key_Insert);
        EXPECT_EQ(added, 1);
        EXPECT_EQ(d->MainTable->state(), before); // the form's "&Novo" did not run
        d->B_Sair->click();
    });
    list.B_Altera->click();
    EXPECT_TRUE(answer.done());
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication has to exist before any widget is created in a test.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The session is opened once for all tests and closed after they finish. The gtest result is
    // what the process returns.
    startSession();
    const int rc = RUN_ALL_TESTS();
    stopSession();
    return rc;
}
