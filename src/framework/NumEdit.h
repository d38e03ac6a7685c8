#pragma once

#include "framework/Decimal.h"

#include <QLineEdit>

#include <functional>

namespace norva::fw {

// Numeric edit (TNumEdit): a one-line edit for numbers. While focused it shows the value in
// fixed notation with Decimals places and takes digits, the decimal separator ("," or ".") and
// the sign key ("-" turns the whole value's sign over); anything else beeps. The decimal part
// never grows beyond Decimals digits. Without the focus it shows the value aligned as set, with
// thousands separators when ShowSeparator is on. Leaving it with a value outside
// [MinValue, MaxValue] (both 0: no range) calls OnOutOfRange (or beeps), selects all and keeps
// the focus.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);
    int Decimals() const { return decimals_; }
    void setDecimals(int places);
    Decimal MinValue, MaxValue;
    bool ShowSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    // The text's digits and decimal separator read as a number (a leading "-" makes it
    // negative, an empty text is 0), with Decimals places.
    Decimal Value() const;
    void setValue(const Decimal& v);

    std::function<void(TNumEdit& self)> OnOutOfRange;

signals:
    // Every refused key or value (after the audible beep).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void beep();
    void showValue(const Decimal& v, bool focused);
    QChar separator() const;
    bool outOfRange(const Decimal& v) const;

    Qt::Alignment alignment_ = Qt::AlignRight;
    int decimals_ = 2;
    bool showSeparator_ = true;
    bool selectOnClick_ = false;
};

} // namespace norva::fw
