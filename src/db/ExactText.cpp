/*
 * Returns a field's text without the rounding a double would add. A Number value is read from the
 * server's own bytes through ColumnStore::serverText only when the row is stored, unchanged on the
 * client and not under edit. Any other value falls back to what the dataset shows: doubles through
 * numberText, everything else through valueText.
 */
#include "db/ExactText.h"

#include "db/QueryImplAccess.h"
#include "db/Values.h"

#include <libpq-fe.h>

namespace norva::db {

QByteArray detail::ColumnStore::serverText(int row, int col) const
{
    if (col < 0 || col >= int(columns_.size()))
        return {};
    const Column& c = columns_[size_t(col)];
    const PGresult* r = size_t(c.source) < results_.size() ? results_[size_t(c.source)].get() : nullptr;
    if (!r || PQgetisnull(r, row, c.sourceColumn))
        return {};
    return QByteArray(PQgetvalue(r, row, c.sourceColumn), PQgetlength(r, row, c.sourceColumn));
}

QString exactTextAt(const Query& query, int row, int fieldIndex)
{
    if (!query.active() || row < 0 || row >= query.recordCount() || fieldIndex < 0 || fieldIndex >= query.fieldCount())
        return {};
    const auto& d = *implOf(ImplTag{}, query);
    int stored = -1;
    // The record being edited reads from the edit buffer, so its stored server text may no longer
    // match and is not used.
    if (!(row == query.recNo() && d.editing())) {
        if (d.pristine) {
            stored = row;
        } else {
            const Record& r = d.records[size_t(d.visible[size_t(row)])];
            // A record that holds current or base values on the client may differ from the
            // server's bytes, so only a record with neither uses them.
            if (r.stored >= 0 && !d.current(r) && !d.base(r))
                stored = r.stored;
        }
    }
    if (stored >= 0 && const_cast<Query&>(query).field(fieldIndex).dataType() == DataType::Number)
        return QString::fromLatin1(d.store.serverText(stored, fieldIndex));
    const QVariant v = d.valueAt(row, fieldIndex);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::fromLatin1(detail::numberText(v.toDouble()));
    return detail::valueText(v);
}

QString exactText(const Query& query, int fieldIndex)
{
    return exactTextAt(query, query.recNo(), fieldIndex);
}

} // namespace norva::db
