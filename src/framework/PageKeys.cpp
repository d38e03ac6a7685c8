/*
 * Binds four window-wide shortcuts that move a tab bar's current page forward or back with
 * wrap-around, each run through runGuarded so a failure in a page-change handler cannot escape
 * into the event loop.
 */
#include "framework/PageKeys.h"

#include "framework/Guard.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>

namespace norva::fw {

void bindPageKeys(QWidget* window, QTabBar* pages)
{
    // A tab bar destroyed before the window turns the shortcuts into no-ops, since the guarded
    // pointer reads as null and n becomes 0.
    QPointer<QTabBar> bar(pages);
    auto step = [window, bar](int by) {
        runGuarded(window, [&] {
            const int n = bar ? bar->count() : 0;
            // Adding n before the modulo keeps the index non-negative. For example, at index 0
            // with 3 pages, -1 gives (0 - 1 + 3) % 3 = 2. With one page or none, nothing happens.
            if (n > 1)
                bar->setCurrentIndex((bar->currentIndex() + by + n) % n);
        });
    };
    const struct {
        QKeySequence keys;
        int by;
    } bindings[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& b : bindings) {
        // Parented to the window, the shortcuts live exactly as long as it.
        auto* s = new QShortcut(b.keys, window);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, window, [step, by = b.by] { step(by); });
    }
}

} // namespace norva::fw
