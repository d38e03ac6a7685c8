/*
 * Turns stored column values into display text under the suite's format strings. displayText picks
 * a formatter by data type. Numbers go through formatNumber, which splits the format into ';'
 * sections (positive, negative, zero) and reads a section's placeholders into a NumberMask. It
 * then rounds the value half up from its shortest decimal text and walks the section again to
 * place digits, group separators and literal text. Dates and times go through formatDateTime,
 * which reads runs of one repeated letter as day, month, year and time fields; separators and
 * names come from the default QLocale.
 */
#include "db/DisplayFormat.h"

#include "db/Values.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace norva::db::detail {
namespace {

// Splits a format into its ';' parts, ignoring ';' inside quoted text.
QStringList sections(const QString& format)
{
    // Quote characters stay inside the part. An empty format still gives one empty part, so
    // first() and parts[0] always exist. Example: "0.00;'a;b'" gives "0.00" and "'a;b'".
    QStringList parts;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}

// A ',' only counts before the point, and its position does not matter: groups of three are placed
// from the digit count, not from the mask.
struct NumberMask {
    int intPlaces = 0;   // digit placeholders before the decimal point
    int minInt = 0;      // of which always shown (from the first '0')
    int decMax = 0;      // placeholders after the decimal point
    int decMin = 0;      // of which always shown (up to the last '0')
    bool thousands = false;
    bool hasPoint = false;
};

NumberMask readMask(const QString& s)
{
    NumberMask m;
    QChar quote;
    int firstZero = -1;
    for (const QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (m.hasPoint) {
                ++m.decMax;
                if (c == u'0')
                    m.decMin = m.decMax;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = m.intPlaces;
                ++m.intPlaces;
            }
        } else if (c == u'.' && !m.hasPoint) {
            m.hasPoint = true;
        } else if (c == u',' && !m.hasPoint) {
            m.thousands = true;
        }
    }
    // minInt counts from the first '0' to the point: "#,##0.00" has intPlaces 4 and its first zero
    // at index 3, so minInt 1, decMax 2, decMin 2; "0.0#" gives decMin 1, decMax 2.
    m.minInt = firstZero < 0 ? 0 : m.intPlaces - firstZero;
    return m;
}

