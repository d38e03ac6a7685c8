#pragma once

#include <QtGlobal>

#include <exception>
#include <utility>

namespace norva {

// Runs a clean-up when the scope ends, however it ends (return or exception):
//
//     ScopeExit restore([&] { q->enableControls(); });
//
// A clean-up that throws is logged and swallowed: it often runs while another error is on its
// way to the user, and a second exception there would end the program. Lives in the lowest
// layer so that every layer uses the same one.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F cleanUp)
        : cleanUp_(std::move(cleanUp))
    {
    }
    ~ScopeExit()
    {
        if (!active_)
            return;
        try {
            cleanUp_();
        } catch (const std::exception& e) {
            qWarning("norva: clean-up failed: %s", e.what());
        } catch (...) {
            qWarning("norva: clean-up failed");
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The clean-up is no longer needed.
    void dismiss() { active_ = false; }

private:
    F cleanUp_;
    bool active_ = true;
};

template <class F>
ScopeExit(F) -> ScopeExit<F>;

} // namespace norva
