// Editing states and cached updates of the dataset.

#include "db/Query.h"

#include "db/QueryImpl.h"
#include "db/SqlText.h"
#include "db/TransactionScope.h"

#include <libpq-fe.h>

#include <optional>

namespace norva::db {
namespace {

// A statement made only of blanks and comments: the update objects of in-memory tables.
bool commentOnly(const QString& sql)
{
    // Walks the text once and returns true only if everything is blanks, semicolons, line comments
    // or closed block comments; an empty text returns true.
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // A line comment without a closing newline runs to the end of the text.
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment makes the text count as real SQL, so it goes to the
            // server.
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Used by post to tell whether an edit changed anything; an empty vector gives false.
bool anyOf(const std::vector<bool>& flags)
{
    for (bool f : flags)
        if (f)
            return true;
    return false;
}

} // namespace

// Joins the lines, refuses a blank statement, silently skips a comment-only one, binds every
// parameter from the record's values, runs the statement and checks the row count. The blank check
// comes first because commentOnly also returns true on empty text, so an empty statement would
// otherwise pass as a deliberate no-op.
void Query::Impl::runUpdate(const QStringList& lines, const char* kind, const Values& newValues, const Values& oldValues)
{
    const QString sql = lines.join(QLatin1Char('\n'));
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("The update object has no %1 statement").arg(QLatin1String(kind)));
    if (commentOnly(sql))
        return;
    // New values by field name, values as read by "OLD_" + field name.
    Params params;
    // Parameter OLD_PRICE binds the value of field PRICE as read from the server. If there is no
    // PRICE but a field literally named OLD_PRICE exists, that field's new value is used instead.
    for (const QString& name : sqltext::parameterNames(sql)) {
        bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        Field* f = q->findField(old ? name.mid(4) : name);
        if (!f && old) {
            f = q->findField(name);
            old = false;
        }
        if (!f)
            throw DbError(QStringLiteral("Parameter '%1' of the %2 statement names no field of the dataset")
                              .arg(name, QLatin1String(kind)),
                          QStringLiteral("42P02"), {}, sql);
        // Keyed by the parameter's own name, so PRICE and OLD_PRICE can both appear in one
        // statement. The type comes from the field.
        Param& p = params[name];
        // The value vectors are indexed by field position, so both must hold one entry per field.
        p.setValue((old ? oldValues : newValues)[size_t(f->index())]);
        p.setDataType(f->dataType());
    }
    ResultPtr r = q->connection().execute(sql, params);
    // A plain statement must touch exactly its one record: none means the record changed or
    // went away under another user, more means the statement is wrong. Either way the caller's
    // work is undone rather than reported as saved.
    const QByteArray status = PQcmdStatus(r.get());
    // The command tag names the statement kind. Only UPDATE, DELETE and INSERT are counted; other
    // tags skip the row check.
    const bool dml = status.startsWith("UPDATE") || status.startsWith("DELETE") || status.startsWith("INSERT");
    // Statements that the rewriter marks as a block are exempt from the one-row rule.
    if (dml && !sqltext::rewrite(sql).isBlock) {
        // The tag's row count is text; an empty count reads as 0 and fails the check.
        const int affected = QByteArray(PQcmdTuples(r.get())).toInt();
        if (affected != 1)
            throw DbError(affected == 0
                              ? QStringLiteral("Update failed: the record was not found; it may have been changed or deleted by another user")
                              : QStringLiteral("Update failed: the %1 statement changed %2 records instead of one")
                                    .arg(QLatin1String(kind))
                                    .arg(affected),
                          {}, {}, sql);
    }
}

// ---- states ---------------------------------------------------------------------------------

void Query::edit()
{
    d_->checkActive();
    if (d_->editing())
        return;
    // Editing an empty dataset starts an insert instead.
    if (d_->count() == 0) {
        insert();
        return;
    }
    d_->checkEditable();
    // Fired before anything changes, so a throwing handler leaves the dataset in browse.
    Impl::fire(beforeEdit, *this);
    // The edit buffer starts as a copy of the record's current values, and the modified flags
    // start cleared. post compares against these flags.
    d_->editBuffer = d_->currentValuesAt(cursor_);
    d_->fieldModified.assign(fields_.size(), false);
    state_ = State::Edit;
    d_->notify([&] { emit stateChanged(); });
    Impl::fire(afterEdit, *this);
}

void Query::insert()
{
    d_->checkActive();
    d_->checkEditable();
    // All three checks run before any handler fires.
    d_->checkBrowseMode();
    Impl::fire(beforeInsert, *this);
    // beforeScroll fires because the cursor moves to the new record.
    Impl::fire(beforeScroll, *this);
    d_->materialize();
    // On an empty dataset cursor_ is -1, so the record goes at row 0.
    const int row = cursor_ < 0 ? 0 : cursor_;
    // Maps the visible row to its position in records. A row equal to the count, as append sets
    // it, places the record at the end; with 3 visible rows, at = records.size().
    const size_t at = row < d_->count() ? size_t(d_->visible[size_t(row)]) : d_->records.size();
    Record rec;
    rec.kind = UpdateKind::Inserted;
    // Each inserted record gets a fresh id from a counter that only increases.
    d_->extraOf(rec).id = d_->nextId++;
    d_->records.insert(d_->records.begin() + qsizetype(at), std::move(rec));
    // The visible list is rebuilt so that row now points at the new record.
    d_->rebuildVisible();
    // The rest of the insert is shared with append.
    const int previous = cursor_;
    d_->editBuffer.assign(fields_.size(), QVariant());
    d_->fieldModified.assign(fields_.size(), false);
    state_ = State::Insert;
    cursor_ = row;
    bof_ = eof_ = false;
    d_->notify([&] {
        emit rowInserted(row);
        emit currentChanged(row);
        emit stateChanged();
    });
    try {
        // onNewRecord may fill defaults through the fields. If it throws, the record is removed,
        // browse is restored and the exception passes on.
        Impl::fire(onNewRecord, *this);
    } catch (...) {
        d_->removeRecordAt(row);
        d_->editBuffer.clear();
        state_ = State::Browse;
        cursor_ = d_->count() == 0 ? -1 : std::min(previous < 0 ? 0 : previous, d_->count() - 1);
        bof_ = eof_ = d_->count() == 0;
        d_->notify([&] {
            emit rowRemoved(row);
            emit currentChanged(cursor_);
            emit stateChanged();
        });
        throw;
    }
    d_->fieldModified.assign(fields_.size(), false); // defaults of a new record are not the user's changes
    Impl::fire(afterInsert, *this);
    Impl::fire(afterScroll, *this);
}

void Query::append()
{
    d_->checkActive();
    d_->checkEditable();
    d_->checkBrowseMode();
    // Append is an insert after the last record.
    const int savedCursor = cursor_;
    cursor_ = d_->count(); // insert() places the record at the cursor
    try {
        insert();
    } catch (...) {
        // If the exception came from afterInsert or afterScroll, the record is already in insert
        // and the cursor is left on it. Otherwise the old position is restored; an empty dataset
        // gives -1.
        if (state_ != State::Insert)
            cursor_ = std::min(savedCursor, d_->count() - 1);
        throw;
    }
}

void Query::post()
{
    // Outside edit and insert, post does nothing.
    if (!d_->editing())
        return;
    Impl::fire(beforePost, *this);
    Record& rec = d_->record(cursor_);
    const bool inserting = state_ == State::Insert;
    // An insert always proceeds, even when no field was set.
    if (!inserting && !anyOf(d_->fieldModified)) {
        // Nothing was changed: the record stays as it is, not marked for update.
        d_->editBuffer.clear();
        d_->fieldModified.clear();
        state_ = State::Browse;
        d_->notify([&] { emit stateChanged(); });
        Impl::fire(afterPost, *this);
        return;
    }
    if (!cachedUpdates_) {
        if (!updateObject_)
            throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
        // Written at once; on failure the record stays in edit so the user can correct it.
        const Values old = inserting ? Values(fields_.size()) : d_->baseValues(rec);
        d_->runUpdate(inserting ? updateObject_->insertSql : updateObject_->modifySql,
                      inserting ? "insert" : "modify", d_->editBuffer, old);
        Record& r = d_->record(cursor_);
        Extra& e = d_->extraOf(r);
        // The posted values become the server values, so the record now counts as unchanged.
        e.base = std::make_unique<Values>(std::move(d_->editBuffer));
        e.current.reset();
        r.kind = UpdateKind::Unmodified;
    } else {
        // The base values are kept, so applyUpdates can still bind OLD_ parameters to what was
        // read.
        d_->extraOf(rec).current = std::make_unique<Values>(std::move(d_->editBuffer));
        // A new record edited again stays Inserted, and a modified one stays Modified, so
        // applyUpdates still runs the right statement.
        if (inserting)
            rec.kind = UpdateKind::Inserted;
        else if (rec.kind == UpdateKind::Unmodified)
            rec.kind = UpdateKind::Modified;
    }
    d_->editBuffer.clear();
    d_->fieldModified.clear();
    state_ = State::Browse;
    d_->notify([&] {
        emit rowChanged(cursor_);
        emit stateChanged();
    });
    Impl::fire(afterPost, *this);
}

void Query::cancel()
{
    if (!d_->editing())
        return;
    Impl::fire(beforeCancel, *this);
    const bool inserting = state_ == State::Insert;
    const int row = cursor_;
    d_->editBuffer.clear();
    d_->fieldModified.clear();
    state_ = State::Browse;
    if (inserting) {
        // Cancelling an insert removes the unsaved record; the cursor stays on the same row
        // number, clamped to the last row.
        d_->removeRecordAt(row);
        cursor_ = d_->count() == 0 ? -1 : std::min(row, d_->count() - 1);
        bof_ = eof_ = d_->count() == 0;
        d_->notify([&] {
            emit rowRemoved(row);
            emit currentChanged(cursor_);
        });
    } else {
        // rowChanged makes views redraw the stored values in place of the discarded buffer.
        d_->notify([&] { emit rowChanged(row); });
    }
    d_->notify([&] { emit stateChanged(); });
    Impl::fire(afterCancel, *this);
}

void Query::deleteRecord()
{
    d_->checkActive();
    // In insert state, deleting means discarding the new record: cancel runs, and the delete
    // handlers do not fire.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (d_->count() == 0)
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d_->checkEditable();
    Impl::fire(beforeDelete, *this);
    Impl::fire(beforeScroll, *this);
    const int row = cursor_;
    Record& rec = d_->record(row);
    if (!cachedUpdates_) {
        if (!updateObject_)
            throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
        // The delete statement reads both plain and OLD_ parameters from the values as read from
        // the server.
        d_->runUpdate(updateObject_->deleteSql, "delete", d_->baseValues(rec), d_->baseValues(rec));
        d_->removeRecordAt(row);
    } else if (rec.kind == UpdateKind::Inserted) {
        d_->removeRecordAt(row); // never reached the server
    } else {
        // The record is hidden from the visible rows but kept, so that applyUpdates can run its
        // delete statement.
        rec.deleted = true;
        rec.kind = UpdateKind::Deleted;
        d_->rebuildVisible();
    }
    d_->editBuffer.clear();
    d_->fieldModified.clear();
    // Only an edit in progress changes state here; insert state was handled above.
    const bool wasEditing = state_ == State::Edit;
    state_ = State::Browse;
    // The cursor keeps its row number, which now shows the following record. Deleting row 4 of 5
    // leaves 4 rows, so the cursor goes to min(4, 3) = 3.
    cursor_ = d_->count() == 0 ? -1 : std::min(row, d_->count() - 1);
    bof_ = cursor_ <= 0;
    eof_ = d_->count() == 0;
    d_->notify([&] {
        emit rowRemoved(row);
        emit currentChanged(cursor_);
        if (wasEditing)
            emit stateChanged();
    });
    Impl::fire(afterDelete, *this);
    Impl::fire(afterScroll, *this);
}

// ---- cached updates -------------------------------------------------------------------------

void Query::setCachedUpdates(bool on)
{
    if (on == cachedUpdates_)
        return;
    // Turning cached updates on is always allowed; turning them off is refused while changes are
    // pending.
    if (!on && updatesPending())
        throw DbError(QStringLiteral("Apply or cancel the pending changes before leaving cached update mode"));
    cachedUpdates_ = on;
}

bool Query::updatesPending() const
{
    // Hidden deleted records are included, but an edit that has not been posted is not.
    for (const Record& r : d_->records)
        if (r.kind != UpdateKind::Unmodified)
            return true;
    return false;
}

Query::UpdateKind Query::updateStatus() const
{
    // A record still being inserted already reports Inserted before it is posted.
    if (state_ == State::Insert)
        return UpdateKind::Inserted;
    if (!active() || cursor_ < 0)
        return UpdateKind::Unmodified;
    return d_->kindAt(cursor_);
}

// Deleted records go first, so that a key freed by a deletion can be taken by another record;
// then modified and inserted records in record order. All of it or nothing: the statements
// run under a savepoint (or a transaction of their own), and the cache is not touched, so
// after a failure the user's changes are still there to correct and apply again.
void Query::applyUpdates()
{
    if (!cachedUpdates_)
        throw DbError(QStringLiteral("Not in cached update mode"));
    if (!active())
        return;
    // An open edit is posted into the cache first, so it is applied too.
    if (d_->editing())
        post();
    // Pointers into records stay valid because nothing below adds or removes records.
    std::vector<const Record*> work;
    for (const Record& r : d_->records)
        if (r.kind == UpdateKind::Deleted)
            work.push_back(&r);
    for (const Record& r : d_->records)
        if (r.kind == UpdateKind::Modified || r.kind == UpdateKind::Inserted)
            work.push_back(&r);
    if (work.empty())
        return;
    if (!updateObject_)
        throw DbError(QStringLiteral("The dataset has no update object to apply its changes"));
    const auto statementFor = [this](UpdateKind kind) -> const QStringList& {
        return kind == UpdateKind::Deleted ? updateObject_->deleteSql
            : kind == UpdateKind::Modified ? updateObject_->modifySql
                                           : updateObject_->insertSql;
    };
    // An in-memory table (comment-only statements) never reaches the server.
    bool touchesServer = false;
    // When every statement involved is comment-only, no transaction is opened.
    for (const Record* r : work)
        touchesServer = touchesServer || !commentOnly(statementFor(r->kind).join(QLatin1Char('\n')));
    std::optional<TransactionScope> group;
    if (touchesServer)
        group.emplace(connection());
    for (const Record* r : work) {
        const QStringList& sql = statementFor(r->kind);
        switch (r->kind) {
        case UpdateKind::Deleted: {
            const Values old = d_->baseValues(*r);
            d_->runUpdate(sql, "delete", old, old);
            break;
        }
        case UpdateKind::Modified:
            // Modified records bind new values from the cached current values and OLD_ parameters
            // from the server values.
            d_->runUpdate(sql, "modify", d_->currentValues(*r), d_->baseValues(*r));
            break;
        default:
            // Inserted records bind nulls to their OLD_ parameters.
            d_->runUpdate(sql, "insert", d_->currentValues(*r), Values(fields_.size()));
            break;
        }
    }
    // Reached only when every statement succeeded; an exception leaves the scope uncommitted. The
    // cache is unchanged either way, so commitUpdates must follow a successful apply.
    if (group)
        group->commit();
}

void Query::commitUpdates()
{
    // Nothing is done when the dataset is inactive or when pristine is set.
    if (!active() || d_->pristine)
        return;
    auto& recs = d_->records;
    for (Record& r : recs) {
        if (r.kind == UpdateKind::Modified || r.kind == UpdateKind::Inserted) {
            // The applied values become the values as read. A record without its own current
            // values only has its kind reset.
            if (r.extra >= 0 && d_->extras[size_t(r.extra)].current) {
                Extra& e = d_->extras[size_t(r.extra)];
                e.base = std::move(e.current);
            }
            r.kind = UpdateKind::Unmodified;
        }
    }
    // Deleted records leave the cache for good; their kind was never reset.
    recs.erase(std::remove_if(recs.begin(), recs.end(), [](const Record& r) { return r.deleted; }), recs.end());
    d_->rebuildVisible();
}

void Query::cancelUpdates()
{
    if (!active())
        return;
    // cancel runs first, so a record being inserted is dropped before the cache is restored.
    cancel();
    if (d_->pristine)
        return;
    // The current record's bookmark is kept so the cursor can return to it after the rebuild.
    const Bookmark keep = bookmark();
    const int oldRow = cursor_;
    auto& recs = d_->records;
    recs.erase(std::remove_if(recs.begin(), recs.end(),
                              [](const Record& r) { return r.kind == UpdateKind::Inserted; }),
               recs.end());
    for (Record& r : recs) {
        r.deleted = false;
        r.kind = UpdateKind::Unmodified;
        // Dropping the current values returns each record to the values as read from the server.
        if (r.extra >= 0)
            d_->extras[size_t(r.extra)].current.reset();
    }
    d_->rebuildVisible();
    // A zero bookmark counts as none. If the current record was an inserted one that is now gone,
    // the cursor keeps its row number, clamped to the last row.
    int row = keep ? d_->rowOf(keep) : -1;
    if (row < 0)
        row = std::min(oldRow, d_->count() - 1);
    cursor_ = d_->count() > 0 ? std::max(row, 0) : -1;
    bof_ = cursor_ <= 0;
    eof_ = d_->count() == 0;
    d_->notify([&] { emit dataReset(); });
}

void Query::revertRecord()
{
    d_->checkActive();
    // Any edit in progress is discarded; if it was an insert, the record is already gone.
    cancel();
    if (cursor_ < 0 || d_->pristine)
        return;
    Record& rec = d_->record(cursor_);
    // An inserted record that was posted into the cache is removed outright.
    if (rec.kind == UpdateKind::Inserted) {
        const int row = cursor_;
        d_->removeRecordAt(row);
        cursor_ = d_->count() == 0 ? -1 : std::min(row, d_->count() - 1);
        bof_ = cursor_ <= 0;
        eof_ = d_->count() == 0;
        d_->notify([&] {
            emit rowRemoved(row);
            emit currentChanged(cursor_);
        });
    } else if (rec.kind == UpdateKind::Modified) {
        // A modified record goes back to its server values. Records of other kinds are left as
        // they are.
        d_->extras[size_t(rec.extra)].current.reset();
        rec.kind = UpdateKind::Unmodified;
        d_->notify([&] { emit rowChanged(cursor_); });
    }
}

} // namespace norva::db
