#pragma once

#include <QString>

namespace norva::db {

class Query;

// Text of a value without loss, for exact decimals (printed amounts): numbers read and unchanged
// come as the server wrote them ("1234.500000"); numbers set on the client as the shortest text
// that reads back as the same double; other values as their text (valueText); empty for null.
QString exactTextAt(const Query& query, int row, int fieldIndex);
// The same for the dataset's current record.
QString exactText(const Query& query, int fieldIndex);

} // namespace norva::db
