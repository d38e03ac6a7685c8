#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <ostream>
#include <vector>

class QTimer;

// Texts compared in the checks read as texts in the failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// Screens as a user sees them: widgets found by objectName, modal dialogs and message boxes
// answered while the code under test waits in their event loop, windows grabbed to pictures.
namespace norva::test {

// The top-level widget (window) with that objectName; the visible one when there are several.
QWidget* findTopLevel(const QString& objectName);

// A widget with that objectName anywhere under the top-level windows (or under root).
template <class T = QWidget>
T* findWidget(const QString& objectName, QWidget* root = nullptr)
{
    if (root)
        return root->objectName() == objectName ? qobject_cast<T*>(root) : root->findChild<T*>(objectName);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName)
            if (T* t = qobject_cast<T*>(top))
                return t;
        if (T* t = top->findChild<T*>(objectName))
            return t;
    }
    return nullptr;
}

// The visible text of a modal window: a message box's text, an input box's prompt, the error
// dialog's message (its memo), else the window title.
QString modalText(QWidget* modal);

// Saves a picture of the widget as PNG; the folder is created when missing. Returns the path,
// empty on failure. Relative names go under artifactsDir().
QString grabToPng(QWidget* widget, const QString& fileName);
// Where tests leave pictures: NORVA_TEST_ARTIFACTS, else "test-artifacts" in the build folder.
QString artifactsDir();

// Answers the modal windows that the code under test opens, in order, while it waits in their
// event loop. Arm it before the call that shows them:
//   ModalAnswerer answer;
//   answer.click("OK");          // first modal: press its button named OK
//   module.Ex_F_CotacaoCompra(true);
//   EXPECT_EQ(answer.seen().at(0).text, "...");
// A modal window that no step is left for is recorded and closed, and a step whose window
// does not appear in time is given up, so a test never hangs; either fails the test when the
// answerer goes (strict: nothing unexpected passes unnoticed). Only the newest answerer alive
// answers: one armed later in the same test takes over from an earlier one still in scope.
class ModalAnswerer {
public:
    struct Seen {
        QString className;
        QString objectName;
        QString title;
        QString text;
    };

    explicit ModalAnswerer(int timeoutMs = 15000);
    ~ModalAnswerer();

    // Presses the button with that objectName ("OK", "Yes", "No", "Cancel" in message boxes).
    ModalAnswerer& click(const QString& buttonObjectName);
    // Accepts (QDialog::accept) or rejects the window.
    ModalAnswerer& accept();
    ModalAnswerer& reject();
    // Any action on the window (type into it, click several things, ...). The window is
    // rejected afterwards when the action left it open.
    ModalAnswerer& then(std::function<void(QWidget* modal)> action);

    const std::vector<Seen>& seen() const { return seen_; }
    // Every step has run (never after a step timed out).
    bool done() const { return !timedOut_ && next_ >= steps_.size(); }
    // A window came when no step was left, or a step waited in vain.
    bool unexpected() const { return unexpected_; }
    bool timedOut() const { return timedOut_; }

private:
    void poll();

    std::vector<std::function<void(QWidget*)>> steps_;
    size_t next_ = 0;
    std::vector<Seen> seen_;
    QTimer* timer_ = nullptr;
    std::vector<QPointer<QWidget>> handled_; // answered and still shown
    QObject* hideWatch_ = nullptr;           // forgets a handled window the moment it is hidden
    void remember(QWidget* modal);
    qint64 deadline_ = 0;
    int timeoutMs_;
    bool unexpected_ = false;
    bool timedOut_ = false;
    QStringList problems_;
};

} // namespace norva::test
