// The guard every user-triggered handler runs through, and the error dialog it hands errors to.
#include "db/Connection.h"
#include "db/DbError.h"
#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/U_Erro.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace norva;

namespace {

// Raw admin connection for statements outside the user's session; g_db is the user's own
// connection.
PGconn* g_admin = nullptr;
db::Connection* g_db = nullptr;

// Any status other than command-ok or tuples-ok records a non-fatal failure with the server's
// message; the result is always cleared.
void admin(const char* sql)
{
    PGresult* r = PQexec(g_admin, sql);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
}

void installErrorDialog()
{
    // Tests that swap the handler call this at their end, so later tests get the real dialog
    // again.
    fw::setExceptionHandler([](QObject* s, const std::exception& e) { fw::F_Erro->HandleException(s, e); });
}

struct Received {
    int calls = 0;
    QObject* sender = nullptr;
    QString message;
};

// --- the guard ---------------------------------------------------------------------------------

TEST(Guard, dropsTheSilentAbortAndHandsOtherErrorsToTheHandler)
{
    Received got;
    fw::setExceptionHandler([&](QObject* s, const std::exception& e) {
        ++got.calls;
        got.sender = s;
        got.message = fw::exceptionMessage(e);
    });
    QObject screen;

    fw::runGuarded(&screen, [] { fw::Abort(); });
    EXPECT_EQ(got.calls, 0);

    fw::runGuarded(&screen, [] { throw fw::Error("Informe o fornecedor."); });
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.sender, &screen);
    EXPECT_EQ(got.message, "Informe o fornecedor.");

    fw::runGuarded(&screen, [] { throw 42; });
    // An exception that is not a std::exception still reaches the handler, with a generic text.
    EXPECT_EQ(got.message, "Erro desconhecido.");

    // A slot wrapped by guarded(): the click's exception never reaches the event loop.
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &screen, fw::guarded(&screen, [&] {
                         ++clicks;
                         throw db::DbError("falhou no clique");
                     }));
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(got.calls, 3);
    EXPECT_EQ(got.message, "falhou no clique");
    // Puts back the dialog handler for the tests that follow.
    installErrorDialog();
}

TEST(Guard, withoutHandlerOrWhenTheHandlerFailsShowsAPlainErrorBox)
{
    test::ModalAnswerer answer;
    // Answers both plain boxes expected below.
    answer.click("OK").click("OK");

    fw::setExceptionHandler({});
    fw::runGuarded(nullptr, [] { throw fw::Error("Sem tradutor."); });
    fw::setExceptionHandler([](QObject*, const std::exception&) { throw fw::Error("O tradutor falhou."); });
    fw::runGuarded(nullptr, [] { throw fw::Error("Erro original."); });
    installErrorDialog();

    ASSERT_EQ(answer.seen().size(), 2u);
    EXPECT_EQ(answer.seen()[0].objectName, "MessageBox");
    EXPECT_EQ(answer.seen()[0].title, "Erro");
    EXPECT_EQ(answer.seen()[0].text, "Sem tradutor.");
    // When the handler itself throws, the box shows the original message, a blank line, then the
    // handler's message.
    EXPECT_EQ(answer.seen()[1].text, "Erro original.\n\nO tradutor falhou.");
    EXPECT_FALSE(answer.unexpected());
}

// --- the error dialog --------------------------------------------------------------------------

TEST(ErrorDialog, showsTheSuitesTextAndCopiesTheTechnicalReport)
{
    // The second insert of 1 breaks the primary key. Its raw server text is kept to compare with
    // the copied technical report.
    g_db->execute("create temp table t_chave (id integer primary key)");
    g_db->execute("insert into t_chave values (1)");
    QString raw;
    try {
        g_db->execute("insert into t_chave values (1)");
    } catch (const db::DbError& e) {
        raw = QString::fromUtf8(e.what());
    }
    ASSERT_TRUE(raw.contains("duplicate key value")) << qPrintable(raw);

    test::ModalAnswerer answer;
    // Takes a screenshot, copies the technical report, then closes with SpeedButton1, which leaves
    // the dialog Accepted.
    answer.then([](QWidget* dlg) {
        test::grabToPng(dlg, "F_Erro.png");
        dlg->findChild<QAction*>("Copiarinformaestcnicas1")->trigger();
        dlg->findChild<QPushButton*>("SpeedButton1")->click();
    });
    fw::runGuarded(nullptr, [] { g_db->execute("insert into t_chave values (1)"); });

    ASSERT_EQ(answer.seen().size(), 1u);
    const test::ModalAnswerer::Seen& seen = answer.seen()[0];
    EXPECT_EQ(seen.objectName, "F_Erro");
    EXPECT_EQ(seen.title, "Mensagem");
    const QString shown = "Registro já cadastrado: já existe um registro com ID = 1.";
    EXPECT_EQ(seen.text, shown);
    EXPECT_EQ(fw::F_Erro->result(), QDialog::Accepted);
    EXPECT_EQ(fw::dialogs::clipboardText(), "****** Mensagem Exibida ******\n" + shown
                                                + "\n\n****** Mensagem Técnica ******\n" + raw + "\n");
}

