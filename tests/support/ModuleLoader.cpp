/*
 * Loads a shared library with dlopen, resolves three exported functions into pointers, and has
 * each wrapper refuse to call them until a load has succeeded. unload calls the library's exit
 * function unless LibExit already did, then closes the handle; the destructor does the same. It
 * also holds the library path lookup, a probe for whether the library is mapped, and a helper that
 * inserts session rows over libpq.
 */
#include "support/ModuleLoader.h"

#include <libpq-fe.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace norva::test {

QString comprasLibraryPath()
{
    const QString env = qEnvironmentVariable("NORVA_COMPRAS_LIB");
    if (!env.isEmpty())
        return env;
#ifdef NORVA_COMPRAS_LIB
    // Path fixed at build time; without it the bare name is left to the loader's search path.
    return QStringLiteral(NORVA_COMPRAS_LIB);
#else
    return QStringLiteral("libcompras.so");
#endif
}

ModuleLoader::ModuleLoader(QString path) : path_(std::move(path)) {}

ModuleLoader::~ModuleLoader()
{
    unload();
}

void ModuleLoader::load()
{
    // A second load while loaded does nothing.
    if (handle_)
        return;
    // Clears any earlier error, so the message below belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves every symbol now, so an unresolved dependency fails here and not on a
    // later call.
    void* h = dlopen(path_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        throw std::runtime_error("cannot load " + path_.toStdString() + ": " + (e ? e : "?"));
    }
    auto sym = [&](const char* name) {
        void* s = dlsym(h, name);
        if (!s) {
            // Closes the library before throwing, so a failed load leaves handle_ null and nothing
            // open.
            dlclose(h);
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return s;
    };
    dbSync_ = reinterpret_cast<void (*)(void*, void*, void*)>(sym("DBSync"));
    exCotacaoCompra_ = reinterpret_cast<void (*)(void*, unsigned char)>(sym("Ex_F_CotacaoCompra"));
    libExit_ = reinterpret_cast<void (*)()>(sym("LibExit"));
    // handle_ is set only after all three symbols resolved.
    handle_ = h;
    exited_ = false;
}

void ModuleLoader::unload()
{
    if (!handle_)
        return;
    // exited_ keeps the exit function from running twice after an explicit LibExit.
    if (!exited_)
        libExit_();
    dlclose(handle_);
    handle_ = nullptr;
}

void ModuleLoader::DBSync(PGconn* connection)
{
    if (!handle_)
        throw std::runtime_error("module not loaded");
    dbSync_(nullptr, connection, nullptr);
}

void ModuleLoader::Ex_F_CotacaoCompra(bool modal)
{
    if (!handle_)
        throw std::runtime_error("module not loaded");
    exCotacaoCompra_(nullptr, modal ? 1 : 0);
}

void ModuleLoader::LibExit()
{
    if (!handle_)
        throw std::runtime_error("module not loaded");
    libExit_();
    exited_ = true;
}

bool ModuleLoader::resident(const QString& path)
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded, without loading it; that
    // handle adds a reference, so it is closed at once.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

void writeSessionRows(PGconn* connection, const QList<QPair<QString, QString>>& rows)
{
    int position = 0;
    for (const auto& [name, value] : rows) {
        const QByteArray n = ("*BDE*" + name).toUtf8();
        const QByteArray v = value.toUtf8();
        // Positions count from 1, e.g. the third row gets "3".
        const QByteArray p = QByteArray::number(++position);
        // A null QString becomes SQL NULL in c_value, while an empty one stays an empty string.
        const char* params[] = {n.constData(), value.isNull() ? nullptr : v.constData(), p.constData()};
        PGresult* r = PQexecParams(connection,
                                   "insert into norva.norva_session (name, c_value, n_value) values ($1, $2, $3)",
                                   3, nullptr, params, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok)
            throw std::runtime_error("session row " + name.toStdString() + ": " + msg);
    }
}

} // namespace norva::test
