#pragma once

#include "db/ColumnStore.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace norva::db {

using Values = std::vector<QVariant>;

// One record of a dataset. Values as read stay in the column store; a record carries its own
// copies only once it is edited (current) or after applied edits were accepted (base).
struct Record {
    Query::Bookmark id = 0;
    int stored = -1; // row of the column store, -1 for a record inserted here
    Query::UpdateKind kind = Query::UpdateKind::Unmodified;
    bool deleted = false; // deleted in the cache, waiting for applyUpdates
    std::unique_ptr<Values> current; // cached changes not yet accepted
    std::unique_ptr<Values> base;    // values as last applied, when they differ from the store
};

struct Query::Impl {
    explicit Impl(Query* query) : q(query) {}

    Query* q;
    detail::ColumnStore store;
    std::vector<Record> records; // every record in order, deleted ones included
    std::vector<int> visible;    // visible row -> index into records
    Query::Bookmark nextId = 1;
    Values editBuffer;           // the record being edited or inserted
    std::vector<bool> fieldModified;
    std::vector<std::unique_ptr<Field>> retired; // fields of the last open, reused by name
    QPointer<Connection> attachedTo;
    QMetaObject::Connection connectionGone;

    int count() const { return int(visible.size()); }
    Record& record(int row) { return records[size_t(visible[size_t(row)])]; }
    const Record& record(int row) const { return records[size_t(visible[size_t(row)])]; }
    bool editing() const { return q->state_ == State::Edit || q->state_ == State::Insert; }

    QVariant baseValue(const Record& r, int col) const;    // as read or last applied
    QVariant currentValue(const Record& r, int col) const; // with cached changes
    QVariant valueAt(int row, int col) const;               // what views see, edit buffer included
    Values baseValues(const Record& r) const;
    Values currentValues(const Record& r) const;

    void rebuildVisible();
    int rowOf(Query::Bookmark id) const;
    void load(PGresult* result, Connection& c);
    void clearData();

    // Signals reach views only while controls are enabled.
    template <typename F>
    void notify(F emitter)
    {
        if (q->disableCount_ == 0)
            emitter();
    }
    static void fire(const std::function<void(Query&)>& handler, Query& q)
    {
        if (handler)
            handler(q);
    }

    void checkActive() const;
    void checkEditable() const;
    void checkBrowseMode(); // posts a modified record, cancels an untouched one
    void scrollTo(int row);
    void removeRecordAt(int row);

    // Runs one statement of the update object for a record; comment-only statements do nothing.
    void runUpdate(const QStringList& lines, const char* kind, const Values& newValues, const Values& oldValues);
};

} // namespace norva::db
