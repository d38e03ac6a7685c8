#pragma once

#include "HostSettings.h"

#include "db/PgHandles.h"

#include <QList>
#include <QPair>
#include <QString>

// The host's own connection to the suite database, as the suite's host keeps it: logged in as a
// suite user with the application role, the suite's session settings and a current company.
class SuiteSession {
public:
    // Connects; throws std::runtime_error with the server's message when it cannot.
    explicit SuiteSession(const HostSettings& settings);
    SuiteSession(const SuiteSession&) = delete;
    SuiteSession& operator=(const SuiteSession&) = delete;

    PGconn* handle() const { return conn_.get(); }
    QString user() const;
    QString database() const;
    QString server() const;

    // Makes the company the current company of the session.
    void setCompany(int company);
    // Leaves the connection parameters for the module as "*BDE*" rows of NORVA.NORVA_SESSION,
    // replacing any the module has not taken yet. No password is ever written.
    void writeSessionRows(int language, int company);

    // Companies the user may work with (code and name), by code.
    QList<QPair<int, QString>> companies();

private:
    void exec(const QString& sql, const QList<QByteArray>& params = {});

    // Owned from the moment it is made: a constructor that fails after connecting (role,
    // settings, company refused) still finishes it.
    norva::pg::OwnedConn conn_;
};