// The absolute value rounded half up to `decimals` places, from its shortest exact decimal
// form (so a value read as 1.005 rounds as 1.005 reads, not as its binary neighbour does).
void roundedDigits(double v, int decimals, QString& intPart, QString& fracPart)
{
    char buf[400];
    // Fixed form without a precision gives the shortest text that reads back as the same double;
    // the buffer holds even the largest double written out in full.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    const QString all = QString::fromLatin1(buf, res.ptr - buf);
    const qsizetype dot = all.indexOf(u'.');
    QString ip = dot < 0 ? all : all.left(dot);
    QString fp = dot < 0 ? QString() : all.mid(dot + 1);
    // Half up on the one digit past the cut: 9.995 at 2 places gives ip "9", fp "99" and up, so
    // "999" carries to "1000" and splits into ip "10", fp "00".
    const bool up = fp.size() > decimals && fp.at(decimals) >= u'5';
    fp = fp.left(decimals).leftJustified(decimals, u'0');
    if (up) {
        QString digits = ip + fp;
        int i = int(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
        ip = digits.left(digits.size() - decimals);
        fp = digits.right(decimals);
    }
    // Leading zeros are removed, so any value below 1 leaves ip empty; formatNumber tests for
    // that, and applyMask pads back to minInt.
    while (ip.size() > 0 && ip.at(0) == u'0')
        ip.remove(0, 1);
    intPart = ip;
    fracPart = fp;
}

QString applyMask(const QString& section, double v, bool withSign)
{
    const NumberMask m = readMask(section);
    // A section with no placeholder, such as a zero section "-", is returned exactly as written.
    if (m.intPlaces == 0 && m.decMax == 0) // no placeholder: the text alone
        return section;
    const QLocale loc;
    QString ip, fp;
    roundedDigits(v, m.decMax, ip, fp);
    // Optional decimals ('#') are dropped while they are zero: "0.0#" with 2.50 shows "2.5".
    while (fp.size() > m.decMin && fp.endsWith(u'0'))
        fp.chop(1);
    while (ip.size() < m.minInt)
        ip.prepend(u'0');
    // The sign is left out when every shown digit is zero, so -0.001 under "0.00" shows "0.00",
    // not "-0.00".
    const bool zero = ip.count(u'0') == ip.size() && fp.count(u'0') == fp.size();

    QString out;
    if (withSign && v < 0 && !zero)
        out += loc.negativeSign();
    // A positive offset means more integer digits than placeholders; the extra ones are all
    // written at the first placeholder. A negative offset means leading placeholders get no digit
    // and write nothing: 5 under "#,##0.00" has ip "5", offset -3, and shows "5.00".
    const int offset = int(ip.size()) - m.intPlaces; // digits that go before the first placeholder
    int intSeen = 0, decSeen = 0;
    bool afterPoint = false;
    QChar quote;
    const auto emitDigit = [&](int idx) {
        out += ip.at(idx);
        const int remaining = int(ip.size()) - idx - 1;
        // Separators follow the count of digits still to come: 1234567.891 under "#,##0.00" gives
        // "1,234,567.89" in the locale's marks.
        if (m.thousands && remaining > 0 && remaining % 3 == 0)
            out += loc.groupSeparator();
    };
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            if (intSeen == 0)
                for (int k = 0; k < offset; ++k)
                    emitDigit(k);
            const int idx = intSeen + offset;
            if (idx >= 0)
                emitDigit(idx);
            ++intSeen;
        } else if ((c == u'0' || c == u'#') && afterPoint) {
            if (decSeen < fp.size())
                out += fp.at(decSeen);
            ++decSeen;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            // Fires only when no integer placeholder came before the point, as in ".00": 12.5
            // gives "12.50", and 0.5 gives ".50" because ip is empty.
            if (intSeen == 0 && offset > 0) // "#.##"-style masks with digits before the point
                for (int k = 0; k < offset; ++k)
                    emitDigit(k);
            // The point appears only when a decimal digit is left, so 3 under "0.##" shows "3".
            if (!fp.isEmpty())
                out += loc.decimalPoint();
        } else if (c == u',') {
            // thousands switch, no output of its own
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

int minimumDecimals(const QString& format)
{
    // An empty format yields one empty section and so 0.
    return readMask(sections(format).first()).decMin;
}

QString formatNumber(double v, const QString& format)
{
    const QLocale loc;
    if (std::isnan(v) || std::isinf(v))
        return QString::number(v);
    // Without a format: up to 15 significant digits, and the exponent form only gets the locale
    // point. Otherwise the integral part is grouped from the right: -1234567.5 becomes
    // "-1,234,567.5".
    if (format.isEmpty()) {
        // Every significant digit, with the thousands separated as in a masked amount.
        QString s = QString::number(v, 'g', 15);
        if (s.contains(u'e'))
            return s.replace(u'.', loc.decimalPoint());
        const bool negative = s.startsWith(u'-');
        if (negative)
            s.remove(0, 1);
        const qsizetype point = s.indexOf(u'.');
        QString integral = point < 0 ? s : s.left(point);
        const QString fraction = point < 0 ? QString() : s.mid(point + 1);
        for (qsizetype i = integral.size() - 3; i > 0; i -= 3)
            integral.insert(i, loc.groupSeparator());
        return (negative ? QStringLiteral("-") : QString()) + integral
            + (fraction.isEmpty() ? QString() : loc.decimalPoint() + fraction);
    }
    const QStringList parts = sections(format);
    // A non-empty negative section gets the absolute value and no sign, so its own literals mark
    // it, as in "(0.00)".
    if (v < 0 && parts.size() > 1 && !parts[1].isEmpty())
        return applyMask(parts[1], -v, false);
    // The zero section applies when the value rounds to zero under the first section's decimals:
    // with "0.00;(0.00);-", 0.004 shows "-". A negative value reaches this only when the second
    // section is missing or empty.
    if (parts.size() > 2 && !parts[2].isEmpty()) {
        const NumberMask m = readMask(parts[0]);
        QString ip, fp;
        roundedDigits(v, m.decMax, ip, fp);
        if (ip.isEmpty() && fp.count(u'0') == fp.size())
            return applyMask(parts[2], 0, false);
    }
    return applyMask(parts[0], v, true);
}

QString formatDateTime(const QDateTime& dt, const QString& format)
{
    const QLocale loc;
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (format.isEmpty() || format.compare(u"c", Qt::CaseInsensitive) == 0)
        return valueText(dt);
    QString out;
    bool lastWasHour = false;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes; an unterminated quote takes the rest of the
        // format.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Only the marker is written; hour fields still give the hour from 0 to 23.
        if (format.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const QChar lc = c.toLower();
        // A run is one letter repeated, ignoring case, so "DD" and "dd" both mean a two-digit day;
        // the run length picks the form, and five or more 'd' write the whole date.
        qsizetype run = 1;
        while (i + run < n && format.at(i + run).toLower() == lc)
            ++run;
        const int r = int(run);
        switch (lc.unicode()) {
        case 'd':
            if (r == 1) out += QString::number(d.day());
            else if (r == 2) out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            else if (r == 3) out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (r == 4) out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else out += d.toString(QStringLiteral("dd/MM/yyyy"));
            lastWasHour = false;
            break;
        case 'm':
            // One or two 'm' right after an hour token mean minutes. Separators leave lastWasHour
            // set, so in "dd/mm/yyyy hh:mm" the first mm is the month and the second the minute.
            if (lastWasHour && r <= 2)
                out += r == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            else if (r == 1) out += QString::number(d.month());
            else if (r == 2) out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            else if (r == 3) out += loc.monthName(d.month(), QLocale::ShortFormat);
            else out += loc.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'y':
            // Two letters or fewer give the year modulo 100, padded: 2007 gives "07".
            out += r <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
            lastWasHour = false;
            break;
        case 'h':
            out += r == 1 ? QString::number(t.hour()) : QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'));
            lastWasHour = true;
            break;
        case 'n':
            out += r == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 's':
            out += r == 1 ? QString::number(t.second()) : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 'z':
            out += r == 1 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 't':
            out += t.toString(r == 1 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
            lastWasHour = false;
            break;
        default:
            // Any other run, letters with no meaning here included, is copied and leaves
            // lastWasHour as it was.
            out += format.mid(i, run); // separators and other text as written
            break;
        }
        i += run;
    }
    return out;
}

QString displayText(const QVariant& v, DataType type, const QString& format)
{
    // Null or invalid values show as empty text for every type.
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case DataType::Integer:
        // Without a format an integer is written from its 64-bit value, so digits beyond a
        // double's precision stay exact.
        return format.isEmpty() ? QString::number(v.toLongLong()) : formatNumber(v.toDouble(), format);
    case DataType::Number:
        return formatNumber(v.toDouble(), format);
    case DataType::Date:
        return format.isEmpty() ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                : formatDateTime(v.toDate().startOfDay(), format);
    case DataType::DateTime:
        // The value is moved to local time before its fields are read.
        return formatDateTime(v.toDateTime().toLocalTime(), format);
    case DataType::Boolean: {
        // A two-part format such as "Sim;Não" picks the text for true or false; this split ignores
        // quotes.
        const QStringList parts = format.split(u';');
        if (parts.size() == 2)
            return v.toBool() ? parts[0] : parts[1];
        return valueText(v);
    }
    case DataType::Binary:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

} // namespace norva::db::detail
