// The schema tool (norva-db) on small script folders of its own: a database at an older version
// is upgraded with the scripts it lacks (whatever their numbers), an applied script that changed
// is reported and never run again, and two scripts with one number are refused before anything
// is applied.

#include "db/PgHandles.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using norva::test::clusterConnInfo;

// The schema tool built beside the test programs (build/tools/norva-db), unless NORVA_DB_TOOL names it.
QString schemaTool()
{
    // An empty NORVA_DB_TOOL counts as unset.
    const QString env = qEnvironmentVariable("NORVA_DB_TOOL");
    if (!env.isEmpty())
        return env;
    // Resolved against the directory of the running test program, so the current working directory
    // does not matter.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../tools/norva-db/norva-db");
}

// exitCode stays -1 when the tool crashed or timed out; errors holds the tool's standard error,
// which the tests search for messages.
struct ToolRun {
    int exitCode = -1;
    std::string errors;
};

// Each test gets a fresh temporary script folder with an empty migrations subfolder, and a
// database name that is dropped before and after the test.
class SchemaTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(schemaTool()).isExecutable()) << "schema tool not found: " << schemaTool().toStdString();
        ASSERT_TRUE(scripts.isValid());
        // The tool is pointed at scripts.path() through NORVA_SQL_DIR, so the scripts must sit in
        // its migrations subfolder.
        QDir(scripts.path()).mkpath("migrations");
        // The process id keeps two test programs running at once apart, e.g. pid 4242 gives
        // t_schema_tool_4242.
        name = QStringLiteral("t_schema_tool_%1").arg(QCoreApplication::applicationPid());
        // Removes a database left by an earlier run with the same pid; with (force) ends other
        // sessions on it first.
        admin("drop database if exists " + name.toStdString() + " with (force)");
    }
    void TearDown() override { admin("drop database if exists " + name.toStdString() + " with (force)"); }

    // Truncate lets a test rewrite an existing script so that it holds only the new text.
    void script(const QString& file, const QByteArray& text)
    {
        QFile f(QDir(scripts.path()).filePath("migrations/" + file));
        // A failed ASSERT here returns from this helper only, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Runs the tool as "norva-db <command> <conninfo of the test database>", with the current
    // environment plus NORVA_SQL_DIR.
    ToolRun tool(const QString& command)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVA_SQL_DIR", scripts.path());
        p.setProcessEnvironment(env);
        p.start(schemaTool(), {command, clusterConnInfo(name)});
        // Waits at most 120 s; a timeout or a crash both give exitCode -1.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return {-1, "did not finish"};
        return {p.exitCode(), p.readAllStandardError().toStdString()};
    }

    // First column of the first row, "<none>" when there is no row, "<error>" on an error.
    std::string value(const std::string& sql)
    {
        // A new connection for each query, so it sees what the tool process committed.
        norva::pg::OwnedConn c(PQconnectdb(clusterConnInfo(name).toUtf8().constData()));
        if (PQstatus(c.get()) != CONNECTION_OK)
            return "<error>";
        // Anything other than a row result, including a plain command, gives "<error>".
        norva::pg::Result r(PQexec(c.get(), sql.c_str()));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return "<error>";
        return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : "<none>";
    }
    // Ordered by version, then name, so a lower number applied later still sorts first, e.g. 0005
    // before 0010.
    std::string applied() { return value("select string_agg(name, ' ' order by version, name) from public.norva_schema_version"); }

    static void admin(const std::string& sql)
    {
        // Connects to the postgres database because a database cannot be dropped over a connection
        // to itself.
        norva::pg::OwnedConn c(PQconnectdb(clusterConnInfo("postgres").toUtf8().constData()));
        ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
        // Silences notices such as the one "drop database if exists" prints when the database is
        // missing.
        PQsetNoticeProcessor(c.get(), [](void*, const char*) {}, nullptr);
        norva::pg::Result r(PQexec(c.get(), sql.c_str()));
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir scripts;
    QString name;
};

