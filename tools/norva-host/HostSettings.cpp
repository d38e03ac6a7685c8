/*
 * Builds the host's settings by layering the settings file, then the environment, then the command
 * line over the built-in defaults. A later source replaces a text value only when it gives a
 * non-empty one, so no source can clear what an earlier one set. Numbers, language, company and
 * the modal flags are checked as they are read, and a bad value ends the process with status 2 and
 * a message on stderr. Once every source has been applied, an empty connection string lets the
 * remaining blanks be filled from the private cluster's description file and from fixed defaults.
 */
#include "HostSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

// NAME=value lines of the private cluster's description (var/pg.env).
QString clusterSetting(const QString& name)
{
    // The path is fixed at build time through NORVA_SOURCE_DIR; if the file is missing or
    // unreadable the result is empty, so host and port stay blank.
    QFile f(QStringLiteral(NORVA_SOURCE_DIR "/var/pg.env"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The first line that begins exactly with "NAME=" wins, and the rest of it is trimmed; for
    // example "NORVA_PGPORT=5433\r" gives "5433". A line with leading spaces does not match.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name.toUtf8() + '='))
            return QString::fromUtf8(line.mid(name.size() + 1)).trimmed();
    return {};
}

// An empty value counts as "not given", so a later source can only replace a value, never blank
// it.
void setIfGiven(QString& target, const QString& value)
{
    if (!value.isEmpty())
        target = value;
}

int toInt(const QString& text, const char* what)
{
    bool ok = false;
    // The text is trimmed first, so " 3 " reads as 3. An empty or non-numeric text such as "abc"
    // ends the run with status 2 and names the setting in the message.
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "norva-host: %s must be a number, not '%s'\n", what, qPrintable(text));
        std::exit(2);
    }
    return v;
}

} // namespace

QString demoBuyer()
{
    return QStringLiteral("COMPRADOR");
}

