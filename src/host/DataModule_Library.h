#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace norva::db {
class Connection;
}
namespace norva::fw {
class GridLocalizer;
class LangDispatcher;
}

namespace norva::host {

// The module's shared data module: the one connection "Data_Base", the language dispatcher and
// the grids' translator.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    // The parameter list Database1 holds until the host's session rows replace it.
    static QStringList DefaultParams();

    // Makes the company the current company of the database session.
    void SetEmpresa(double empresa);

    db::Connection* Database1 = nullptr;
    fw::LangDispatcher* siLangDispatcher_Main = nullptr;
    fw::GridLocalizer* cxLocalizer = nullptr;

private:
    void DataModuleCreate();
    // Runs when Database1 opened a connection of its own (never on the host's adopted one).
    void Database1AfterConnect(db::Connection& connection);
    // The libpq connection string of that own connection, from the deployment settings.
    QString ownConnectionInfo() const;
};

extern TDataModule_Library* DataModule_Library;

} // namespace norva::host
