/*
 * Turns libpq text-format results into typed per-column storage and reads cells back as QVariants.
 * load parses each column of one result by the Kind the caller gives, and appendColumns adds
 * columns from another result with the same rows, recording which kept result each came from.
 * value then answers per cell: text columns are read straight from the kept PGresult, and the
 * others from their parsed vectors. Dates are stored as Julian days and timestamps as
 * milliseconds, and become QDate or QDateTime only when read.
 */
#include "db/ColumnStore.h"

#include "db/DbError.h"

#include <QDateTime>

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

namespace norva::db::detail {
namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// Julian day of 1970-01-01, used to turn a zoned timestamp into milliseconds since the Unix epoch.
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Integer formula in which January and February count as months 13 and 14 of the previous year (a
// = 1), so the leap day falls at the end. For example, 2000-01-01 gives a=1, yy=6799, mm=10, and
// the sum is 2451545.
qint64 julianDay(qint64 y, int m, int d)
{
    // Proleptic Gregorian calendar, astronomical years (1 BC is year 0), as QDate counts.
    const qint64 a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Reads n digits; false when one of them is not a digit.
bool digits(const char*& p, const char* end, int n, int& out)
{
    // When fewer than n characters remain, this fails before reading; p moves only on success.
    if (end - p < n)
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    p += n;
    out = v;
    return true;
}

bool endsWithBc(const char* s, int len)
{
    // PostgreSQL's ISO output marks years before year 1 with a trailing " BC".
    return len >= 3 && std::memcmp(s + len - 3, " BC", 3) == 0;
}

// "YYYY-MM-DD" (the year may have more digits), as DateStyle ISO writes it.
bool parseDatePart(const char*& p, const char* end, bool bc, qint64& jd)
{
    qint64 year = 0;
    int n = 0;
    // Any number of year digits is read, but fewer than four is refused below.
    while (p < end && *p >= '0' && *p <= '9') {
        year = year * 10 + (*p++ - '0');
        ++n;
    }
    int month = 0, day = 0;
    if (n < 4 || p >= end || *p++ != '-' || !digits(p, end, 2, month) || p >= end || *p++ != '-'
        || !digits(p, end, 2, day))
        return false;
    // Converts to astronomical numbering: 1 BC becomes 0 and 44 BC becomes -43.
    if (bc)
        year = 1 - year;
    jd = julianDay(year, month, day);
    return true;
}

// "HH:MM:SS[.ffffff]" as milliseconds of the day.
bool parseTimePart(const char*& p, const char* end, qint64& ms)
{
    int h = 0, m = 0, s = 0;
    if (!digits(p, end, 2, h) || p >= end || *p++ != ':' || !digits(p, end, 2, m) || p >= end
        || *p++ != ':' || !digits(p, end, 2, s))
        return false;
    int frac = 0;
    if (p < end && *p == '.') {
        ++p;
        // Only the first three fraction digits count, and later ones are multiplied by a scale of
        // 0. So ".123456" gives 123 ms and ".5" gives 500 ms.
        int scale = 100;
        while (p < end && *p >= '0' && *p <= '9') {
            frac += (*p - '0') * scale;
            scale /= 10;
            ++p;
        }
    }
    ms = ((qint64(h) * 60 + m) * 60 + s) * 1000 + frac;
    return true;
}

// "+HH[:MM[:SS]]" as seconds east of UTC.
bool parseZone(const char*& p, const char* end, qint64& seconds)
{
    // A sign is required, while minutes and seconds are optional. "-03" gives -10800 and "+05:30"
    // gives 19800.
    if (p >= end || (*p != '+' && *p != '-'))
        return false;
    const int sign = *p++ == '-' ? -1 : 1;
    int h = 0, m = 0, s = 0;
    if (!digits(p, end, 2, h))
        return false;
    if (p < end && *p == ':') {
        ++p;
        if (!digits(p, end, 2, m))
            return false;
        if (p < end && *p == ':') {
            ++p;
            if (!digits(p, end, 2, s))
                return false;
        }
    }
    seconds = sign * ((qint64(h) * 60 + m) * 60 + s);
    return true;
}

bool isInfinity(const char* s, int len)
{
    // PostgreSQL writes unbounded dates and timestamps as these words.
    return (len == 8 && std::memcmp(s, "infinity", 8) == 0) || (len == 9 && std::memcmp(s, "-infinity", 9) == 0);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reports the cell's text, the column name and a 1-based row number.
[[noreturn]] void unreadable(const PGresult* r, int row, int col, const char* s)
{
    throw DbError(QStringLiteral("Cannot read the value '%1' of column %2 (row %3)")
                      .arg(QString::fromUtf8(s), QString::fromUtf8(PQfname(r, col)))
                      .arg(row + 1));
}

} // namespace

// withZone separates timestamptz from timestamp. Any type not listed, unknown ones included, is
// kept as text.
Kind kindOf(DataType type, bool withZone)
{
    switch (type) {
    case DataType::Integer: return Kind::Int;
    case DataType::Number: return Kind::Float;
    case DataType::Boolean: return Kind::Bool;
    case DataType::Date: return Kind::Date;
    case DataType::DateTime: return withZone ? Kind::StampTz : Kind::Stamp;
    case DataType::Binary: return Kind::Bytes;
    default: return Kind::Text;
    }
}

QDate dateFromJulian(qint64 jd)
{
    return QDate::fromJulianDay(jd);
}

QDateTime dateTimeFromStamp(qint64 stamp)
{
    // Division truncates toward zero, so a negative stamp leaves a negative remainder, which is
    // moved into the previous day. For example, -1000 gives jd -1 and ms 86399000.
    qint64 jd = stamp / kMsecsPerDay;
    qint64 ms = stamp % kMsecsPerDay;
    if (ms < 0) {
        ms += kMsecsPerDay;
        --jd;
    }
    return QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool ColumnStore::setInteger(int row, int col, const QVariant& v)
{
    // Only Int columns are written, and a null value sets the flag and stores 0.
    Column& c = columns_[size_t(col)];
    if (c.kind != Kind::Int)
        return false;
    c.nulls[size_t(row)] = v.isNull() ? 1 : 0;
    c.ints[size_t(row)] = v.isNull() ? 0 : v.toLongLong();
    return true;
}

void ColumnStore::clear()
{
    // Dropping the results also frees the bytes that text columns read from.
    columns_.clear();
    results_.clear();
    rows_ = 0;
}

namespace {

// Parses column c of a result into its typed storage (texts stay in the result).
void parseColumn(const PGresult* r, int c, int rows, ColumnStore::Column& col)
{
    // Text columns get neither values nor a null vector, since value() asks the result for both.
    if (col.kind == Kind::Text)
        return; // read from the result when asked
    col.nulls.allocate(size_t(rows));
    std::uint8_t* nulls = col.nulls.data.get();
    switch (col.kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Date:
    case Kind::Stamp:
    case Kind::StampTz: {
        col.ints.allocate(size_t(rows));
        qint64* out = col.ints.data.get();
        for (int i = 0; i < rows; ++i) {
            // Null slots are set to 0 because Cells storage is not zero-filled.
            nulls[i] = std::uint8_t(PQgetisnull(r, i, c));
            if (nulls[i]) {
                out[i] = 0;
                continue;
            }
            const char* s = PQgetvalue(r, i, c);
            const int len = PQgetlength(r, i, c);
            const char* p = s;
            const char* end = s + len;
            bool ok = true;
            switch (col.kind) {
            case Kind::Int:
                ok = std::from_chars(p, end, out[i]).ec == std::errc();
                break;
            case Kind::Bool:
                // libpq writes booleans as 't' or 'f'.
                out[i] = (len > 0 && s[0] == 't') ? 1 : 0;
                break;
            case Kind::Date:
                if (isInfinity(s, len)) {
                    nulls[i] = 1; // no QDate can hold it
                    break;
                }
                ok = parseDatePart(p, end, endsWithBc(s, len), out[i]);
                break;
            case Kind::Stamp:
            case Kind::StampTz: {
                if (isInfinity(s, len)) {
                    nulls[i] = 1;
                    break;
                }
                qint64 jd = 0, ms = 0, zone = 0;
                // The expected form is date, one space, then time. For timestamptz the zone
                // follows, and a BC suffix is looked for at the end of the whole text.
                ok = parseDatePart(p, end, endsWithBc(s, len), jd) && p < end && *p++ == ' '
                    && parseTimePart(p, end, ms);
                if (ok && col.kind == Kind::StampTz)
                    ok = parseZone(p, end, zone);
                // Plain timestamps stay on the Julian-day scale. Zoned ones are shifted to UTC
                // epoch milliseconds: "1970-01-01 03:00:00-03" gives 0 + 10800000 - (-10800 *
                // 1000) = 21600000, that is 06:00 UTC.
                if (col.kind == Kind::Stamp)
                    out[i] = jd * kMsecsPerDay + ms;
                else
                    out[i] = (jd - kUnixEpochJulianDay) * kMsecsPerDay + ms - zone * 1000;
                break;
            }
            default:
                break;
            }
            // Any parse failure stops the load with the row and column named.
            if (!ok)
                unreadable(r, i, c, s);
        }
        break;
    }
    case Kind::Float: {
        col.floats.allocate(size_t(rows));
        double* out = col.floats.data.get();
        for (int i = 0; i < rows; ++i) {
            nulls[i] = std::uint8_t(PQgetisnull(r, i, c));
            if (nulls[i]) {
                out[i] = 0;
                continue;
            }
            const char* s = PQgetvalue(r, i, c);
            const int len = PQgetlength(r, i, c);
            if (std::from_chars(s, s + len, out[i]).ec != std::errc())
                unreadable(r, i, c, s);
        }
        break;
    }
    case Kind::Text:
        break;
    case Kind::Bytes: {
        // The first pass sums the text lengths, which are never shorter than the decoded bytes.
        // The arena is therefore large enough and is shrunk at the end. The limit keeps every
        // offset within quint32.
        qint64 total = 0;
        for (int i = 0; i < rows; ++i)
            total += PQgetlength(r, i, c);
        if (total > qint64(0xFFFFFFF0u))
            throw DbError(QStringLiteral("Column %1 holds more than 4 GB of data").arg(QString::fromUtf8(PQfname(r, c))));
        col.arena.resize(qsizetype(total));
        col.offsets.allocate(size_t(rows) + 1);
        char* arena = col.arena.data();
        quint32* offsets = col.offsets.data.get();
        quint32 at = 0;
        for (int i = 0; i < rows; ++i) {
            // A cell spans from its own offset to the next one. A null cell does not advance the
            // offset, so its span is empty. offsets[rows] closes the last span.
            offsets[i] = at;
            nulls[i] = std::uint8_t(PQgetisnull(r, i, c));
            if (nulls[i])
                continue;
            const char* s = PQgetvalue(r, i, c);
            const int len = PQgetlength(r, i, c);
            // Hex format is "\x" followed by two hex digits per byte.
            if (len >= 2 && s[0] == '\\' && s[1] == 'x') {
                for (int k = 2; k + 1 < len; k += 2) {
                    const int hi = hexValue(s[k]), lo = hexValue(s[k + 1]);
                    if (hi < 0 || lo < 0)
                        unreadable(r, i, c, "(binary)");
                    arena[at++] = char(hi * 16 + lo);
                }
            } else {
                // Escape format (bytea_output = escape): libpq decodes it.
                size_t n = 0;
                // Escape-format decoding never yields more bytes than the escaped text has, so the
                // copy fits the arena. PQfreemem releases libpq's buffer.
                unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
                if (!raw)
                    unreadable(r, i, c, "(binary)");
                std::memcpy(arena + at, raw, n);
                at += quint32(n);
                PQfreemem(raw);
            }
        }
        offsets[rows] = at;
        col.arena.resize(qsizetype(at));
        break;
    }
    }
}

} // namespace

// kinds must hold one entry per result column. A load replaces all earlier columns and results, so
// source stays 0, the index of this result.
void ColumnStore::load(ResultPtr result, const std::vector<Kind>& kinds)
{
    const PGresult* r = result.get();
    const int rows = PQntuples(r);
    const int cols = PQnfields(r);
    std::vector<Column> columns(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        Column& col = columns[size_t(c)];
        col.kind = kinds[size_t(c)];
        col.sourceColumn = c;
        parseColumn(r, c, rows, col);
    }
    columns_ = std::move(columns);
    results_.clear();
    results_.push_back(std::move(result));
    rows_ = rows;
}

void ColumnStore::appendColumns(ResultPtr result, const std::vector<std::pair<int, Kind>>& columns)
{
    const PGresult* r = result.get();
    // Appended columns are read by row index, so the row count must match exactly.
    if (PQntuples(r) != rows_)
        throw DbError(QStringLiteral("A joined statement returned %1 rows for %2").arg(PQntuples(r)).arg(rows_));
    std::vector<Column> added(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& col = added[i];
        col.kind = columns[i].second;
        // This is the index the result will have once it is pushed below.
        col.source = int(results_.size());
        col.sourceColumn = columns[i].first;
        parseColumn(r, columns[i].first, rows_, col);
    }
    for (Column& col : added)
        columns_.push_back(std::move(col));
    results_.push_back(std::move(result));
}

QVariant ColumnStore::value(int row, int col) const
{
    const Column& c = columns_[size_t(col)];
    const size_t i = size_t(row);
    // Text cells become QStrings here on each call, using the stored byte length.
    if (c.kind == Kind::Text) {
        const PGresult* r = results_[size_t(c.source)].get();
        if (PQgetisnull(r, row, c.sourceColumn))
            return {};
        return QVariant(QString::fromUtf8(PQgetvalue(r, row, c.sourceColumn), PQgetlength(r, row, c.sourceColumn)));
    }
    if (c.nulls[i])
        return {};
    switch (c.kind) {
    case Kind::Int: return QVariant(qlonglong(c.ints[i]));
    case Kind::Float: return QVariant(c.floats[i]);
    case Kind::Bool: return QVariant(c.ints[i] != 0);
    // Julian days map directly onto QDate, because both count the same proleptic Gregorian days.
    case Kind::Date: return QVariant(dateFromJulian(c.ints[i]));
    case Kind::Stamp: return QVariant(dateTimeFromStamp(c.ints[i]));
    // The stored value is an instant in UTC, so QDateTime renders it in local time.
    case Kind::StampTz: return QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[i]));
    case Kind::Text:
        break;
    case Kind::Bytes:
        // The copy is the cell's slice of the arena, taken from its offset up to the next one.
        return QVariant(c.arena.mid(qsizetype(c.offsets[i]), qsizetype(c.offsets[i + 1] - c.offsets[i])));
    }
    return {};
}

} // namespace norva::db::detail
