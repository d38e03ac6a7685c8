/*
 * Converts QVariant values into the column types that fields and parameters declare, and renders
 * values back as text. convertTo picks a path for each DataType. Integers and numbers go through
 * toInteger and toNumber, and dates go through parseDate and parseDateTime. Any value that does
 * not fit ends in misfit, which throws DbError naming the receiver. numberText and valueText
 * produce the text forms, and convertTo reuses them for text columns, so a number or date
 * converted to text matches its displayed form.
 */
#include "db/Values.h"

#include "db/DbError.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace norva::db::detail {
namespace {

// Who receives the value, e.g. "field" and its name; the text is built only for an error.
struct Target {
    // Both members are borrowed and name refers to the caller's string, so a Target must not
    // outlive the call that built it.
    const char* kind;
    const QString& name;
};

// Never returns. It builds a message such as "'abc' is not a valid number value for field 'X'" and
// throws it; when the name is empty the message ends with the bare kind, e.g. "for parameter".
[[noreturn]] void misfit(const QVariant& v, const char* typeName, const Target& to)
{
    const QString who = to.name.isEmpty() ? QLatin1String(to.kind)
                                          : QStringLiteral("%1 '%2'").arg(QLatin1String(to.kind), to.name);
    throw DbError(QStringLiteral("'%1' is not a valid %2 value for %3").arg(v.toString(), QLatin1String(typeName), who));
}

bool isTextual(const QVariant& v)
{
    const int id = v.metaType().id();
    // QChar counts as text, so a single character goes through the same string parsing as a
    // QString.
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

double toNumber(const QVariant& v, const Target& what)
{
    if (isTextual(v)) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // C notation is tried first, so "1.5" always reads as 1.5; the current locale's notation
        // is tried only when that fails.
        double d = s.toDouble(&ok);
        if (!ok)
            d = QLocale().toDouble(s, &ok);
        if (!ok)
            misfit(v, "number", what);
        return d;
    }
    bool ok = false;
    // Non-text values rely on QVariant's own conversion, and any type it cannot turn into a double
    // throws.
    const double d = v.toDouble(&ok);
    if (!ok)
        misfit(v, "number", what);
    return d;
}

qlonglong toInteger(const QVariant& v, const Target& what)
{
    const int id = v.metaType().id();
    // Text and floating values must hold a whole number. "42" parses directly; "3.0" fails
    // toLongLong, reads as 3.0 and returns 3; "3.5" or NaN throws.
    if (id == QMetaType::Double || id == QMetaType::Float || isTextual(v)) {
        bool ok = false;
        if (isTextual(v)) {
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = toNumber(v, what);
        // The 9.2e18 bound keeps the cast inside qlonglong's range, which ends near 9.22e18.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qlonglong(d);
        misfit(v, "integer", what);
    }
    // Booleans map explicitly to 1 and 0 rather than going through toLongLong.
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        misfit(v, "integer", what);
    return n;
}

} // namespace

QDate parseDate(const QString& text)
{
    const QString s = text.trimmed();
    // Formats are tried in order and the first valid parse wins; two-digit years come last, so a
    // four-digit year is never cut short.
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd/MM/yy"}) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            // Qt reads two-digit years as 1900 to 1999, and those below 1950 move a century on:
            // year 49 gives 2049, while 50 stays 1950.
            if (qstrcmp(f, "dd/MM/yy") == 0 && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    // A date followed by a time of day.
    const QDateTime dt = parseDateTime(s);
    // Text that matched no date format falls back to the date-time formats, keeping only the date
    // part.
    return dt.isValid() ? dt.date() : QDate();
}

QDateTime parseDateTime(const QString& text)
{
    const QString s = text.trimmed();
    // Variants with seconds, with minutes only, ISO with a space or a T, and with milliseconds are
    // tried in turn; the first valid one wins.
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                          "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // A bare date, as dd/MM/yyyy or ISO, becomes the start of that day; anything else yields an
    // invalid QDateTime.
    const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy")).isValid()
        ? QDate::fromString(s, QStringLiteral("dd/MM/yyyy"))
        : QDate::fromString(s, Qt::ISODate);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

QVariant convertTo(const QVariant& v, DataType type, const char* kind, const QString& name)
{
    const Target what{kind, name};
    // Null and invalid inputs become a null QVariant for every type, before any conversion can
    // throw.
    if (!v.isValid() || v.isNull())
        return {};
    // Empty text becomes null for every type but Binary, text columns included, so an empty string
    // never reaches a converter.
    if (isTextual(v) && type != DataType::Binary && v.toString().isEmpty())
        return {};
    switch (type) {
    case DataType::Unknown:
        // Unknown types keep the value unchanged.
        return v;
    case DataType::Text:
    case DataType::Memo:
        // Doubles go through numberText, which gives the shortest form that reads back exactly;
        // for example 0.1 becomes "0.1".
        if (v.metaType().id() == QMetaType::Double)
            return QString::fromLatin1(numberText(v.toDouble()));
        if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
            return valueText(v);
        return v.toString();
    case DataType::Integer:
        return QVariant(toInteger(v, what));
    case DataType::Number:
        return QVariant(toNumber(v, what));
    case DataType::Boolean:
        // Only the listed words are accepted, regardless of case and surrounding spaces; any other
        // text throws rather than becoming false.
        if (isTextual(v)) {
            const QString s = v.toString().trimmed().toLower();
            if (s == u"true" || s == u"t" || s == u"1" || s == u"s" || s == u"y" || s == u"yes" || s == u"sim")
                return true;
            if (s == u"false" || s == u"f" || s == u"0" || s == u"n" || s == u"no" || s == u"nao" || s == u"não")
                return false;
            misfit(v, "boolean", what);
        }
        // Non-text values use QVariant::toBool.
        return v.toBool();
    case DataType::Date: {
        // A value that is neither a date nor text leaves d invalid and throws below.
        QDate d;
        if (v.metaType().id() == QMetaType::QDate)
            d = v.toDate();
        else if (v.metaType().id() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (isTextual(v))
            d = parseDate(v.toString());
        if (!d.isValid())
            misfit(v, "date", what);
        return d;
    }
    case DataType::DateTime: {
        // A QDate becomes the start of that day in local time.
        QDateTime dt;
        if (v.metaType().id() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.metaType().id() == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        else if (isTextual(v))
            dt = parseDateTime(v.toString());
        if (!dt.isValid())
            misfit(v, "date and time", what);
        return dt;
    }
    case DataType::Binary:
        // Byte arrays pass unchanged; anything else is stored as the UTF-8 bytes of its text.
        if (v.metaType().id() == QMetaType::QByteArray)
            return v;
        return v.toString().toUtf8();
    }
    return v;
}

QByteArray numberText(double v)
{
    // 64 bytes hold the shortest form of any double, and res.ptr marks the end of the written
    // characters.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, res.ptr - buf);
}

QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromLatin1(numberText(v.toDouble()));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        // Date-times are shown in local time, and a time of exactly 00:00:00 is dropped, leaving
        // only dd/MM/yyyy.
        const QDateTime dt = v.toDateTime().toLocalTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Bool:
        // Booleans give the capitalised "True" and "False".
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        // Byte arrays are read as Latin-1, one character per byte.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

} // namespace norva::db::detail