HostSettings readHostSettings(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Norva desktop host: opens the suite database and the purchasing module."));
    p.addHelpOption();
    const QCommandLineOption settingsOpt("settings", "Settings file (INI).", "file");
    const QCommandLineOption conninfoOpt("conninfo", "libpq connection string.", "conninfo");
    const QCommandLineOption hostOpt("host", "Server host or socket folder.", "host");
    const QCommandLineOption portOpt("port", "Server port.", "port");
    const QCommandLineOption dbOpt({"d", "database"}, "Database name.", "name");
    const QCommandLineOption userOpt({"U", "user"}, "Suite user.", "user");
    const QCommandLineOption langOpt("language", "Language: 1 Portuguese, 2 Spanish, 3 English.", "n");
    const QCommandLineOption companyOpt("company", "Company code.", "code");
    const QCommandLineOption modalOpt("modal", "Open the module's screen modally (default).");
    const QCommandLineOption nonModalOpt("non-modal", "Open the module's screen without blocking the host.");
    const QCommandLineOption moduleOpt("module", "Path of libcompras.so.", "path");
    const QCommandLineOption openOpt("open", "Open \"Compra de Suprimentos\" right after start.");
    const QCommandLineOption shotOpt("screenshot", "Save a picture of the host window to the file and quit.", "png");
    p.addOptions({settingsOpt, conninfoOpt, hostOpt, portOpt, dbOpt, userOpt, langOpt, companyOpt, modalOpt,
                  nonModalOpt, moduleOpt, openOpt, shotOpt});
    // process() itself answers --help and rejects unknown options by printing and exiting, so
    // nothing below runs in those cases.
    p.process(arguments);

    // The module's default path is the build-time library path when one was compiled in, otherwise
    // libcompras.so next to the executable.
    HostSettings s;
#ifdef NORVA_COMPRAS_LIB
    s.modulePath = QStringLiteral(NORVA_COMPRAS_LIB);
#else
    s.modulePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libcompras.so"));
#endif

    // Settings file.
    QString file = p.value(settingsOpt);
    // The file is chosen by --settings, then NORVA_HOST_SETTINGS, then the standard config file.
    // Only the standard file is skipped quietly when it is absent.
    if (file.isEmpty())
        file = qEnvironmentVariable("NORVA_HOST_SETTINGS");
    if (file.isEmpty()) {
        const QString standard = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                     .filePath(QStringLiteral("norva/norva-host.ini"));
        if (QFileInfo::exists(standard))
            file = standard;
    }
    if (!file.isEmpty()) {
        // A file that was named explicitly but does not exist is fatal.
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "norva-host: settings file %s not found\n", qPrintable(file));
            std::exit(2);
        }
        QSettings ini(file, QSettings::IniFormat);
        setIfGiven(s.conninfo, ini.value("connection/conninfo").toString());
        setIfGiven(s.host, ini.value("connection/host").toString());
        setIfGiven(s.port, ini.value("connection/port").toString());
        setIfGiven(s.database, ini.value("connection/database").toString());
        setIfGiven(s.user, ini.value("connection/user").toString());
        // contains() is true even for an empty key, so a line like "language=" reaches toInt and
        // exits.
        if (ini.contains("host/language"))
            s.language = toInt(ini.value("host/language").toString(), "language");
        if (ini.contains("host/company"))
            s.company = toInt(ini.value("host/company").toString(), "company");
        if (ini.contains("host/modal"))
            s.modal = ini.value("host/modal").toBool();
        setIfGiven(s.modulePath, ini.value("host/module").toString());
        s.settingsFile = file;
    }

    // Environment.
    setIfGiven(s.conninfo, qEnvironmentVariable("NORVA_HOST_CONNINFO"));
    setIfGiven(s.host, qEnvironmentVariable("NORVA_PGHOST"));
    setIfGiven(s.port, qEnvironmentVariable("NORVA_PGPORT"));
    setIfGiven(s.database, qEnvironmentVariable("NORVA_HOST_DATABASE"));
    setIfGiven(s.user, qEnvironmentVariable("NORVA_HOST_USER"));
    setIfGiven(s.modulePath, qEnvironmentVariable("NORVA_COMPRAS_LIB"));
    // The check is isSet, not non-empty, so a variable that is set to an empty string still exits
    // through toInt.
    if (qEnvironmentVariableIsSet("NORVA_HOST_LANGUAGE"))
        s.language = toInt(qEnvironmentVariable("NORVA_HOST_LANGUAGE"), "language");
    if (qEnvironmentVariableIsSet("NORVA_HOST_COMPANY"))
        s.company = toInt(qEnvironmentVariable("NORVA_HOST_COMPANY"), "company");

    // Command line.
    setIfGiven(s.conninfo, p.value(conninfoOpt));
    setIfGiven(s.host, p.value(hostOpt));
    setIfGiven(s.port, p.value(portOpt));
    setIfGiven(s.database, p.value(dbOpt));
    setIfGiven(s.user, p.value(userOpt));
    setIfGiven(s.modulePath, p.value(moduleOpt));
    if (p.isSet(langOpt))
        s.language = toInt(p.value(langOpt), "language");
    if (p.isSet(companyOpt))
        s.company = toInt(p.value(companyOpt), "company");
    // The modal choice comes only from the file or these flags; there is no environment variable
    // for it.
    if (p.isSet(modalOpt) && p.isSet(nonModalOpt)) {
        std::fprintf(stderr, "norva-host: --modal and --non-modal exclude each other\n");
        std::exit(2);
    }
    if (p.isSet(modalOpt))
        s.modal = true;
    if (p.isSet(nonModalOpt))
        s.modal = false;
    // The range is checked after all sources, so a bad language from any of them is caught here;
    // company gets no range check.
    if (s.language < 1 || s.language > 3) {
        std::fprintf(stderr, "norva-host: language must be 1, 2 or 3\n");
        std::exit(2);
    }
    // The built-in connection (the project's private cluster, the demo buyer) fills only what no
    // source gave, and nothing when a connection string was given.
    if (s.conninfo.isEmpty()) {
        if (s.host.isEmpty())
            s.host = clusterSetting(QStringLiteral("NORVA_PGHOST"));
        if (s.port.isEmpty())
            s.port = clusterSetting(QStringLiteral("NORVA_PGPORT"));
        if (s.database.isEmpty())
            s.database = QStringLiteral("norva");
        if (s.user.isEmpty())
            s.user = demoBuyer();
    }
    // These two come only from the command line.
    s.openAtStart = p.isSet(openOpt);
    s.screenshot = p.value(shotOpt);
    return s;
}
