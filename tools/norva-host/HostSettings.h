#pragma once

#include <QString>
#include <QStringList>

// What the host needs to start: where and as whom it connects, and how it opens the module.
// Each value comes from, in increasing precedence: the built-in defaults (the project's private
// cluster, database "norva", the demo buyer), the settings file, the environment, the command line.
struct HostSettings {
    // Connection. conninfo, when given, is a libpq connection string; the single values below
    // override its parts. No password is kept here: libpq finds it the usual way (PGPASSWORD,
    // the password file) when the server asks for one.
    QString conninfo;
    QString host;
    QString port;
    QString database;
    QString user;

    int language = 1;   // 1 Portuguese, 2 Spanish, 3 English
    int company = 1;
    bool modal = true;
    QString modulePath;

    bool openAtStart = false; // open "Compra de Suprimentos" right after start
    QString screenshot;       // save a picture of the host window there and quit

    QString settingsFile;     // the file that was read, if any
};

// Reads the settings; exits with a usage message on bad arguments.
HostSettings readHostSettings(const QStringList& arguments);

// The demo buyer of the suite's demo company, the default user of the host.
QString demoBuyer();
