#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace norva::fw {

// The application's exception event: receives every exception that a user-triggered handler
// left unhandled, except the silent abort. The module installs the error dialog here.
using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

// Installs the handler (an empty one restores the default: a plain error box with the text).
void setExceptionHandler(ExceptionHandler handler);
bool hasExceptionHandler();

// Sends one exception to the installed handler. Never throws: when the handler itself fails,
// the original text and the handler's failure are shown in a plain error box instead.
void handleException(QObject* sender, const std::exception& e) noexcept;

// Runs a user-triggered handler: the silent abort is dropped, any other exception goes to the
// installed handler, and nothing crosses into the Qt event loop.
void runGuarded(QObject* sender, const std::function<void()>& handler) noexcept;

// Wraps a handler for connect(): the signal's arguments are passed on when the handler takes
// them, ignored otherwise.
//   connect(B_Novo, &QPushButton::clicked, this, guarded(this, [this] { B_NovoClick(); }));
template <class F>
auto guarded(QObject* sender, F handler)
{
    return [sender, handler = std::move(handler)](auto&&... args) mutable {
        runGuarded(sender, [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

} // namespace norva::fw
