#pragma once

#include "db/Connection.h"
#include "db/Params.h"

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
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
    Text,    // UTF-8 bytes, read where libpq put them (the result is kept)
    Bytes,   // raw bytes in the arena (bytea decoded)
};

Kind kindOf(DataType type, bool withZone);

// The rows read from the server, column by column: numbers, dates and flags parsed once into
// typed vectors, texts left in libpq's result (kept alive here) so that they are never copied
// and become QStrings only when a view asks. Rows never change once loaded; edits live in the
// dataset's records.
class ColumnStore {
public:
    // Storage written once, cell by cell: allocated without the zero fill of a vector.
    template <typename T>
    struct Cells {
        std::unique_ptr<T[]> data;
        void allocate(size_t n) { data.reset(new T[n]); }
        T& operator[](size_t i) { return data[i]; }
        const T& operator[](size_t i) const { return data[i]; }
    };
    struct Column {
        Kind kind = Kind::Text;
        Cells<qint64> ints;
        Cells<double> floats;
        QByteArray arena;
        Cells<quint32> offsets; // cell k is arena[offsets[k], offsets[k + 1])
        Cells<std::uint8_t> nulls;
        int source = 0;       // the result the column came from (texts are read there)
        int sourceColumn = 0; // its column in that result
    };

    void clear();
    // Takes a text-format result and parses its rows; kinds gives each column's storage.
    void load(ResultPtr result, const std::vector<Kind>& kinds);
    // Adds columns of another result holding the same rows in the same order: (column of that
    // result, storage kind) each.
    void appendColumns(ResultPtr result, const std::vector<std::pair<int, Kind>>& columns);

    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    QVariant value(int row, int col) const;
    // Replaces an integer cell by the value the server holds now (null: no value); false, and
    // nothing changed, for a column of another kind.
    bool setInteger(int row, int col, const QVariant& v);
    // The cell as the server wrote it (null: empty).
    QByteArray serverText(int row, int col) const;

private:
    std::vector<Column> columns_;
    std::vector<ResultPtr> results_;
    int rows_ = 0;
};

// Conversions between the storage's numbers and Qt's date types.
QDate dateFromJulian(qint64 jd);
QDateTime dateTimeFromStamp(qint64 stamp);

} // namespace norva::db::detail
