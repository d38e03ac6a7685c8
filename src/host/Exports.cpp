// The entry points that the suite's host calls, with C linkage and default visibility; every
// other symbol of the library is hidden.

#include "framework/Dialogs.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/LangDispatcher.h"
#include "framework/ServerSession.h"
#include "framework/U_Erro.h"
#include "host/DataModule_Library.h"
#include "host/Module.h"
#include "quotation/U_CotacaoCompra.h"

#include "db/Connection.h"

#include <QDateTime>

#include <memory>

#include <libpq-fe.h>

#define NORVA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace norva;

namespace {

// Module start runs when the host loads the library.
__attribute__((constructor)) void onLoad()
{
    host::ModuleStart();
}

// A library that the loader kept resident across an unload is not started again by the loader:
// the first entry point called after LibExit starts it.
void requireStarted(const char* entry)
{
    host::ModuleStart();
    if (!host::ModuleStarted())
        throw fw::Error(QStringLiteral("O módulo Compra de Suprimentos não foi iniciado (%1).")
                            .arg(QString::fromLatin1(entry)));
}

int languageFrom(const QString& value)
{
    bool ok = false;
    const int language = value.trimmed().toInt(&ok);
    return ok ? language : 1;
}

// Three hours either way, as an eighth of a day.
bool clocksAgree(const QDateTime& server, const QDateTime& local)
{
    constexpr qint64 limit = 3 * 3600;
    return !(server.addSecs(-limit) > local || server.addSecs(limit) < local);
}

} // namespace

// Adopts the host's connection (a PGconn*), takes over the session parameters the host left in
// NORVA.NORVA_SESSION and installs the error dialog. A database error propagates to the host as
// a std::exception.
NORVA_EXPORT void DBSync(void* /*ignored*/, void* handle, void* /*ignored*/)
{
    requireStarted("DBSync");
    if (!handle)
        throw fw::Error(QStringLiteral("DBSync: o sistema não entregou a conexão com o banco de dados."));
    fw::setExceptionHandler([](QObject* sender, const std::exception& e) {
        if (fw::F_Erro)
            fw::F_Erro->HandleException(sender, e);
    });
    db::Connection* db = host::DataModule_Library->Database1;
    db->close();
    auto* conn = static_cast<PGconn*>(handle);
    db->adopt(conn);
    const QString lines = fw::ReadSessionParameters();
    db->release();
    db->setParams(lines.split('\n', Qt::SkipEmptyParts));
    db->adopt(conn);
    host::DataModule_Library->siLangDispatcher_Main->setActiveLanguage(
        languageFrom(db->param(QStringLiteral("LANGUAGE"))));
}

// Opens the purchase-process list: non-modal at once; modal only when the server's clock is
// within three hours of this machine's, the call returning when the user closes it.
NORVA_EXPORT void Ex_F_CotacaoCompra(void* /*ignored*/, unsigned char modal)
{
    // Without a started module there is no window to show an error in: the host is told.
    requireStarted("Ex_F_CotacaoCompra");
    fw::runGuarded(nullptr, [modal] {
        auto* form = new quotation::TF_CotacaoCompra;
        quotation::F_CotacaoCompra = form;
        host::OwnWindow(form);
        if (!modal) {
            form->show();
            return;
        }
        std::unique_ptr<quotation::TF_CotacaoCompra> owned(form);
        if (!clocksAgree(fw::ServerDateTime(), QDateTime::currentDateTime())) {
            fw::dialogs::warning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            return;
        }
        form->exec();
    });
}

// Frees the module's globals and windows; the host unloads the library afterwards.
NORVA_EXPORT void LibExit(void)
{
    host::ModuleEnd();
}
