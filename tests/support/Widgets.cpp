#include "support/Widgets.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace norva::test {

QWidget* findTopLevel(const QString& objectName)
{
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != objectName)
            continue;
        if (top->isVisible())
            return top;
        found = top;
    }
    return found;
}

QString modalText(QWidget* modal)
{
    if (!modal)
        return {};
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return box->text();
    if (auto* input = qobject_cast<QInputDialog*>(modal))
        return input->labelText();
    if (auto* memo = modal->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
        return memo->toPlainText();
    return modal->windowTitle();
}

QString artifactsDir()
{
    const QString env = qEnvironmentVariable("NORVA_TEST_ARTIFACTS");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test-artifacts"));
}

QString grabToPng(QWidget* widget, const QString& fileName)
{
    if (!widget)
        return {};
    const QString path = QFileInfo(fileName).isAbsolute() ? fileName : QDir(artifactsDir()).filePath(fileName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path, "PNG") ? path : QString();
}

ModalAnswerer::ModalAnswerer(int timeoutMs) : timeoutMs_(timeoutMs)
{
    // Windows already modal when the answerer is armed are not the ones it is meant for.
    handled_ = QApplication::activeModalWidget();
    timer_ = new QTimer;
    timer_->setInterval(20);
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeoutMs_;
    timer_->start();
}

ModalAnswerer::~ModalAnswerer()
{
    delete timer_;
}

ModalAnswerer& ModalAnswerer::click(const QString& buttonObjectName)
{
    return then([buttonObjectName](QWidget* modal) {
        if (auto* b = modal->findChild<QAbstractButton*>(buttonObjectName))
            b->click();
    });
}

ModalAnswerer& ModalAnswerer::accept()
{
    return then([](QWidget* modal) {
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->accept();
    });
}

ModalAnswerer& ModalAnswerer::reject()
{
    return then([](QWidget* modal) {
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
    });
}

ModalAnswerer& ModalAnswerer::then(std::function<void(QWidget*)> action)
{
    steps_.push_back(std::move(action));
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeoutMs_;
    return *this;
}

void ModalAnswerer::poll()
{
    // A dialog that was answered and hidden may be shown again later (the error dialog is
    // reused): then it counts as a new one.
    if (handled_ && !handled_->isVisible())
        handled_ = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    const bool fresh = modal && modal->isVisible() && modal != handled_.data();
    if (!fresh) {
        if (!done() && QDateTime::currentMSecsSinceEpoch() > deadline_) {
            timedOut_ = true;
            unexpected_ = true;
            next_ = steps_.size();
        }
        return;
    }
    handled_ = modal;
    seen_.push_back({QString::fromLatin1(modal->metaObject()->className()), modal->objectName(),
                     modal->windowTitle(), modalText(modal)});
    std::function<void(QWidget*)> step;
    if (done())
        unexpected_ = true;
    else
        step = steps_[next_++];
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeoutMs_;
    // The step runs outside this timer's slot: a step that opens another modal window waits in
    // that window's loop, and the polling must go on meanwhile.
    QPointer<QWidget> guard(modal);
    QTimer::singleShot(0, [guard, step] {
        if (guard && step)
            step(guard.data());
        // Whatever is still open after its step (or had no step) is closed so the test goes on.
        if (guard && guard->isVisible())
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
    });
}

} // namespace norva::test
