#include "host/Module.h"

#include "framework/C_FiltroGlobal.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/Guard.h"
#include "framework/Listings.h"
#include "framework/ServerSession.h"
#include "framework/U_Erro.h"
#include "host/DataModule_Library.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace norva::host {
namespace {

bool g_started = false;
std::vector<QPointer<QWidget>> g_windows;

template <class T>
void freeGlobal(T*& global)
{
    // The global is cleared before its object goes, so nothing reaches a half-destroyed object.
    T* object = global;
    global = nullptr;
    delete object;
}

} // namespace

void ModuleStart()
{
    if (g_started)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCritical("norva: the purchasing module needs the host's QApplication; it was loaded without one");
        return;
    }
    fw::F_PesquisaGlobal = new fw::TF_PesquisaGlobal;
    fw::F_PesquisaGlobal2 = new fw::TF_PesquisaGlobal2;
    fw::F_PesquisaGlobal5 = new fw::TF_PesquisaGlobal5;
    fw::F_PesquisaGlobal5Report = new fw::TF_PesquisaGlobal5Report;
    fw::TF_FiltroGlobal::Register();
    fw::TF_FiltroGlobal2::Register();
    fw::listings::Register();
    fw::F_Erro = new fw::TF_Erro;
    // A child of the application object, where support staff and tests find it by name.
    DataModule_Library = new TDataModule_Library(QCoreApplication::instance());
    fw::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    // Amounts are shown the Brazilian way (1.234,56): display formats take their separators
    // from the default locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    g_started = true;
}

void ModuleEnd()
{
    if (!g_started)
        return;
    fw::setExceptionHandler({});
    // Windows the host's user left open (lists opened without a modal flag) go first: they use
    // the globals below.
    for (QPointer<QWidget>& w : g_windows)
        delete w.data();
    g_windows.clear();
    freeGlobal(fw::F_PesquisaGlobal);
    freeGlobal(fw::F_PesquisaGlobal2);
    freeGlobal(fw::F_PesquisaGlobal5);
    freeGlobal(fw::F_PesquisaGlobal5Report);
    fw::setFieldFilterFactory({});
    fw::setCriteriaFilterFactory({});
    fw::listings::Unregister();
    freeGlobal(fw::F_Erro);
    freeGlobal(DataModule_Library);
    // Objects queued for deletion still point into the library's code.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_started = false;
}

bool ModuleStarted()
{
    return g_started;
}

void OwnWindow(QWidget* window)
{
    std::erase_if(g_windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    g_windows.emplace_back(window);
}

} // namespace norva::host
