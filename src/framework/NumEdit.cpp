/*
 * Implements TNumEdit's editing rules on top of QLineEdit. The text is the only store of the
 * value: Value parses it on every call, and showValue rewrites it through formatDecimal, with
 * grouping only when unfocused. keyPressEvent filters single printable keys before QLineEdit sees
 * them. The focus handlers switch between the editing form and the display form, and focus-out
 * enforces the range by pulling the focus back.
 */
#include "framework/NumEdit.h"

#include "framework/DecimalFormat.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace norva::fw {

TNumEdit::TNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The base-class setter is called so that the horizontal choice is combined with vertical
    // centring; the override stores only the horizontal part.
    QLineEdit::setAlignment(alignment_ | Qt::AlignVCenter);
    showValue(Decimal(0), false);
}

void TNumEdit::setAlignment(Qt::Alignment a)
{
    // While the edit has the focus the shown alignment is left alone; the new one appears on the
    // next focus change.
    alignment_ = a & Qt::AlignHorizontal_Mask;
    if (!hasFocus())
        QLineEdit::setAlignment(alignment_ | Qt::AlignVCenter);
}

void TNumEdit::setDecimals(int places)
{
    // The value is read before the places change, so the text is re-formatted rather than re-read.
    // For example, "1,25" with Decimals set from 2 to 1 is rounded by Decimal::rounded to one
    // place.
    const Decimal v = Value();
    // For example, -1 becomes 0 and 30 becomes 18.
    decimals_ = std::clamp(places, 0, 18);
    showValue(v, hasFocus());
}

void TNumEdit::setShowSeparator(bool on)
{
    const Decimal v = Value();
    showSeparator_ = on;
    showValue(v, hasFocus());
}

QChar TNumEdit::separator() const
{
    const QString p = QLocale().decimalPoint();
    // Falls back to '.' when the locale reports no decimal point.
    return p.isEmpty() ? QChar('.') : p[0];
}

Decimal TNumEdit::Value() const
{
    const QString t = text().trimmed();
    const QChar sep = separator();
    QString plain;
    // Only digits and the first decimal separator are kept, and the separator becomes '.' for
    // Decimal::parse. For example, with ',' as separator, "-1.234,50" gives "1234.50", which the
    // leading '-' then makes -1234.50.
    for (QChar c : t) {
        if (c.isDigit())
            plain += c;
        else if (c == sep && !plain.contains('.'))
            plain += '.';
    }
    Decimal d;
    // An empty text, a lone separator or an unparsable text all read as 0.
    if (plain.isEmpty() || plain == QLatin1String(".") || !Decimal::parse(plain, d))
        d = Decimal(0);
    // Only a leading '-' counts; a '-' anywhere else was already dropped with the other
    // non-digits.
    if (t.startsWith('-'))
        d = d.negated();
    return d.rounded(decimals_);
}

void TNumEdit::setValue(const Decimal& v)
{
    showValue(v.rounded(decimals_), hasFocus());
}

void TNumEdit::showValue(const Decimal& v, bool focused)
{
    // For example, Decimals 2 unfocused with grouping gives ",0.00" and focused gives "0.00"; the
    // ',' asks formatDecimal for thousands grouping.
    QString format = focused || !showSeparator_ ? QStringLiteral("0") : QStringLiteral(",0");
    if (decimals_ > 0)
        format += '.' + QString(decimals_, '0');
    setText(formatDecimal(v.rounded(decimals_), format));
}

void TNumEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

bool TNumEdit::outOfRange(const Decimal& v) const
{
    // Both limits at zero switch the check off, so a range of exactly [0, 0] cannot be expressed.
    if (MinValue.isZero() && MaxValue.isZero())
        return false;
    return v < MinValue || v > MaxValue;
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Only single printable characters without Ctrl or Alt are filtered here; shortcuts, arrows
    // and Backspace reach QLineEdit unchanged.
    const bool plainKey = t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!plainKey) {
        QLineEdit::keyPressEvent(e); // control keys, backspace and editing keys work as usual
        return;
    }
    const QChar c = t[0];
    const QChar sep = separator();
    QString text = this->text();
    // '-' toggles the leading sign wherever the cursor is, and the cursor moves by one so it stays
    // beside the same digit.
    if (c == '-') {
        const int pos = cursorPosition();
        if (text.startsWith('-')) {
            setText(text.mid(1));
            setCursorPosition(std::max(0, pos - 1));
        } else {
            setText('-' + text);
            setCursorPosition(pos + 1);
        }
        return;
    }
    // Both ',' and '.' act as the decimal key; the text always receives the locale's separator.
    if (c == ',' || c == '.') {
        if (decimals_ == 0) {
            beep();
            return;
        }
        const int at = int(text.indexOf(sep));
        // If a separator exists and is not inside the selection, the key only moves the cursor
        // past it. For example, "12,50" with the cursor at 0 moves the cursor to 3.
        if (at >= 0 && !(hasSelectedText() && selectionStart() <= at && selectionEnd() > at)) {
            setCursorPosition(at + 1);
            return;
        }
        if (hasSelectedText())
            del();
        text = this->text();
        const int pos = cursorPosition();
        // At most Decimals characters are kept after the new separator. For example, "12345" with
        // the cursor at 2 and Decimals 2 becomes "12,34".
        setText(text.left(pos) + sep + text.mid(pos, decimals_));
        setCursorPosition(pos + 1);
        return;
    }
    if (c.isDigit()) {
        const int at = int(text.indexOf(sep));
        const int pos = cursorPosition();
        // The cursor is in the decimal part, nothing is selected and that part already holds
        // Decimals digits.
        if (at >= 0 && pos > at && !hasSelectedText() && text.size() - at - 1 >= decimals_) {
            if (pos >= text.size()) {
                beep(); // the decimal part is full
                return;
            }
            // A digit typed inside a full decimal part pushes its last digit out.
            setText(text.left(pos) + c + text.mid(pos, text.size() - pos - 1));
            setCursorPosition(pos + 1);
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Letters, spaces and any other printable character are refused.
    beep();
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    // Re-formatted without grouping before the base handler runs, and then everything is selected
    // so the first digit typed replaces the value.
    showValue(Value(), true);
    QLineEdit::setAlignment(alignment_ | Qt::AlignVCenter);
    QLineEdit::focusInEvent(e);
    selectAll();
    // A mouse press that gives the focus would place the cursor and drop the selection, so the
    // press that follows selects all again, once.
    selectOnClick_ = e->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    const Decimal v = Value();
    // Switching windows or opening a popup is not a real departure, so the range check waits for a
    // true focus move.
    const bool leaving = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    if (leaving && outOfRange(v)) {
        QLineEdit::focusOutEvent(e);
        if (OnOutOfRange)
            OnOutOfRange(*this);
        else
            beep();
        selectAll();
        // Back to the edit once the focus change that is under way is over.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return;
    }
    QLineEdit::focusOutEvent(e);
    // A value in range is shown again in display form, with grouping when ShowSeparator is on.
    showValue(v, false);
}

} // namespace norva::fw
