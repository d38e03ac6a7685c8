/*
 * Turns exact decimals into display text and turns text into masked form. A format string is split
 * on ';' outside quotes into sections. Each section is read into a Section: its literal prefix,
 * digit-placeholder counts and thousands flag, and literal suffix. formatDecimal picks the
 * positive, negative or zero section from the rounded value and assembles the text with the
 * default locale's separators. spreadsheetNumberFormat rebuilds each section in spreadsheet
 * syntax. formatMaskText fills an edit mask's placeholders with text characters on its own.
 */
#include "framework/DecimalFormat.h"

#include <QLocale>
#include <QStringList>

namespace norva::fw {
namespace {

// One section of a number format, split into its literal prefix, the digit pattern and the
// literal suffix.
struct Section {
    QString prefix, suffix;
    int minInteger = 0;  // '0' before the point
    int minDecimals = 0; // '0' after the point
    int maxDecimals = 0; // '0' and '#' after the point
    bool thousands = false;
    // Stays true when a section has only literals; such a section prints just those literals.
    bool empty = true; // no digit placeholder at all
};

// A ';' inside quotes does not split; the quote characters stay in each part, so parseSection can
// tell quoted text from the rest.
QStringList splitSections(const QString& format)
{
    QStringList parts;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}

// Quoted text joins the prefix before the digit run and the suffix after it. The first
// non-placeholder ends the run, and any later placeholder is literal. Example ",0.00%": thousands
// on, minInteger 1, minDecimals and maxDecimals 2, suffix "%".
Section parseSection(const QString& s)
{
    Section sec;
    bool inDigits = false, afterDigits = false, point = false;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterDigits || inDigits ? sec.suffix : sec.prefix) += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            if (inDigits) {
                inDigits = false;
                afterDigits = true;
            }
            continue;
        }
        // After the point, ',' and a second '.' are no longer placeholders.
        const bool digitChar = c == '0' || c == '#' || (c == ',' && !point) || (c == '.' && !point);
        if (digitChar && !afterDigits) {
            inDigits = true;
            if (c == '0' || c == '#')
                sec.empty = false;
            if (c == ',')
                sec.thousands = true;
            else if (c == '.')
                point = true;
            else if (point) {
                ++sec.maxDecimals;
                if (c == '0')
                    sec.minDecimals = sec.maxDecimals;
            } else if (c == '0') {
                ++sec.minInteger;
            }
            continue;
        }
        if (inDigits) {
            inDigits = false;
            afterDigits = true;
        }
        (afterDigits ? sec.suffix : sec.prefix) += c;
    }
    return sec;
}

QString groupDigits(const QString& digits, QChar sep)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each full group of three counted from the right: "1234567"
        // becomes 1, 234 and 567 joined by sep.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

} // namespace

QString formatDecimal(const Decimal& value, const QString& format)
{
    const QLocale locale;
    const QString decimalPoint = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (format.isEmpty()) {
        QString s = value.isNegative() ? QStringLiteral("-") : QString();
        s += value.integerDigits();
        if (value.scale() > 0)
            s += decimalPoint + value.fractionDigits();
        return s;
    }
    const QStringList parts = splitSections(format);
    // Sections past the third are ignored.
    Section sec = parseSection(parts[0]);
    // The section is chosen on the value as rounded by the positive section's decimals.
    Decimal v = value.rounded(sec.maxDecimals);
    bool ownSign = false;
    // The zero section applies when the value rounds to zero. With ",0.00;;-", 0.004 rounds to
    // 0.00, and the placeholder-free section "-" is returned as it is.
    if (v.isZero() && parts.size() >= 3 && !parts[2].isEmpty()) {
        sec = parseSection(parts[2]);
        v = Decimal(0).rounded(sec.maxDecimals);
    } else if (v.isNegative() && parts.size() >= 2 && !parts[1].isEmpty()) {
        sec = parseSection(parts[1]);
        // The negative section shows the magnitude; any sign comes only from its literals.
        v = value.abs().rounded(sec.maxDecimals);
        ownSign = true;
    }
    if (sec.empty)
        return sec.prefix + sec.suffix;
    QString intPart = v.integerDigits();
    // A "#" integer part shows no lone zero, so 0.5 with "#.##" gives only the point and "5".
    if (intPart == QLatin1String("0") && sec.minInteger == 0)
        intPart.clear();
    if (intPart.size() < sec.minInteger)
        intPart = intPart.rightJustified(sec.minInteger, '0');
    if (sec.thousands)
        intPart = groupDigits(intPart, group.isEmpty() ? QChar(' ') : group[0]);
    QString frac = v.fractionDigits();
    // Zeros past minDecimals are dropped: 1.50 with "0.0#" shows "1.5".
    while (frac.size() > sec.minDecimals && frac.endsWith('0'))
        frac.chop(1);
    QString out = sec.prefix;
    // No minus is written when nothing will be shown but the fallback '0'.
    if (v.isNegative() && !ownSign && !(intPart.isEmpty() && frac.isEmpty()))
        out += '-';
    out += intPart;
    if (!frac.isEmpty())
        out += decimalPoint + frac;
    // A value with no digits left to show, such as 0 with "#.##", still prints "0".
    if (intPart.isEmpty() && frac.isEmpty())
        out += '0';
    return out + sec.suffix;
}

QString spreadsheetNumberFormat(const QString& format)
{
    if (format.isEmpty())
        return QStringLiteral("General");
    QStringList out;
    for (const QString& part : splitSections(format)) {
        const Section sec = parseSection(part);
        // Signs, brackets and blanks stand as themselves; other text is quoted.
        auto literal = [](const QString& t) {
            for (QChar ch : t)
                if (!QStringLiteral(" -+()/:$").contains(ch))
                    return '"' + QString(t).replace('"', QString()) + '"';
            return t;
        };
        QString digits;
        if (!sec.empty) {
            // At least one '0' is kept in the integer part. With thousands on and 1 zero, this
            // builds "#,##0".
            const int zeros = std::max(1, sec.minInteger);
            if (sec.thousands && zeros <= 3)
                digits = QStringLiteral("#,") + QString(3 - zeros, '#') + QString(zeros, '0');
            else
                digits = QString(zeros, '0');
            if (sec.maxDecimals > 0)
                digits += '.' + QString(sec.minDecimals, '0') + QString(sec.maxDecimals - sec.minDecimals, '#');
        }
        out << literal(sec.prefix) + digits + literal(sec.suffix);
    }
    return out.join(';');
}

QString formatMaskText(const QString& mask, const QString& text)
{
    const QStringList parts = mask.split(';');
    const QString pattern = parts.value(0);
    // Any second section other than "0" means the text already holds literals, and it is returned
    // unchanged.
    const bool literalsInText = parts.size() > 1 && parts[1] != QLatin1String("0");
    const QChar blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2][0] : QChar(' ');
    if (pattern.isEmpty())
        return text;
    // Count the characters the mask takes; a longer text is shown as it is.
    int capacity = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
            continue;
        }
        if (QStringLiteral("09#LlAaCc").contains(pattern[i]))
            ++capacity;
    }
    QString raw = text;
    if (literalsInText)
        return text;
    if (raw.size() > capacity)
        return text;
    QString out;
    int k = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar m = pattern[i];
        if (m == '\\' && i + 1 < pattern.size()) {
            out += pattern[++i];
        } else if (QStringLiteral("09#LlAaCc").contains(m)) {
            // Example mask "00.000;0;_" with "123" gives "12.3__".
            out += k < raw.size() ? raw[k] : blank;
            ++k;
        } else {
            out += m;
        }
    }
    return out;
}

} // namespace norva::fw
