/*
 * Implements an exact decimal as an __int128 mantissa and a scale, where the value is the mantissa
 * divided by 10^scale. parse builds the mantissa digit by digit and moves the point for an
 * exponent, rejecting input past 36 significant digits. Arithmetic and comparison bring both
 * operands to the larger scale by multiplying by powers of ten. Text output splits the magnitude
 * into integer and fraction parts with the same powers of ten.
 */
#include "framework/Decimal.h"

#include "framework/Exceptions.h"

#include <cmath>
#include <cstdio>

namespace norva::fw {
namespace {

// 36 digits stay well below the __int128 limit of about 1.7e38, leaving room for sums and for the
// rescaling done by comparisons.
constexpr int kMaxDigits = 36;

__int128 pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Gives 0 for a zero value.
int digitCount(__int128 v)
{
    if (v < 0)
        v = -v;
    int n = 0;
    while (v > 0) {
        v /= 10;
        ++n;
    }
    return n;
}

QString digits(__int128 v) // v >= 0
{
    if (v == 0)
        return QStringLiteral("0");
    // Digits are written backwards from the end of the buffer; 47 places hold any __int128
    // magnitude, which has at most 39 digits.
    char buf[48];
    int i = 47;
    buf[i] = 0;
    while (v > 0) {
        buf[--i] = char('0' + int(v % 10));
        v /= 10;
    }
    return QString::fromLatin1(buf + i);
}

} // namespace

Decimal Decimal::fromParts(__int128 mantissa, int scale)
{
    Decimal d;
    d.mantissa_ = mantissa;
    d.scale_ = scale;
    return d;
}

// Example "-12.50e1": mantissa 1250, scale 2, 4 significant digits; exponent 1 lowers the scale to
// 1, giving mantissa -1250 and scale 1, that is -125.0.
bool Decimal::parse(const QString& input, Decimal& out)
{
    const QString text = input.trimmed();
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    __int128 m = 0;
    int scale = 0, significant = 0;
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            anyDigit = true;
            // Leading zeros are not significant: "007" counts 1 digit, and "0.001" counts 1.
            if (m != 0 || c != '0')
                ++significant;
            if (significant > kMaxDigits)
                return false;
            m = m * 10 + (c.unicode() - '0');
            if (point)
                ++scale;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            expNegative = text[i++] == '-';
        int exp = 0;
        bool expDigit = false;
        // Reading stops once the exponent reaches 1000, and any remaining digits then fail the end
        // check.
        for (; i < n && text[i].isDigit() && exp < 1000; ++i) {
            exp = exp * 10 + (text[i].unicode() - '0');
            expDigit = true;
        }
        if (!expDigit)
            return false;
        if (expNegative) {
            scale += exp;
        } else {
            // Example "1.5e3": mantissa 15, scale 1; the exponent exceeds the scale, so the
            // mantissa becomes 1500 with scale 0.
            if (exp > scale) {
                if (significant + exp - scale > kMaxDigits)
                    return false;
                m *= pow10(exp - scale);
                scale = 0;
            } else {
                scale -= exp;
            }
        }
    }
    // Rejects trailing text and values with more than 36 decimals, such as "1e-40".
    if (i != n || scale > kMaxDigits)
        return false;
    // out is written only on success.
    out = fromParts(negative ? -m : m, scale);
    return true;
}

Decimal Decimal::fromString(const QString& text)
{
    Decimal d;
    if (!parse(text, d))
        throw Error(QStringLiteral("'%1' não é um número válido.").arg(text));
    return d;
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw Error(QStringLiteral("Valor numérico inválido."));
    // The shortest form that reads back as the same double.
    char buf[40];
    // 17 significant digits always read back as the same double, so the loop always ends with a
    // usable form; 0.1 already reads back at precision 1. Exponent forms such as "1e+20" are
    // accepted by parse.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    Decimal d;
    if (!parse(QString::fromLatin1(buf), d))
        throw Error(QStringLiteral("Valor numérico fora do alcance."));
    return d;
}

Decimal Decimal::rounded(int places) const
{
    if (places >= scale_)
        return fromParts(mantissa_ * pow10(places - scale_), places);
    const __int128 p = pow10(scale_ - places);
    // Integer division truncates toward zero. For 12.345 (12345, scale 3) to 2 places: p 10, q
    // 1234, r 5, and 5*2 >= 10 rounds up to 1235. For -12.345, r is -5, so q goes to -1235.
    __int128 q = mantissa_ / p;
    const __int128 r = mantissa_ % p;
    if ((r < 0 ? -r : r) * 2 >= p)
        q += mantissa_ < 0 ? -1 : 1;
    return fromParts(q, places);
}

Decimal Decimal::truncated(int places) const
{
    if (places >= scale_)
        return fromParts(mantissa_ * pow10(places - scale_), places);
    // Division truncates toward zero for both signs.
    return fromParts(mantissa_ / pow10(scale_ - places), places);
}

Decimal Decimal::operator+(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    // Both operands, rescaled, must have under 37 digits; their sum then has at most 37 digits,
    // which fits in __int128.
    if (std::max(digitCount(mantissa_) + s - scale_, digitCount(o.mantissa_) + s - o.scale_) >= 37)
        throw Error(QStringLiteral("Valor numérico fora do alcance."));
    return fromParts(mantissa_ * pow10(s - scale_) + o.mantissa_ * pow10(s - o.scale_), s);
}

int Decimal::compare(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    const int da = digitCount(mantissa_) + s - scale_, db = digitCount(o.mantissa_) + s - o.scale_;
    if (da > 36 || db > 36) { // too wide to rescale: the sign and the integer digits decide
        if (isNegative() != o.isNegative())
            return isNegative() ? -1 : 1;
        // da - s and db - s are the counts of integer digits; the wider magnitude is larger, with
        // the order reversed for negatives.
        const int byWidth = (da - s) - (db - s);
        if (byWidth != 0)
            return isNegative() ? -byWidth : byWidth;
    }
    const __int128 a = mantissa_ * pow10(s - scale_), b = o.mantissa_ * pow10(s - o.scale_);
    return a < b ? -1 : a > b ? 1 : 0;
}

QString Decimal::integerDigits() const
{
    const __int128 m = mantissa_ < 0 ? -mantissa_ : mantissa_;
    return digits(m / pow10(scale_));
}

QString Decimal::fractionDigits() const
{
    if (scale_ == 0)
        return {};
    const __int128 m = mantissa_ < 0 ? -mantissa_ : mantissa_;
    // The remainder loses leading zeros, which padding to scale_ restores: mantissa 1005 with
    // scale 3 gives 5, shown as "005".
    return digits(m % pow10(scale_)).rightJustified(scale_, '0');
}

QString Decimal::toString() const
{
    QString s = isNegative() ? QStringLiteral("-") : QString();
    s += integerDigits();
    if (scale_ > 0)
        s += '.' + fractionDigits();
    return s;
}

double Decimal::toDouble() const
{
    // Going through the exact text gives the double closest to the decimal value.
    return std::strtod(toString().toLatin1().constData(), nullptr);
}

} // namespace norva::fw
