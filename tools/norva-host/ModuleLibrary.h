#pragma once

#include <QString>

typedef struct pg_conn PGconn;

// The purchasing module as the host sees it: a shared library with three C entry points.
class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ~ModuleLibrary(); // calls LibExit and unloads when still loaded
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the library (its module start runs); throws std::runtime_error with the loader's
    // message when it cannot, or when an entry point is missing.
    void load(const QString& path);
    // LibExit, then the unload.
    void unload();
    bool loaded() const { return handle_ != nullptr; }
    const QString& path() const { return path_; }

    // The entry points; exceptions of the module (std::exception) reach the caller.
    void dbSync(PGconn* connection);
    void openCotacaoCompra(bool modal);

private:
    using DBSyncFn = void (*)(void*, void*, void*);
    using ExFormFn = void (*)(void*, unsigned char);
    using LibExitFn = void (*)();

    void* handle_ = nullptr;
    QString path_;
    DBSyncFn dbSync_ = nullptr;
    ExFormFn exCotacaoCompra_ = nullptr;
    LibExitFn libExit_ = nullptr;
};
