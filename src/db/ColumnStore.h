#pragma once

#include "db/Params.h"

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <vector>

typedef struct pg_result PGresult;

namespace norva::db::detail {

// How a column's cells are kept: each kind has one typed vector, so a result is parsed once
// from libpq's text format and never held as per-cell QVariants.
enum class Kind : std::uint8_t {
    Int,     // qint64
    Float,   // double
    Bool,    // 0 / 1 in the integer vector
    Date,    // Julian day in the integer vector
    Stamp,   // timestamp without zone: Julian day * 86400000 + msecs of the day
    StampTz, // timestamp with zone: msecs since the epoch, UTC
    Text,    // UTF-8 bytes in the arena
    Bytes,   // raw bytes in the arena (bytea decoded)
};

Kind kindOf(DataType type, bool withZone);

// The rows read from the server, column by column. Rows are only appended (by load) and never
// change afterwards; edits live in the dataset's records.
class ColumnStore {
public:
    struct Column {
        Kind kind = Kind::Text;
        std::vector<qint64> ints;
        std::vector<double> floats;
        QByteArray arena;
        std::vector<quint32> offsets; // cell k is arena[offsets[k], offsets[k + 1])
        std::vector<std::uint8_t> nulls;
    };

    void clear();
    // Parses every row of a text-format result; kinds gives each column's storage.
    void load(const PGresult* result, const std::vector<Kind>& kinds);

    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    bool isNull(int row, int col) const { return columns_[size_t(col)].nulls[size_t(row)] != 0; }
    QVariant value(int row, int col) const;

private:
    std::vector<Column> columns_;
    int rows_ = 0;
};

// Conversions between the storage's numbers and Qt's date types.
QDate dateFromJulian(qint64 jd);
QDateTime dateTimeFromStamp(qint64 stamp);

} // namespace norva::db::detail
