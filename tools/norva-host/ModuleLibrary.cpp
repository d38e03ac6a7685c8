/*
 * Wraps the purchasing module's shared library through the platform loader. load() opens it,
 * resolves the three C entry points and records the handle only when all three are found. unload()
 * calls LibExit before closing the library and clears every pointer. Each entry-point call first
 * checks that the library is loaded.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {
std::string loaderError()
{
    const char* e = dlerror();
    return e ? e : "unknown loader error";
}
} // namespace

ModuleLibrary::~ModuleLibrary()
{
    unload();
}

void ModuleLibrary::load(const QString& path)
{
    if (handle_)
        throw std::runtime_error("the module is already loaded");
    // This clears any stale loader error, so loaderError reports this call's failure.
    dlerror();
    // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here rather
    // than at the first call. RTLD_LOCAL keeps the module's symbols out of later lookups.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw std::runtime_error("cannot load " + path.toStdString() + ": " + loaderError());
    // handle_ is not set yet, so a missing symbol closes h here before throwing. A partial load
    // leaves the object unloaded.
    auto symbol = [&](const char* name) {
        dlerror();
        void* s = dlsym(h, name);
        if (!s) {
            const std::string msg = std::string("the module has no entry point ") + name;
            dlclose(h);
            throw std::runtime_error(msg);
        }
        return s;
    };
    dbSync_ = reinterpret_cast<DBSyncFn>(symbol("DBSync"));
    exCotacaoCompra_ = reinterpret_cast<ExFormFn>(symbol("Ex_F_CotacaoCompra"));
    libExit_ = reinterpret_cast<LibExitFn>(symbol("LibExit"));
    handle_ = h;
    path_ = path;
}

void ModuleLibrary::unload()
{
    if (!handle_)
        return;
    // LibExit runs while the library is still mapped, before dlclose.
    libExit_();
    dlclose(handle_);
    handle_ = nullptr;
    dbSync_ = nullptr;
    exCotacaoCompra_ = nullptr;
    libExit_ = nullptr;
}

void ModuleLibrary::dbSync(PGconn* connection)
{
    if (!handle_)
        throw std::runtime_error("the module is not loaded");
    // Only the middle argument carries the connection; the other two are passed as null.
    dbSync_(nullptr, connection, nullptr);
}

void ModuleLibrary::openCotacaoCompra(bool modal)
{
    if (!handle_)
        throw std::runtime_error("the module is not loaded");
    exCotacaoCompra_(nullptr, modal ? 1 : 0);
}
