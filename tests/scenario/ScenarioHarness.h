#pragma once

// A buyer's session as the host starts it (the module loaded by the platform's loader, the
// session rows, DBSync, the list opened modally through Ex_F_CotacaoCompra), for the programs that
// drive whole purchases. Pictures of the stages go to the folder NORVA_SHOTS_DIR names, when set.
#include "quotation/QuotationHarness.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace norva::test::scenario {

// The folder the pictures of a run go to: NORVA_SHOTS_DIR, else "scenario" under the tests'
// artifacts folder.
inline QString shotsDir()
{
    const QString env = qEnvironmentVariable("NORVA_SHOTS_DIR");
    return env.isEmpty() ? QDir(artifactsDir()).filePath(QStringLiteral("scenario")) : QDir(env).absolutePath();
}

// Grabs the window (or control) to "<name>.png" in shotsDir() and returns the picture read back
// from the file, so what a test checks in it is what was written. A failed write fails the test
// and returns a null image.
inline QImage shot(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    const QString path = grabToPng(w, QDir(shotsDir()).filePath(name + QStringLiteral(".png")));
    EXPECT_FALSE(path.isEmpty()) << "picture not written: " << qPrintable(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

// The part of a window's picture where one of its controls lies.
inline QImage partOf(const QImage& picture, QWidget* window, QWidget* control)
{
    const qreal r = window->devicePixelRatio();
    return picture.copy(QRect(control->mapTo(window, QPoint(0, 0)) * r, control->size() * r));
}

// How many pixels of the picture are close to the colour (each channel within `slack`).
inline int pixelsNear(const QImage& picture, const QColor& colour, int slack = 40)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= slack && std::abs(c.green() - colour.green()) <= slack &&
                 std::abs(c.blue() - colour.blue()) <= slack;
        }
    return n;
}

// Waits on a condition while the event loop runs; false when it did not come true in time, so a
// hang fails the test instead of stalling the run.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Opens the list the way the host does (modal, after the server-clock guard) and runs `work` on
// it; the list is closed afterwards with "Sair" when the work left it open. Returns when the
// modal call returns. Windows the work opens are answered by answerers it arms itself.
inline void inModalList(const std::function<void(QWidget* list)>& work)
{
    bool ran = false;
    ModalAnswerer answer(60000);
    answer.then([&](QWidget* list) {
        ran = true;
        EXPECT_EQ(list->objectName(), "F_CotacaoCompra");
        work(list);
        if (list->isVisible())
            quotation::closeWindow(list);
    });
    quotation::module().Ex_F_CotacaoCompra(true);
    EXPECT_TRUE(ran) << "the list did not open";
    EXPECT_FALSE(answer.unexpected());
}

} // namespace norva::test::scenario
