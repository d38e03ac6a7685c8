#pragma once

#include <QList>
#include <QPair>
#include <QString>

typedef struct pg_conn PGconn;

// Loads the purchasing module the way the suite's host does: with the platform's loader, through
// its three C entry points only. A test that loads the module must not link it.
namespace norva::test {

// Path of libcompras.so: NORVA_COMPRAS_LIB from the environment, else the one of this build.
QString comprasLibraryPath();

class ModuleLoader {
public:
    explicit ModuleLoader(QString path = comprasLibraryPath());
    ~ModuleLoader(); // LibExit and unload when still loaded
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // dlopen (module start runs); throws std::runtime_error with the loader's message.
    void load();
    // LibExit, then dlclose.
    void unload();
    bool loaded() const { return handle_ != nullptr; }

    // The exports. Exceptions of the module (std::exception) reach the caller.
    void DBSync(PGconn* connection);
    void Ex_F_CotacaoCompra(bool modal);
    void LibExit();

    // Whether the library is mapped in the process (false after a real unload).
    static bool resident(const QString& path = comprasLibraryPath());

private:
    QString path_;
    void* handle_ = nullptr;
    void (*dbSync_)(void*, void*, void*) = nullptr;
    void (*exCotacaoCompra_)(void*, unsigned char) = nullptr;
    void (*libExit_)() = nullptr;
    bool exited_ = false;
};

// The host's half of the exchange: one NORVA.NORVA_SESSION row per parameter, named "*BDE*" +
// name, n_value = position (1, 2, ...). Throws std::runtime_error when an insert fails.
void writeSessionRows(PGconn* connection, const QList<QPair<QString, QString>>& rows);

} // namespace norva::test
