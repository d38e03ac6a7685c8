#pragma once

#include <QVariant>

#include <utility>
#include <vector>

namespace norva::db {

class Query;

// Values the server now holds for some fields of a record, read again after a change the server
// made itself (a stored routine), so that the whole result need not be read again: they are
// taken as read, not as changes to apply (cancelling cached changes keeps them), and a cached
// change of the record shows them too. Pairs of field index and value; browse mode only. Views
// hear of the record once.
void storeReadValues(Query& query, int row, const std::vector<std::pair<int, QVariant>>& values);

} // namespace norva::db
