// libcompras.so loaded as the suite's host loads it: the session exchange, the language, the
// server-clock guard, errors after DBSync, the module's own connection, LibExit and a second load.
#include "support/ModuleLoader.h"
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace norva;

namespace {

PGconn* g_host = nullptr; // the host's connection, as the suite user COMPRADOR
test::ModuleLoader* g_module = nullptr;

// Returns the first column of the first row, or empty. A failing statement adds a non-fatal
// failure, and so does a query that returns zero rows.
QString hostValue(const QString& sql)
{
    PGresult* r = PQexec(g_host, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    QString v;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0)
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (st != PGRES_COMMAND_OK)
        ADD_FAILURE() << qPrintable(sql) << ": " << PQresultErrorMessage(r);
    PQclear(r);
    return v;
}

// In LIKE, * is literal, so this counts names that begin with the text "*BDE*".
int bdeRows()
{
    return hostValue("select count(*) from norva.norva_session where name like '*BDE*%'").toInt();
}

// A null language leaves the LANGUAGE row out; an empty non-null string would still write it.
void writeRows(const QString& language)
{
    QList<QPair<QString, QString>> rows = {
        {"SERVER NAME", "local"}, {"USER NAME", "COMPRADOR"}, {"DEFAULT COMPANY", "1"}};
    if (!language.isNull())
        rows.append({"LANGUAGE", language});
    test::writeSessionRows(g_host, rows);
}

void sync(const QString& language = "1")
{
    writeRows(language);
    g_module->DBSync(g_host);
}

// The module's language dispatcher, found by name under the application object.
int activeLanguage()
{
    // Gives -1 when no dispatcher object exists, for instance while the module is unloaded.
    QObject* d = qApp->findChild<QObject*>("siLangDispatcher_Main");
    return d ? d->property("activeLanguage").toInt() : -1;
}

int topLevels(const QString& name)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == name;
    return n;
}

class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests end with the module unloaded, so each test reloads it here first.
        if (!g_module->loaded())
            g_module->load();
        // The offset is a setting of the shared host session, and the clock tests change it.
        hostValue("set norva.clock_offset = '0 seconds'");
        sync();
    }
};

TEST_F(Module, sessionRowsAreTakenOverAndSetTheLanguage)
{
    struct Case {
        const char* language; // nullptr: no LANGUAGE row
        int expected;
    } cases[] = {{"3", 3}, {"abc", 1}, {"2", 2}, {nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "no row");
        writeRows(c.language ? QString(c.language) : QString());
        // Only names that begin with the prefix are the host's parameters.
        hostValue("insert into norva.norva_session (name, c_value, n_value) values ('LANGUAGE*BDE*', '3', 0)");
        g_module->DBSync(g_host);
        // DBSync consumes every prefixed row it was given.
        EXPECT_EQ(bdeRows(), 0);
        EXPECT_EQ(hostValue("select count(*) from norva.norva_session where name = 'LANGUAGE*BDE*'"), "1");
        // Clears the leftover row so the next case starts with an empty table.
        hostValue("delete from norva.norva_session");
        EXPECT_EQ(activeLanguage(), c.expected);
    }
}

TEST_F(Module, modalListOpensOnlyWhenTheClocksAgreeWithinThreeHours)
{
    struct Case {
        const char* offset;
        bool opens;
    } cases[] = {{"2 hours", true}, {"-2 hours", true}, {"4 hours", false}, {"-4 hours", false}};
    const int lists = topLevels("F_CotacaoCompra");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        hostValue(QString("set norva.clock_offset = '%1'").arg(c.offset));
        test::ModalAnswerer answer;
        answer.then([&](QWidget* w) {
            if (c.opens)
                test::grabToPng(w, "F_CotacaoCompra.png");
            // Rejecting closes either the list or the warning, which lets the blocking call
            // return.
            qobject_cast<QDialog*>(w)->reject();
        });
        g_module->Ex_F_CotacaoCompra(true);
        ASSERT_EQ(answer.seen().size(), 1u);
        const auto& seen = answer.seen()[0];
        if (c.opens) {
            EXPECT_EQ(seen.objectName, "F_CotacaoCompra");
            EXPECT_EQ(seen.title, "Compra de Suprimentos");
        } else {
            EXPECT_EQ(seen.objectName, "MessageBox");
            EXPECT_EQ(seen.title, "Aviso");
            EXPECT_EQ(seen.text, "Data/hora do servidor é muito diferente do computador local.");
        }
        // Either way the list is freed before the call returns.
        EXPECT_EQ(topLevels("F_CotacaoCompra"), lists);
    }
}

TEST_F(Module, nonModalListOpensWhateverTheClockAndStaysAfterClosing)
{
    // One day is far past the guard, yet a non-modal list still opens.
    hostValue("set norva.clock_offset = '1 day'");
    const int lists = topLevels("F_CotacaoCompra");
    // The answerer only records windows; the check at 381 requires that none appeared.
    test::ModalAnswerer answer; // no modal window is expected
    g_module->Ex_F_CotacaoCompra(false);
    QWidget* list = test::findTopLevel("F_CotacaoCompra");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    auto* sair = test::findWidget<QAbstractButton>("B_Sair", list);
    ASSERT_TRUE(sair);
    sair->click();
    EXPECT_FALSE(list->isVisible());
    // Closing hides the list without destroying it; the second call adds a new instance instead of
    // reusing it.
    EXPECT_EQ(topLevels("F_CotacaoCompra"), lists + 1);
    g_module->Ex_F_CotacaoCompra(false);
    EXPECT_EQ(topLevels("F_CotacaoCompra"), lists + 2);
    // Lets any queued modal window appear before the check.
    QApplication::processEvents();
    EXPECT_TRUE(answer.seen().empty());
}

