#pragma once

// Answers the modal windows of a search or filter dialog test in order, each by the objectName it
// expects ("F_FiltroGlobal", "InputBox", "MessageBox", ...). A window that is already being
// answered is never taken for a new one while a box it opened closes again, so a step may open
// boxes of its own and go on after they are answered. A window nobody expects is recorded and
// rejected, so a test never hangs, and fails the test when the script goes.

#include "support/Widgets.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace norva::test {

class DialogScript {
public:
    struct Seen {
        QString objectName;
        QString text;
    };

    DialogScript()
    {
        live().push_back(this);
        timer_.setInterval(15);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~DialogScript()
    {
        std::erase(live(), this);
        // Strict: a window nobody expected fails the test, even when it never asks.
        if (unexpected_) {
            QStringList names;
            for (const Seen& s : seen_)
                names << s.objectName;
            ADD_FAILURE() << "a modal window nobody expected; windows seen: " << qPrintable(names.join(QStringLiteral(", ")));
        }
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    DialogScript& on(const QString& objectName, std::function<void(QWidget*)> action = {})
    {
        steps_.push_back({objectName, std::move(action)});
        return *this;
    }
    // An input box answered with a text (OK).
    DialogScript& type(const QString& text)
    {
        return on(QStringLiteral("InputBox"), [text](QWidget* w) {
            auto* box = qobject_cast<QInputDialog*>(w);
            box->setTextValue(text);
            box->accept();
        });
    }
    // A message box answered with its OK button.
    DialogScript& ok()
    {
        return on(QStringLiteral("MessageBox"), [](QWidget* w) {
            if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("OK")))
                b->click();
        });
    }

    const std::vector<Seen>& seen() const { return seen_; }
    bool done() const { return next_ >= steps_.size(); }
    bool unexpected() const { return unexpected_; }
    // Texts of the message boxes seen, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const Seen& s : seen_)
            if (s.objectName == QLatin1String("MessageBox"))
                out << s.text;
        return out;
    }

private:
    struct Step {
        QString objectName;
        std::function<void(QWidget*)> action;
    };

    // Only the newest script alive answers: one written after another in the same test takes
    // over from it.
    static std::vector<DialogScript*>& live()
    {
        static std::vector<DialogScript*> scripts;
        return scripts;
    }

    void poll()
    {
        if (live().empty() || live().back() != this)
            return;
        std::erase_if(handled_, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        for (const QPointer<QWidget>& w : handled_)
            if (w == modal)
                return;
        handled_.emplace_back(modal);
        seen_.push_back({modal->objectName(), modalText(modal)});
        std::function<void(QWidget*)> action;
        if (done() || steps_[next_].objectName != modal->objectName()) {
            unexpected_ = true;
        } else {
            action = steps_[next_++].action;
        }
        QPointer<QWidget> guard(modal);
        QTimer::singleShot(0, [this, guard, action] {
            try {
                if (guard && action)
                    action(guard.data());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "a step threw: " << e.what();
            }
            if (guard && guard->isVisible())
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
            // A dialog shown again later (the search dialogs are reused) is a new window to answer.
            if (std::find(live().begin(), live().end(), this) != live().end())
                std::erase_if(handled_, [&](const QPointer<QWidget>& w) { return w == guard; });
        });
    }

    QTimer timer_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<QPointer<QWidget>> handled_;
    std::vector<Seen> seen_;
    bool unexpected_ = false;
};

} // namespace norva::test
