#include "db/ReadValues.h"

#include "db/DbError.h"
#include "db/QueryImplAccess.h"
#include "db/Values.h"

#include <algorithm>

namespace norva::db {

void storeReadValues(Query& query, int row, const std::vector<std::pair<int, QVariant>>& values)
{
    auto& d = *implOf(ImplTag{}, query);
    d.checkActive();
    if (d.editing())
        throw DbError(QStringLiteral("Dataset in edit or insert mode"));
    if (row < 0 || row >= d.count())
        throw DbError(QStringLiteral("No record %1 in the dataset").arg(row));
    if (values.empty())
        return;
    // Every value is converted before the record changes: a bad one changes nothing.
    std::vector<std::pair<size_t, QVariant>> read;
    read.reserve(values.size());
    for (const auto& [column, value] : values) {
        Field& f = query.field(column);
        read.emplace_back(size_t(column),
                          detail::convertTo(value, f.dataType() == DataType::Unknown ? DataType::Text : f.dataType(),
                                            "field", f.fieldName()));
    }
    // A record read from the result and not changed since keeps its cells there: integers are
    // replaced in place, which spares a copy of the whole row (hundreds of cells in the map).
    // Should a value be of another kind, the cells replaced so far hold their new value already
    // and the copy below takes them along.
    const Record* kept = d.pristine ? nullptr : &d.records[size_t(d.visible[size_t(row)])];
    const int stored = d.pristine ? row : kept->stored;
    if (stored >= 0 && (!kept || (!d.base(*kept) && !d.current(*kept))) &&
        std::all_of(read.begin(), read.end(), [&](const auto& v) {
            return d.store.setInteger(stored, int(v.first), v.second);
        })) {
        d.notify([&] { emit query.rowChanged(row); });
        return;
    }
    Record& r = d.record(row);
    Extra& e = d.extraOf(r);
    // The record keeps its values as read in an Extra of its own from here on.
    if (!e.base)
        e.base = std::make_unique<Values>(d.baseValues(r));
    for (auto& [column, value] : read) {
        if (e.current)
            (*e.current)[column] = value;
        (*e.base)[column] = std::move(value);
    }
    d.notify([&] { emit query.rowChanged(row); });
}

} // namespace norva::db
