/*
 * Builds the module's one shared data module and the global that points to it. It creates the
 * "Data_Base" connection with default parameters, installs the language dispatcher and the grid
 * localizer as the process-wide current ones, and loads the grids' translation file if one is
 * present. The destructor undoes these steps in reverse. When Database1 opens a connection of its
 * own, the connection takes its connect string from the deployment settings and sets the role, NLS
 * parameters and company.
 */
#include "host/DataModule_Library.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "framework/DeploymentSettings.h"
#include "framework/Exceptions.h"
#include "framework/GridLocalizer.h"
#include "framework/LangDispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace norva::host {

// ModuleStart sets this, and freeGlobal clears it before deleting the object. The destructor
// clears it only when it still points at this instance.
TDataModule_Library* DataModule_Library = nullptr;

namespace {
const QString kOwnConnectionSetting = QStringLiteral("module/connection");
}

TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule_Library"));

    Database1 = new db::Connection(this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setDatabaseName(QStringLiteral("Data_Base"));
    Database1->setParams(DefaultParams());
    // The hook ignores its argument list and answers with the deployment setting. If that setting
    // is missing it throws, so a connection attempt without a host handle fails with the
    // Portuguese message below.
    Database1->connectInfo = [this](const QStringList&) { return ownConnectionInfo(); };
    Database1->afterConnect = [this](db::Connection& c) { Database1AfterConnect(c); };

    siLangDispatcher_Main = new fw::LangDispatcher(this);
    // The dispatcher and the localizer become process-wide current objects here. The destructor
    // resets them only while they are still ours, so it never removes objects that something else
    // installed later.
    fw::LangDispatcher::setMain(siLangDispatcher_Main);

    // The localizer is created with no parent, so the destructor has to delete it itself, after it
    // is no longer current.
    cxLocalizer = new fw::GridLocalizer;
    fw::GridLocalizer::setCurrent(cxLocalizer);

    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    if (fw::LangDispatcher::main() == siLangDispatcher_Main)
        fw::LangDispatcher::setMain(nullptr);
    if (fw::GridLocalizer::current() == cxLocalizer)
        fw::GridLocalizer::setCurrent(nullptr);
    delete cxLocalizer;
    // Closing detaches every query; an adopted host handle is released, never closed.
    Database1->close();
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
}

QStringList TDataModule_Library::DefaultParams()
{
    // SERVER NAME, USER NAME and PASSWORD are deployment settings with no built-in value.
    return {
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

void TDataModule_Library::DataModuleCreate()
{
    // The grids' translation file sits beside the host's executable; without it the grids
    // keep their own texts.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(path))
        return;
    if (!cxLocalizer->loadFromFile(path)) {
        qWarning("norva: grid translation file %s could not be read", qUtf8Printable(path));
        return;
    }
    // qMin picks the second language when the file has two or more: with three languages, qMin(1,
    // 2) gives 1. With only one language, qMin(1, 0) gives 0, and with none the index becomes -1.
    cxLocalizer->setLanguageIndex(qMin(1, cxLocalizer->languageCount() - 1));
    cxLocalizer->setActive(true);
}

QString TDataModule_Library::ownConnectionInfo() const
{
    // An empty result, whether the setting is unset or blank, ends in the throw below and not in
    // an empty connect string.
    const QString info = fw::deploymentSetting(kOwnConnectionSetting);
    if (info.isEmpty())
        throw fw::Error(QStringLiteral(
            "Nenhuma conexão do sistema foi recebida e a conexão própria do módulo não está "
            "configurada (NORVA_MODULE_CONNECTION)."));
    return info;
}

void TDataModule_Library::Database1AfterConnect(db::Connection& connection)
{
    // The application role is granted to the suite's users: enabling it needs no password.
    connection.execute(QStringLiteral("SET ROLE NORVA_USER"));
    connection.execute(QStringLiteral("BEGIN NORVA.SET_NLS_PARAMETERS; END;"));
    bool ok = false;
    // The DEFAULT COMPANY parameter is "1" in DefaultParams, and the host's session rows can
    // replace it. Blank or non-numeric text falls back to company 1, for example "abc" gives 1 and
    // " 3 " gives 3.
    double company = connection.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok)
        company = 1;
    SetEmpresa(company);
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    // This runs as a fresh query on the named connection, so it works from the afterConnect hook
    // as soon as the connection is open.
    db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.execSql();
}

} // namespace norva::host
