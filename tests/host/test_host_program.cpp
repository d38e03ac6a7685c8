// The stand-in host program as ./run starts it: it connects as a suite user, loads the module,
// hands it the connection and shows its window; a user it cannot connect as ends it with a
// message and no window.
#include "support/TestDatabase.h"
#include "support/Widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct HostRun {
    int exitCode = -1;
    QString errors;
    QString output;
};

// Runs the host on Qt's offscreen platform, or with no platform that can open (a machine
// without a display) when `platform` names one that does not exist.
HostRun runHost(const QStringList& arguments, const QString& platform = QStringLiteral("offscreen"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");
    env.remove("NORVA_HOST_CONNINFO");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NORVA_HOST_EXE), arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, "timed out", {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

TEST(HostProgram, helpAnswersWithoutADisplay)
{
    const HostRun run = runHost({"--help"}, QStringLiteral("xcb"));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errors);
    EXPECT_TRUE(run.output.contains("--screenshot")) << qPrintable(run.output);
    EXPECT_FALSE(run.errors.contains("platform")) << qPrintable(run.errors);
}

TEST(HostProgram, startsWithTheModuleAndLeavesCleanly)
{
    const QString shot = QDir(norva::test::artifactsDir()).filePath("norva-host.png");
    QDir().mkpath(norva::test::artifactsDir());
    QFile::remove(shot);
    const HostRun run = runHost({"-d", norva::test::testDatabaseName(), "-U", "COMPRADOR", "--language", "3",
                             "--company", "1", "--screenshot", shot});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errors);
    // Every failure (loading, the session rows, DBSync) is reported on the error output.
    EXPECT_FALSE(run.errors.contains("norva-host:")) << qPrintable(run.errors);
    EXPECT_FALSE(QImage(shot).isNull());
}

TEST(HostProgram, anUnknownUserEndsItWithAMessage)
{
    const HostRun run = runHost({"-d", norva::test::testDatabaseName(), "-U", "NINGUEM_CADASTRADO",
                             "--screenshot", "/dev/null"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("cannot connect to the suite database")) << qPrintable(run.errors);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
