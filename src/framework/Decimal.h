#pragma once

#include <QString>

#include <compare>

// An exact decimal number: an integer mantissa and a count of decimal places. Amounts travel
// from the database to printed pages and numeric edits in this form, so a value of
// numeric(18,6) keeps every digit and range checks are exact at their limits.
namespace norva::fw {

class Decimal {
public:
    Decimal() = default;
    Decimal(long long units) : mantissa_(units) {}
    // The value mantissa / 10^scale.
    static Decimal fromParts(__int128 mantissa, int scale);

    // Reads "-1234.5600", "12,5" (a comma is a decimal point too), "1e-3"; blanks around are
    // ignored. Returns false (and leaves out unchanged) when the text is no number or has more
    // than 36 significant digits.
    static bool parse(const QString& text, Decimal& out);
    // Same, raising an error with the text when it is no number.
    static Decimal fromString(const QString& text);
    // The shortest decimal that reads back as the same double (for values typed or computed as
    // doubles; never used for values read from the database).
    static Decimal fromDouble(double v);

    __int128 mantissa() const { return mantissa_; }
    int scale() const { return scale_; }
    bool isZero() const { return mantissa_ == 0; }
    bool isNegative() const { return mantissa_ < 0; }

    // Rounded (half away from zero) or padded to exactly `places` decimals.
    Decimal rounded(int places) const;
    // Cut (toward zero) to `places` decimals.
    Decimal truncated(int places) const;
    Decimal negated() const { return fromParts(-mantissa_, scale_); }
    Decimal abs() const { return isNegative() ? negated() : *this; }

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const { return *this + o.negated(); }
    bool operator==(const Decimal& o) const { return compare(o) == 0; }
    std::strong_ordering operator<=>(const Decimal& o) const
    {
        const int c = compare(o);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    // Plain text with a '.' and every decimal place kept ("-1234.50").
    QString toString() const;
    // Digits of the integer part and of the fraction, without sign.
    QString integerDigits() const;
    QString fractionDigits() const;
    double toDouble() const;

private:
    int compare(const Decimal& o) const;
    __int128 mantissa_ = 0;
    int scale_ = 0;
};

} // namespace norva::fw