TEST_F(Module, databaseErrorsReachTheHostFromDBSyncAndTheErrorDialogAfterwards)
{
    // A host session whose transaction already failed: every statement of the module fails.
    const int lists = topLevels("F_CotacaoCompra");
    // With 1/0 inside an open transaction, every later statement on g_host fails until the
    // rollback.
    hostValue("begin");
    PQclear(PQexec(g_host, "select 1/0"));

    // An error inside DBSync reaches the host as a C++ exception.
    EXPECT_THROW(g_module->DBSync(g_host), std::exception);

    test::ModalAnswerer answer;
    // SpeedButton1 dismisses the error window, so the call can return.
    answer.click("SpeedButton1");
    EXPECT_NO_THROW(g_module->Ex_F_CotacaoCompra(true));
    // Rolls back before the assertions, so a failed ASSERT cannot leave the shared session
    // aborted.
    hostValue("rollback");

    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].objectName, "F_Erro");
    EXPECT_TRUE(answer.seen()[0].text.contains("current transaction is aborted")) << qPrintable(answer.seen()[0].text);
    EXPECT_EQ(topLevels("F_CotacaoCompra"), lists);
}

TEST_F(Module, libExitFreesEverythingAndTheModuleLoadsAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    // Built with AddressSanitizer the library stays mapped after dlclose, so its load-time start
    // does not run again: unloading is checked by the normal build only.
    GTEST_SKIP() << "the instrumented library is not unmapped by dlclose";
#endif
    // This list is left open so the unload has to close it.
    g_module->Ex_F_CotacaoCompra(false); // left open by the user
    // The module keeps one F_Erro top-level from load time, and 420 sees it again after reloading.
    ASSERT_EQ(topLevels("F_Erro"), 1);
    g_module->unload();
    EXPECT_FALSE(test::ModuleLoader::resident());
    EXPECT_EQ(topLevels("F_CotacaoCompra"), 0);
    EXPECT_EQ(topLevels("F_Erro"), 0);
    EXPECT_EQ(qApp->findChild<QObject*>("DataModule_Library"), nullptr);

    g_module->load();
    EXPECT_EQ(topLevels("F_Erro"), 1);
    // A fresh load starts in language 1 until DBSync supplies another.
    EXPECT_EQ(activeLanguage(), 1);
    sync("2");
    EXPECT_EQ(activeLanguage(), 2);
    test::ModalAnswerer answer;
    answer.reject();
    g_module->Ex_F_CotacaoCompra(true);
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].objectName, "F_CotacaoCompra");
}

TEST_F(Module, withoutTheHostsConnectionTheModuleUsesTheDeploymentSetting)
{
    g_module->unload();
    // Unloading drops the connection handed over earlier.
    g_module->load(); // no DBSync: the module must open a connection of its own

    // With the variable unset, the module answers with a message box that names the variable.
    qunsetenv("NORVA_MODULE_CONNECTION");
    test::ModalAnswerer refused;
    refused.click("OK");
    g_module->Ex_F_CotacaoCompra(true);
    ASSERT_EQ(refused.seen().size(), 1u);
    EXPECT_EQ(refused.seen()[0].objectName, "MessageBox");
    EXPECT_TRUE(refused.seen()[0].text.contains("NORVA_MODULE_CONNECTION"));

    qputenv("NORVA_MODULE_CONNECTION", test::testConnInfo("COMPRADOR").toUtf8());
    test::ModalAnswerer opened;
    opened.reject();
    g_module->Ex_F_CotacaoCompra(true);
    // Unset again so later tests depend only on the host's connection.
    qunsetenv("NORVA_MODULE_CONNECTION");
    ASSERT_EQ(opened.seen().size(), 1u);
    EXPECT_EQ(opened.seen()[0].objectName, "F_CotacaoCompra");
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication; the offscreen platform is chosen outside this program.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // No settings file of a developer's installation may leak into the tests.
    qputenv("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");

    // Seeds company 1 and COMPRADOR's membership in it; "on conflict do nothing" keeps reruns from
    // failing.
    PGconn* admin = test::openRawConnection();
    PQclear(PQexec(admin, "insert into norva_fis.empresa (codigo_empresa, razao_social) values (1, 'Empresa Um') "
                          "on conflict do nothing"));
    PQclear(PQexec(admin, "insert into norva.usuario_empresa (username, codigo_empresa) values ('COMPRADOR', 1) "
                          "on conflict do nothing"));
    PQfinish(admin);

    // Prepares the host connection as the host does: role, NLS parameters, then company 1.
    g_host = test::openRawConnection("COMPRADOR");
    hostValue("set role norva_user");
    hostValue("select norva.set_nls_parameters()");
    hostValue("select norva.pkg_norva__set_empresa(1)");
    // The loader lives on main's stack, and g_module points to it only while the tests run.
    test::ModuleLoader module;
    g_module = &module;

    const int rc = RUN_ALL_TESTS();
    // Unloads while g_host is still open, because DBSync handed the module that connection.
    module.unload();
    PQfinish(g_host);
    return rc;
}
