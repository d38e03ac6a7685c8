#pragma once

#include "db/ColumnStore.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

namespace norva::db {

using Values = std::vector<QVariant>;

// One record of a dataset, kept small: values as read stay in the column store, and a record
// gets values of its own (an Extra) only once it is edited or inserted here.
struct Record {
    int stored = -1; // row of the column store, -1 for a record inserted here
    int extra = -1;  // index into Impl::extras, -1 when the record has none
    Query::UpdateKind kind = Query::UpdateKind::Unmodified;
    bool deleted = false; // deleted in the cache, waiting for applyUpdates
};

struct Extra {
    Query::Bookmark id = 0;
    std::unique_ptr<Values> current; // cached changes not yet accepted
    std::unique_ptr<Values> base;    // values as last applied, when they differ from the store
};

struct Query::Impl {
    explicit Impl(Query* query) : q(query) {}

    Query* q;
    detail::ColumnStore store;
    std::vector<Record> records; // every record in order, deleted ones included
    std::vector<Extra> extras;
    std::vector<int> visible;    // visible row -> index into records
    Query::Bookmark nextId = 1;
    Query::Bookmark storedBase = 0; // bookmark of store row 0; row k is storedBase + k
    // A dataset as read has no records of its own: row k is store row k, unchanged. Records
    // are built on the first change (most datasets are only read).
    bool pristine = false;
    Values editBuffer;           // the record being edited or inserted
    std::vector<bool> fieldModified;
    std::vector<std::unique_ptr<Field>> retired; // fields of the last open, reused by name
    // Case-folded name -> index of the first field so named, built at the first look-up of a
    // wide dataset (a comparison map has hundreds of fields, looked up by name many times).
    QHash<QString, int> byName;
    bool byNameBuilt = false;
    QPointer<Connection> attachedTo;
    QMetaObject::Connection connectionGone;

    int count() const { return pristine ? store.rowCount() : int(visible.size()); }
    void materialize();
    Record& record(int row)
    {
        materialize();
        return records[size_t(visible[size_t(row)])];
    }
    // Reading needs no records.
    Query::Bookmark idAt(int row) const
    {
        return pristine ? storedBase + row : idOf(records[size_t(visible[size_t(row)])]);
    }
    Query::UpdateKind kindAt(int row) const
    {
        return pristine ? Query::UpdateKind::Unmodified : records[size_t(visible[size_t(row)])].kind;
    }
    QVariant baseValueAt(int row, int col) const
    {
        return pristine ? store.value(row, col) : baseValue(records[size_t(visible[size_t(row)])], col);
    }
    Values currentValuesAt(int row) const;
    bool editing() const { return q->state_ == State::Edit || q->state_ == State::Insert; }

    Query::Bookmark idOf(const Record& r) const
    {
        return r.extra >= 0 ? extras[size_t(r.extra)].id : storedBase + r.stored;
    }
    Extra& extraOf(Record& r); // created on first use, keeping the record's bookmark
    const Values* current(const Record& r) const
    {
        return r.extra >= 0 ? extras[size_t(r.extra)].current.get() : nullptr;
    }
    const Values* base(const Record& r) const
    {
        return r.extra >= 0 ? extras[size_t(r.extra)].base.get() : nullptr;
    }

    QVariant baseValue(const Record& r, int col) const;    // as read or last applied
    QVariant currentValue(const Record& r, int col) const; // with cached changes
    QVariant valueAt(int row, int col) const;               // what views see, edit buffer included
    Values baseValues(const Record& r) const;
    Values currentValues(const Record& r) const;

    void rebuildVisible();
    int rowOf(Query::Bookmark id) const;
    // Runs the joined statements after the main one, checking they hold the same rows.
    std::vector<ResultPtr> runJoined(Connection& c, const PGresult* main);
    // The main result and the results of the joined statements, in order.
    void load(ResultPtr result, Connection& c, std::vector<ResultPtr> joined = {});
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