TEST(ErrorDialog, enterInTheMessageClosesIt)
{
    test::ModalAnswerer answer;
    // Return in Memo1 closes the dialog as Accepted.
    answer.then([](QWidget* dlg) { QTest::keyClick(dlg->findChild<QPlainTextEdit*>("Memo1"), Qt::Key_Return); });
    fw::runGuarded(nullptr, [] { throw fw::Error("Processo encerrado."); });
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].text, "Processo encerrado.");
    EXPECT_EQ(fw::F_Erro->result(), QDialog::Accepted);
}

TEST(ErrorDialog, aFailingTranslationShowsTheRawTextInTheSameDialog)
{
    // Renaming the translation function on the admin connection makes the translation fail; it is
    // renamed back before any assertion can stop the test.
    admin("alter function norva.pkg_erro__mensagem_erro(text) rename to pkg_erro__mensagem_erro_fora");
    test::ModalAnswerer answer;
    answer.click("SpeedButton1");
    fw::runGuarded(nullptr, [] { throw fw::Error("Falha sem tradução."); });
    admin("alter function norva.pkg_erro__mensagem_erro_fora(text) rename to pkg_erro__mensagem_erro");

    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].objectName, "F_Erro");
    EXPECT_EQ(answer.seen()[0].text, "Falha sem tradução.");
    // The technical message starts with the raw text and names the function that failed.
    EXPECT_TRUE(fw::F_Erro->TechnicalMessage().startsWith("Falha sem tradução.\n"));
    EXPECT_TRUE(fw::F_Erro->TechnicalMessage().contains("pkg_erro__mensagem_erro"));
}

TEST(ErrorDialog, anErrorWhileItIsShownGetsAPlainBoxInstead)
{
    test::ModalAnswerer answer;
    // While F_Erro is shown, a second guarded error gets a plain box instead, and the answerer
    // clicks OK on it.
    answer.then([](QWidget*) { fw::runGuarded(nullptr, [] { throw fw::Error("Segundo erro."); }); })
        .click("OK");
    fw::runGuarded(nullptr, [] { throw fw::Error("Primeiro erro."); });

    ASSERT_EQ(answer.seen().size(), 2u);
    EXPECT_EQ(answer.seen()[0].objectName, "F_Erro");
    EXPECT_EQ(answer.seen()[0].text, "Primeiro erro.");
    EXPECT_EQ(answer.seen()[1].objectName, "MessageBox");
    EXPECT_EQ(answer.seen()[1].text, "Segundo erro.");
    EXPECT_FALSE(answer.unexpected());
    // The dialog still describes the first error.
    EXPECT_EQ(fw::F_Erro->TechnicalMessage(), "Primeiro erro.");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The user connection runs under role norva_user as COMPRADOR, and g_db adopts it.
    g_admin = test::openRawConnection();
    PGconn* user = test::openRawConnection("COMPRADOR");
    PQclear(PQexec(user, "set role norva_user"));
    g_db = new db::Connection;
    g_db->setDatabaseName("Data_Base");
    g_db->adopt(user);
    // The dialog is created before the handler that routes to it is installed.
    fw::F_Erro = new fw::TF_Erro;
    installErrorDialog();

    const int rc = RUN_ALL_TESTS();
    // The handler is cleared before F_Erro is deleted, and g_db is deleted before its connection
    // is finished.
    fw::setExceptionHandler({});
    delete fw::F_Erro;
    delete g_db;
    PQfinish(user);
    PQfinish(g_admin);
    return rc;
}
