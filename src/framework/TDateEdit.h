#pragma once

#include <QDate>
#include <QLineEdit>

#include <functional>

class QCalendarWidget;

namespace norva::fw {

// The module's date field. It shows dd/mm/aaaa and takes a date typed the way buyers type them:
// digits only ("31102026", "311026") or with slashes ("31/10/2026", "1/1/2026"); a click puts
// the caret where it was clicked, Ctrl+A selects everything, and the button at its right (or F4,
// Alt+Down) opens a calendar.
//
// The typed text is read when the focus leaves the field (or Enter moves it on). A text that is
// no date is refused with the date message and the focus goes back to the field with the text
// as typed: the date is never changed silently. A descendant screen adds its own rule
// (OnValidate, a period that starts after it ends) the same way. dateChanged is emitted only for
// an accepted change.
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows the date as accepted (no signal).
    void setDate(const QDate& date);

    // Reads a typed date; an invalid QDate when the text is no date.
    static QDate parse(const QString& text);
    static const QString& invalidDateMessage();

    // Extra rule of the screen: a refusal message for a date, empty when it is accepted.
    std::function<QString(const QDate&)> OnValidate;

    // Reads the typed text now, as leaving the field does: true when the field holds an
    // accepted date (a refusal has been shown otherwise).
    bool commit();

signals:
    void dateChanged(const QDate& date);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showCalendar();
    void refuse(const QString& message);

    QDate date_;
    bool refusing_ = false;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace norva::fw
