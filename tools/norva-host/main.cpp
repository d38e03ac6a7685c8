// norva-host: stands in for the suite's desktop host. It connects to the suite database as a
// suite user, loads the purchasing module (libcompras.so) with the platform's loader, hands it
// the connection through the module's C entry points in the order the module requires, and
// offers "Compra de Suprimentos" in its menu and as a button.
#include "HostSettings.h"
#include "HostWindow.h"
#include "SuiteSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    // The command line is read before the window system is opened, so that --help, --version
    // and a bad argument answer on a machine without a display.
    std::optional<HostSettings> read;
    {
        QCoreApplication commandLine(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("norva-host"));
        read = readHostSettings(QCoreApplication::arguments());
    }
    const HostSettings settings = *read;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norva-host"));

    std::unique_ptr<SuiteSession> session;
    try {
        session = std::make_unique<SuiteSession>(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norva-host: %s\n", e.what());
        if (settings.screenshot.isEmpty())
            QMessageBox::critical(nullptr, QStringLiteral("Norva"), QString::fromUtf8(e.what()));
        return 1;
    }

    HostWindow window(settings, std::move(session));
    window.show();
    if (!window.startModule())
        return 1;

    if (!settings.screenshot.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            const bool saved = window.grab().save(settings.screenshot);
            if (!saved)
                std::fprintf(stderr, "norva-host: cannot write %s\n", qPrintable(settings.screenshot));
            window.close();
            QApplication::exit(saved ? 0 : 1);
        });
    } else if (settings.openAtStart) {
        QTimer::singleShot(0, &window, [&] { window.openCompraSuprimentos(); });
    }
    return app.exec();
}
