// The host's own session (tools/norva-host/SuiteSession): a session the database refuses after
// connecting (a company the user may not work with) leaves no connection behind, and a
// connection string libpq cannot read is never echoed.
#include "SuiteSession.h"

#include "db/PgHandles.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace norva;

// Backends of the host program in the test database, as the server lists them.
int hostBackends(PGconn* admin)
{
    const QByteArray db = test::testDatabaseName().toUtf8();
    const char* values[] = {db.constData()};
    pg::Result r(PQexecParams(admin, "select count(*) from pg_stat_activity where datname = $1 and "
                                     "application_name = 'norva-host'",
                              1, nullptr, values, nullptr, nullptr, 0));
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? std::stoi(PQgetvalue(r.get(), 0, 0)) : -1;
}

// Waits until the server no longer lists a host backend; false when one stays.
bool noHostBackendLeft(PGconn* admin)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hostBackends(admin) != 0) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SuiteSession, aSessionRefusedAfterConnectingLeavesNoConnectionBehind)
{
    pg::OwnedConn admin(test::openRawConnection());
    HostSettings settings;
    settings.conninfo = test::testConnInfo("COMPRADOR2");
    settings.company = 1;
    {
        SuiteSession session(settings);
        EXPECT_EQ(hostBackends(admin.get()), 1);
    }
    EXPECT_TRUE(noHostBackendLeft(admin.get()));

    settings.company = 3; // not among COMPRADOR2's companies: refused after connecting
    EXPECT_THROW(SuiteSession refused(settings), std::exception);
    EXPECT_TRUE(noHostBackendLeft(admin.get())) << "the refused session's connection was left open";
}

TEST(SuiteSession, anUnreadableConnectionStringIsNeverEchoed)
{
    HostSettings settings;
    settings.conninfo = test::testConnInfo("COMPRADOR") + " password=minha senhasecreta";
    try {
        SuiteSession session(settings);
        ADD_FAILURE() << "connected with an unreadable connection string";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).find("senhasecreta"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot connect to the suite database"), std::string::npos) << e.what();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
