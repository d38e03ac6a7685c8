#pragma once

#include "db/Params.h"
#include "db/SqlText.h"

#include <QByteArray>

#include <vector>

namespace norva::db::detail {

// One statement ready for PQexecParams / PQsendQueryParams: its text and the bound values.
// Values are text except binary data (bytea, binary format). Numbers carry their type (int4,
// int8 or numeric by value); other text values carry none, so the server reads each as a
// literal in its place (as Oracle converts bound values to the column).
struct BoundStatement {
    QByteArray text;
    std::vector<QByteArray> storage;
    std::vector<bool> nulls;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<unsigned int> types; // Oid

    int count() const { return int(values.size()); }
};

// Binds a rewritten step by name. Throws DbError naming the first parameter that has no value,
// and refuses (SQLSTATE 54000) a step with more parameters than the server accepts.
BoundStatement bind(const sqltext::Prepared& step, const Params& params);
// Binds $1..$n in order.
BoundStatement bindPositional(const QString& sql, const std::vector<QVariant>& values);

} // namespace norva::db::detail