TEST_F(SchemaTool, upgradeAppliesTheScriptsAnOlderDatabaseLacks)
{
    // Databases made by the earlier tool keyed their versions by number: both kinds upgrade.
    for (const bool keyedByNumber : {false, true}) {
        SCOPED_TRACE(keyedByNumber ? "version table keyed by number" : "version table keyed by name");
        // Both passes use the same database name and script folder, so each pass starts by
        // dropping the database and emptying migrations.
        admin("drop database if exists " + name.toStdString() + " with (force)");
        for (const QString& f : QDir(scripts.path() + "/migrations").entryList(QDir::Files))
            QFile::remove(scripts.path() + "/migrations/" + f);
        script("0001_tabela.sql", "create table t (n integer); insert into t values (1);");
        script("0010_coluna.sql", "alter table t add column nome text;");
        ASSERT_EQ(tool("create").exitCode, 0);
        ASSERT_EQ(applied(), "0001_tabela.sql 0010_coluna.sql");
        if (keyedByNumber) {
            norva::pg::OwnedConn c(PQconnectdb(clusterConnInfo(name).toUtf8().constData()));
            // Makes version alone the primary key, which is the table layout this pass checks
            // upgrade against.
            norva::pg::Result r(PQexec(c.get(), "alter table public.norva_schema_version drop constraint "
                                                "norva_schema_version_pkey, add primary key (version)"));
            ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
        }

        // Newer scripts, and one with a lower number that landed later (another line of work).
        script("0011_linha.sql", "insert into t values (2, 'dois');");
        // Its number is below the applied 0010, yet upgrade must still apply it.
        script("0005_tardio.sql", "insert into t values (5);");
        const ToolRun run = tool("upgrade");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Neither pass may print a warning, so the older key layout is accepted quietly.
        EXPECT_EQ(run.errors.find("warning"), std::string::npos) << run.errors;
        EXPECT_EQ(applied(), "0001_tabela.sql 0005_tardio.sql 0010_coluna.sql 0011_linha.sql");
        // Row 1 comes from 0001 with no nome, row 2 from 0011 (which needs 0010's column), and row
        // 5 from 0005, giving "1:-,2:dois,5:-".
        EXPECT_EQ(value("select string_agg(n || ':' || coalesce(nome, '-'), ',' order by n) from t"), "1:-,2:dois,5:-");

        // Up to date: nothing runs twice.
        EXPECT_EQ(tool("upgrade").exitCode, 0);
        // Running 0005 or 0011 again would raise the count to 4 or 5.
        EXPECT_EQ(value("select count(*) from t"), "3");
    }
}

TEST_F(SchemaTool, aChangedAppliedScriptIsReportedAndNotRunAgain)
{
    script("0001_tabela.sql", "create table t (n integer); insert into t values (1);");
    ASSERT_EQ(tool("create").exitCode, 0);
    // The rewritten 0001 would add row 2 if it were run again; upgrade must only warn about it and
    // still exit 0.
    script("0001_tabela.sql", "create table t (n integer); insert into t values (1), (2);");
    script("0002_nova.sql", "insert into t values (3);");
    const ToolRun run = tool("upgrade");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("0001_tabela.sql changed after it was applied"), std::string::npos) << run.errors;
    // 0002 is new, not changed, so no warning may name it.
    EXPECT_EQ(run.errors.find("0002_nova.sql changed"), std::string::npos) << run.errors;
    // "1,3": the 3 shows 0002 ran, and the missing 2 shows the changed 0001 did not.
    EXPECT_EQ(value("select string_agg(n::text, ',' order by n) from t"), "1,3");
}

TEST_F(SchemaTool, twoScriptsWithOneNumberAreRefusedBeforeAnythingIsApplied)
{
    script("0001_tabela.sql", "create table t (n integer);");
    ASSERT_EQ(tool("create").exitCode, 0);
    script("0002_compras.sql", "insert into t values (2);");
    script("0002_vendas.sql", "insert into t values (20);");
    script("0003_depois.sql", "insert into t values (3);");
    // create on an existing database must make the same check before it applies anything.
    for (const char* command : {"upgrade", "create"}) {
        SCOPED_TRACE(command);
        const ToolRun run = tool(command);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("two scripts have the number 2: 0002_compras.sql and 0002_vendas.sql"), std::string::npos)
            << run.errors;
        // Count 0 shows that neither duplicate and not even 0003 ran, so the check comes before
        // any script runs.
        EXPECT_EQ(value("select count(*) from t"), "0");
        EXPECT_EQ(applied(), "0001_tabela.sql");
    }

    // With the duplicate gone, only the file without a number prefix is wrong, and it alone must
    // stop 0002_compras and 0003.
    QFile::remove(scripts.path() + "/migrations/0002_vendas.sql");
    script("sem_numero.sql", "select 1;");
    const ToolRun run = tool("upgrade");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("sem_numero.sql is not named NNNN_name.sql"), std::string::npos) << run.errors;
    EXPECT_EQ(value("select count(*) from t"), "0");
}

} // namespace

int main(int argc, char** argv)
{
    // Created before the tests run, because applicationDirPath in schemaTool needs an application
    // object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
