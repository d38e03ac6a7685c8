/*
 * A line edit for dd/MM/yyyy dates that keeps the accepted date in date_, apart from the text
 * being typed. The text is read by commit: after the focus leaves, after a calendar pick, or when
 * a screen calls it. commit parses the text, applies OnValidate, stores the date with setDate and
 * emits dateChanged only when the date differs. A refusal shows an error box with refusing_ set,
 * so focus moves caused by the box do not commit again, then brings the focus back with the text
 * selected.
 */
#include "framework/TDateEdit.h"

#include "framework/Dialogs.h"
#include "framework/Guard.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace norva::fw {
namespace {

// The format of the text shown and of the text commit compares against.
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// A small calendar sheet for the field's button, drawn so that it looks the same in every style.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.fillRect(3 + c * 3, 7 + r * 2, 2, 1, QColor(64, 64, 64));
    return QIcon(pm);
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Up to ten digits and slashes; the validator does not check the order, parse decides whether
    // it is a date.
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    setPlaceholderText(QStringLiteral("DD/MM/AAAA"));
    QAction* open = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("Calendario"));
    open->setToolTip(QStringLiteral("Calendário"));
    connect(open, &QAction::triggered, this, [this] { showCalendar(); });
    // Room for "00/00/0000", the calendar button and the frame.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 34);
}

const QString& TDateEdit::invalidDateMessage()
{
    static const QString text = QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA");
    return text;
}

QDate TDateEdit::parse(const QString& text)
{
    const QString s = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Digits only: 8 are ddMMyyyy, 6 are ddMMyy in the 2000s ("311026" is 31/10/2026); any other
    // length is no date, and an impossible day such as 31/02 gives an invalid QDate.
    if (digits.match(s).hasMatch()) {
        if (s.size() == 8)
            return QDate(s.mid(4, 4).toInt(), s.mid(2, 2).toInt(), s.left(2).toInt());
        if (s.size() == 6)
            return QDate(2000 + s.mid(4, 2).toInt(), s.mid(2, 2).toInt(), s.left(2).toInt());
        return {};
    }
    // Day and month take one or two digits, the year two or four; a two-digit year is in the
    // 2000s, so "1/1/26" is 01/01/2026.
    static const QRegularExpression slashed(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})$"));
    const QRegularExpressionMatch m = slashed.match(s);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += 2000;
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

void TDateEdit::setDate(const QDate& date)
{
    date_ = date;
    // An invalid date empties the field.
    setText(date.isValid() ? date.toString(kFormat) : QString());
}

bool TDateEdit::commit()
{
    // While the refusal box is open, no text is read.
    if (refusing_)
        return false;
    // A text unchanged from the accepted date is accepted without checks; an emptied field under a
    // set date is no date and is refused.
    if (text() == (date_.isValid() ? date_.toString(kFormat) : QString()))
        return true;
    const QDate d = parse(text());
    if (!d.isValid()) {
        refuse(invalidDateMessage());
        return false;
    }
    if (OnValidate) {
        const QString message = OnValidate(d);
        if (!message.isEmpty()) {
            refuse(message);
            return false;
        }
    }
    const bool changed = d != date_;
    setDate(d);
    if (changed)
        emit dateChanged(d);
    return true;
}

void TDateEdit::refuse(const QString& message)
{
    // refusing_ stays set while the modal box is open, so the focus it takes away does not read
    // the field again.
    refusing_ = true;
    dialogs::error(message, window());
    refusing_ = false;
    // Back to the field, with the text as typed, for the buyer to correct it.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TDateEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Focus lost to a popup (the calendar, a menu) or to another window does not read the text.
    if (refusing_ || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Read after the focus has settled: a refusal opens a message box.
    QPointer<TDateEdit> self(this);
    // The read waits for the event loop so the focus has settled before any box opens; the
    // QPointer covers a field deleted meanwhile, and a hidden field is not read.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            runGuarded(self, [&] { self->commit(); });
    });
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        e->accept();
        return;
    }
    // A full field is typed over, as on a masked field: the digit replaces the one at the caret
    // (stepping over a slash), so a click and a digit correct one place of the date.
    const QString typed = e->text();
    // Only a plain digit, with no selection, a full field and the caret before the end. Example:
    // "31/10/2026" with the caret before the second "1" of the month, typing 1, gives
    // "31/11/2026"; a caret before a slash moves past it first.
    if (typed.size() == 1 && typed[0].isDigit() && !hasSelectedText() && text().size() >= maxLength()
        && cursorPosition() < text().size()) {
        int at = cursorPosition();
        if (text().at(at) == QLatin1Char('/'))
            ++at;
        if (at < text().size())
            setSelection(at, 1);
    }
    QLineEdit::keyPressEvent(e);
}

void TDateEdit::showCalendar()
{
    // Created once, on first use, as a popup child of the field.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(QStringLiteral("Calendario"));
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        // A picked date goes into the text and is committed like typed text, so OnValidate applies
        // to it too.
        connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& d) {
            calendar_->hide();
            setText(d.toString(kFormat));
            setFocus(Qt::OtherFocusReason);
            runGuarded(this, [&] { commit(); });
        });
    }
    const QDate typed = parse(text());
    // Starts at the typed date when it parses, else at the accepted date, else at today.
    calendar_->setSelectedDate(typed.isValid() ? typed : (date_.isValid() ? date_ : QDate::currentDate()));
    calendar_->adjustSize();
    // Placed just below the field's bottom-left corner.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

} // namespace norva::fw
