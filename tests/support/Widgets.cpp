#include "support/Widgets.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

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

namespace {
// Answerers alive, oldest first: only the newest answers, so one armed later in the same test
// takes over from an earlier one still in scope.
std::vector<ModalAnswerer*>& liveAnswerers()
{
    static std::vector<ModalAnswerer*> answerers;
    return answerers;
}

// Calls back when a watched window is hidden.
class HideWatch : public QObject {
public:
    explicit HideWatch(std::function<void(QObject*)> hidden) : hidden_(std::move(hidden)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            hidden_(watched);
        return false;
    }

private:
    std::function<void(QObject*)> hidden_;
};
} // namespace

ModalAnswerer::ModalAnswerer(int timeoutMs) : timeoutMs_(timeoutMs)
{
    liveAnswerers().push_back(this);
    // A reused dialog closed and opened again between two polls (a save that closes it, then
    // the key that opens it again) is a new window: the answerer hears of the hide itself
    // instead of hoping a poll falls in between.
    hideWatch_ = new HideWatch([this](QObject* hidden) {
        hidden->removeEventFilter(hideWatch_);
        std::erase_if(handled_, [hidden](const QPointer<QWidget>& w) { return w.isNull() || static_cast<QObject*>(w.data()) == hidden; });
    });
    // Windows already modal when the answerer is armed are not the ones it is meant for: the one
    // on top and those beneath it, which come back on top when the windows above them close.
    if (QWidget* modal = QApplication::activeModalWidget())
        remember(modal);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isModal() && top != QApplication::activeModalWidget())
            remember(top);
    timer_ = new QTimer;
    timer_->setInterval(20);
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeoutMs_;
    timer_->start();
}

ModalAnswerer::~ModalAnswerer()
{
    delete timer_;
    delete hideWatch_; // taken off every window it watches
    std::erase(liveAnswerers(), this);
    // Strict: a window nobody expected, or a step that waited in vain, fails the test that
    // armed the answerer, even when it never asks.
    if (!problems_.isEmpty())
        ADD_FAILURE() << "modal windows: " << qPrintable(problems_.join(QStringLiteral("; ")));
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

void ModalAnswerer::remember(QWidget* modal)
{
    handled_.emplace_back(modal);
    modal->installEventFilter(hideWatch_);
}

void ModalAnswerer::poll()
{
    if (liveAnswerers().back() != this)
        return;
    // A window answered earlier is still the same window when it comes back on top after a
    // box it opened closes; once hidden, it is new when shown again (the error dialog is reused).
    std::erase_if(handled_, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    QWidget* modal = QApplication::activeModalWidget();
    const bool fresh = modal && modal->isVisible() &&
                       std::none_of(handled_.begin(), handled_.end(), [modal](const QPointer<QWidget>& w) { return w == modal; });
    if (!fresh) {
        if (!timedOut_ && next_ < steps_.size() && QDateTime::currentMSecsSinceEpoch() > deadline_) {
            // The step stays unanswered (done() stays false); later windows are unexpected.
            timedOut_ = true;
            unexpected_ = true;
            problems_ << QStringLiteral("step %1 of %2 waited %3 ms for a window that never came")
                             .arg(next_ + 1)
                             .arg(steps_.size())
                             .arg(timeoutMs_);
        }
        return;
    }
    remember(modal);
    seen_.push_back({QString::fromLatin1(modal->metaObject()->className()), modal->objectName(),
                     modal->windowTitle(), modalText(modal)});
    std::function<void(QWidget*)> step;
    if (timedOut_ || next_ >= steps_.size()) {
        unexpected_ = true;
        problems_ << QStringLiteral("unexpected %1 \"%2\" (%3)")
                         .arg(seen_.back().className, seen_.back().objectName, seen_.back().text);
    } else {
        step = steps_[next_++];
    }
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
