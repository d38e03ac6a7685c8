#include "framework/Guard.h"

#include "framework/Dialogs.h"
#include "framework/Exceptions.h"

#include <QtGlobal>

namespace norva::fw {
namespace {

ExceptionHandler& installed()
{
    static ExceptionHandler handler;
    return handler;
}

// Last resort when no handler is installed or the handler failed: the plain error box.
void showPlain(const QString& text) noexcept
{
    try {
        dialogs::error(text);
    } catch (const std::exception& e) {
        qCritical("norva: could not show an error message: %s (original error: %s)", e.what(),
                  qUtf8Printable(text));
    } catch (...) {
        qCritical("norva: could not show an error message (original error: %s)", qUtf8Printable(text));
    }
}

} // namespace

void setExceptionHandler(ExceptionHandler handler)
{
    installed() = std::move(handler);
}

bool hasExceptionHandler()
{
    return bool(installed());
}

void handleException(QObject* sender, const std::exception& e) noexcept
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const QString text = exceptionMessage(e);
    // A copy, so that a handler which replaces the installed one while it runs stays alive.
    ExceptionHandler handler = installed();
    if (!handler) {
        showPlain(text);
        return;
    }
    try {
        handler(sender, e);
    } catch (const EAbort&) {
    } catch (const std::exception& inner) {
        showPlain(text + "\n\n" + exceptionMessage(inner));
    } catch (...) {
        showPlain(text);
    }
}

void runGuarded(QObject* sender, const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        handleException(sender, e);
    } catch (...) {
        handleException(sender, Error(QStringLiteral("Erro desconhecido.")));
    }
}

} // namespace norva::fw
