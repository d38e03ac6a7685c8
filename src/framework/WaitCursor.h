#pragma once

#include <QApplication>
#include <QCursor>

namespace norva::fw {

// The hour-glass cursor while a piece of work runs; the normal cursor comes back when it ends,
// also by an error.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace norva::fw
