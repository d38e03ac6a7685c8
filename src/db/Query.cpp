/*
 * Query runs a statement through libpq, loads the rows into a column store and keeps a cursor over
 * them for navigation and search, telling views of changes. After a load the rows are pristine: a
 * row number is a store row, and its bookmark is storedBase plus that number. materialize turns
 * the rows into records with a visible list, so that edits and deletions can be tracked. A
 * record's value then comes from its current values, else its base values, else the store. While
 * editing, the cursor row reads from the edit buffer. Each move first posts or cancels a pending
 * edit.
 */
#include "db/Query.h"

#include "db/DisplayFormat.h"
#include "db/QueryImpl.h"
#include "db/ScopeExit.h"
#include "db/SqlText.h"
#include "db/Values.h"

#include <libpq-fe.h>

#include <cstring>

namespace norva::db {

// ---- record values --------------------------------------------------------------------------

Extra& Query::Impl::extraOf(Record& r)
{
    // The extra slot is made the first time it is needed, and the record keeps its index from then
    // on; the id is taken from the record at that moment.
    if (r.extra < 0) {
        Extra e;
        e.id = idOf(r);
        extras.push_back(std::move(e));
        r.extra = int(extras.size()) - 1;
    }
    return extras[size_t(r.extra)];
}

QVariant Query::Impl::baseValue(const Record& r, int col) const
{
    // Base values held on the client win over the store; a record with neither and no stored row
    // (stored < 0) reads as null.
    if (const Values* b = base(r))
        return (*b)[size_t(col)];
    if (r.stored >= 0)
        return store.value(r.stored, col);
    return {};
}

QVariant Query::Impl::currentValue(const Record& r, int col) const
{
    const Values* c = current(r);
    return c ? (*c)[size_t(col)] : baseValue(r, col);
}

QVariant Query::Impl::valueAt(int row, int col) const
{
    // While editing, the cursor row reads the edit buffer, so every reader, grids included, sees
    // unposted changes.
    if (row == q->cursor_ && editing())
        return editBuffer[size_t(col)];
    if (pristine)
        return store.value(row, col);
    return currentValue(records[size_t(visible[size_t(row)])], col);
}

Values Query::Impl::currentValuesAt(int row) const
{
    if (!pristine)
        return currentValues(records[size_t(visible[size_t(row)])]);
    Values v(q->fields_.size());
    for (size_t c = 0; c < v.size(); ++c)
        v[c] = store.value(row, int(c));
    return v;
}

void Query::Impl::materialize()
{
    // Only the first call after a load does anything. It builds one record per stored row, each
    // visible in store order: 3 rows give records with stored 0, 1, 2 and visible 0, 1, 2.
    if (!pristine)
        return;
    const int rows = store.rowCount();
    records.assign(size_t(rows), Record());
    visible.resize(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        records[size_t(i)].stored = i;
        visible[size_t(i)] = i;
    }
    pristine = false;
}

Values Query::Impl::baseValues(const Record& r) const
{
    Values v(q->fields_.size());
    for (size_t c = 0; c < v.size(); ++c)
        v[c] = baseValue(r, int(c));
    return v;
}

Values Query::Impl::currentValues(const Record& r) const
{
    if (const Values* c = current(r))
        return *c;
    return baseValues(r);
}

void Query::Impl::rebuildVisible()
{
    // Records marked deleted are left out, so the row numbers after them shift down.
    visible.clear();
    visible.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].deleted)
            visible.push_back(int(i));
}

int Query::Impl::rowOf(Query::Bookmark id) const
{
    // A pristine load numbers rows from storedBase: with storedBase 101 and 5 rows, bookmark 103
    // is row 2, while 106 or an id from an earlier load gives -1. After materialize the search is
    // linear over the visible rows.
    if (pristine)
        return id >= storedBase && id < storedBase + store.rowCount() ? int(id - storedBase) : -1;
    for (int row = 0; row < count(); ++row)
        if (idAt(row) == id)
            return row;
    return -1;
}

void Query::Impl::clearData()
{
    store.clear();
    records.clear();
    extras.clear();
    visible.clear();
    pristine = false;
    editBuffer.clear();
    fieldModified.clear();
}

// Reads a result into the column store and (re)builds the fields, reusing the Field objects of
// the last open by name so that their display settings and handlers survive a reopen.
void Query::Impl::load(ResultPtr result, Connection& c, std::vector<ResultPtr> joined)
{
    const PGresult* r = result.get();
    // Everything that can fail comes first, so that a failure leaves the dataset as it was.
    const int mainCols = PQnfields(r);
    std::vector<QString> names;
    std::vector<DataType> types;
    std::vector<detail::Kind> kinds;
    std::vector<int> sizes;
    auto describe = [&](const PGresult* res, int i) {
        const unsigned int oid = PQftype(res, i);
        names.push_back(QString::fromUtf8(PQfname(res, i)));
        types.push_back(c.dataTypeOf(oid));
        kinds.push_back(detail::kindOf(types.back(), oid == 1184));
        const int mod = PQfmod(res, i);
        // For example, varchar(30) reports a modifier of 34 and gets size 30; a modifier of -1,
        // for text without a length, gives 0.
        sizes.push_back((types.back() == DataType::Text && mod > 4) ? mod - 4 : 0); // varchar(n) / char(n)
    };
    for (int i = 0; i < mainCols; ++i)
        describe(r, i);
    // Columns of the joined results that no earlier result named.
    std::vector<std::vector<std::pair<int, detail::Kind>>> extra(joined.size());
    // A joined column whose name matches any column already described, ignoring case, is skipped,
    // so the earlier result wins; kept columns get field indexes after the main ones, in result
    // order.
    for (size_t j = 0; j < joined.size(); ++j) {
        const PGresult* e = joined[j].get();
        for (int i = 0; i < PQnfields(e); ++i) {
            const QString name = QString::fromUtf8(PQfname(e, i));
            bool known = false;
            for (const QString& n : names)
                known = known || n.compare(name, Qt::CaseInsensitive) == 0;
            if (known)
                continue;
            describe(e, i);
            extra[j].emplace_back(i, kinds.back());
        }
    }
    const int cols = int(names.size());
    detail::ColumnStore fresh;
    // Only the main result's kinds go to load; each joined result adds just its new columns, each
    // with its position in that result.
    fresh.load(std::move(result), std::vector<detail::Kind>(kinds.begin(), kinds.begin() + mainCols));
    for (size_t j = 0; j < joined.size(); ++j)
        fresh.appendColumns(std::move(joined[j]), extra[j]);

    // The last open's fields and the ones retired earlier form one pool. Each column takes the
    // first pooled Field of the same name, ignoring case, and so keeps its display format and
    // handlers; its name, type, index and size are then set anew.
    std::vector<std::unique_ptr<Field>> pool = std::move(retired);
    for (auto& f : q->fields_)
        pool.push_back(std::move(f));
    q->fields_.clear();
    retired.clear();
    std::vector<std::unique_ptr<Field>> fields;
    fields.reserve(size_t(cols));
    for (int i = 0; i < cols; ++i) {
        const QString& name = names[size_t(i)];
        std::unique_ptr<Field> f;
        for (auto& candidate : pool)
            if (candidate && candidate->name_.compare(name, Qt::CaseInsensitive) == 0) {
                f = std::move(candidate);
                break;
            }
        if (!f) {
            f.reset(new Field);
            f->query_ = q;
        }
        f->name_ = name;
        f->type_ = types[size_t(i)];
        f->index_ = i;
        f->size_ = sizes[size_t(i)];
        fields.push_back(std::move(f));
    }
    // Nothing below throws, so the store and the fields change together; the name index is marked
    // stale for findField.
    store = std::move(fresh);
    q->fields_ = std::move(fields);
    byNameBuilt = false;
    // Pooled fields left unused stay alive in retired, so a Field pointer a screen still holds
    // points to a live object, whose value() then reads as null.
    for (auto& f : pool)
        if (f)
            retired.push_back(std::move(f));

    const int rows = store.rowCount();
    records.clear();
    extras.clear();
    visible.clear();
    pristine = true;
    // Bookmarks of each load start where the last one ended: a load of 100 rows at storedBase N
    // moves nextId to N+100, so no bookmark of one load names a row of another.
    storedBase = nextId;
    nextId += rows;
    editBuffer.clear();
    fieldModified.clear();
}

// ---- checks and moves -----------------------------------------------------------------------

void Query::Impl::checkActive() const
{
    if (q->state_ == State::Inactive)
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::Impl::checkEditable() const
{
    // Changes need cached updates or an update object; without either the dataset is read-only.
    if (!q->cachedUpdates_ && !q->updateObject_)
        throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
}

void Query::Impl::checkBrowseMode()
{
    if (!editing())
        return;
    // An edit with any modified field is posted, and one with none is cancelled. Callers settle
    // the edit before they move, so an exception from post stops the move before it starts.
    bool modified = false;
    for (bool m : fieldModified)
        modified = modified || m;
    if (modified)
        q->post();
    else
        q->cancel();
}

void Query::Impl::scrollTo(int row)
{
    // A throwing beforeScroll leaves the cursor and the bof/eof flags as they were; afterScroll
    // runs only after views are told.
    fire(q->beforeScroll, *q);
    q->cursor_ = row;
    q->bof_ = false;
    q->eof_ = false;
    notify([&] { emit q->currentChanged(row); });
    fire(q->afterScroll, *q);
}

void Query::Impl::removeRecordAt(int row)
{
    // The row maps to a record index through visible; after the erase every later index shifts by
    // one, so visible is rebuilt.
    records.erase(records.begin() + visible[size_t(row)]);
    rebuildVisible();
}

// ---- life -----------------------------------------------------------------------------------

Query::Query(QObject* parent)
    : QObject(parent)
    , d_(std::make_unique<Impl>(this))
{
}

Query::~Query()
{
    // No handlers run here: the screen that set them may already be half destroyed.
    if (d_->attachedTo)
        d_->attachedTo->detach(this);
}

void Query::setDatabaseName(const QString& alias)
{
    databaseName_ = alias;
}

void Query::setConnection(Connection* c)
{
    // The old connection's destroyed hook is dropped first, so destroying a previous connection
    // cannot clear the new one.
    if (d_->connectionGone)
        disconnect(d_->connectionGone);
    connection_ = c;
    if (c)
        d_->connectionGone = connect(c, &QObject::destroyed, this, [this] { connection_ = nullptr; });
}

Connection& Query::connection() const
{
    if (connection_)
        return *connection_;
    if (Connection* c = Connection::byName(databaseName_))
        return *c;
    if (databaseName_.isEmpty())
        throw DbError(QStringLiteral("The dataset has no database"));
    throw DbError(QStringLiteral("Database '%1' not found").arg(databaseName_));
}

void Query::setSql(const QStringList& lines)
{
    // Changing the text closes the dataset and rebuilds the parameters from the names in the new
    // text; values of names that stay are kept.
    close();
    sql_ = lines;
    params_.resetNames(sqltext::parameterNames(sqlText()));
}

void Query::setSqlText(const QString& text)
{
    setSql(text.split(QLatin1Char('\n')));
}

void Query::addSql(const QString& line)
{
    QStringList lines = sql_;
    lines << line;
    setSql(lines);
}

void Query::clearSql()
{
    setSql({});
}

Param& Query::paramByName(const QString& name)
{
    return params_.byName(name);
}

void Query::setJoinedSql(const std::vector<QStringList>& statements)
{
    close();
    // Each joined statement runs with the same parameters after the main one, on every open and
    // refresh.
    joinedSql_ = statements;
}

std::vector<ResultPtr> Query::Impl::runJoined(Connection& c, const PGresult* main)
{
    std::vector<ResultPtr> out;
    for (const QStringList& lines : q->joinedSql_) {
        const QString text = lines.join(QLatin1Char('\n'));
        ResultPtr e = c.execute(text, q->params_);
        if (PQresultStatus(e.get()) != PGRES_TUPLES_OK)
            throw DbError(QStringLiteral("The statement returns no records"), {}, {}, text);
        // Same rows in the same order: the key of every row agrees (data changed in between
        // would misalign them).
        const int rows = PQntuples(main);
        // Every joined result needs the main result's row count and, row by row, the same
        // first-column value, nulls included: main keys 1, 2, 3 against 1, 3, 2 throw.
        bool same = PQntuples(e.get()) == rows && PQnfields(e.get()) > 0;
        for (int i = 0; same && i < rows; ++i)
            same = PQgetisnull(main, i, 0) == PQgetisnull(e.get(), i, 0) &&
                   std::strcmp(PQgetvalue(main, i, 0), PQgetvalue(e.get(), i, 0)) == 0;
        if (!same)
            throw DbError(QStringLiteral("The data changed while it was being read; please try again"), {}, {}, text);
        out.push_back(std::move(e));
    }
    return out;
}

void Query::open()
{
    // Opening an open dataset does nothing and fires no handlers.
    if (active())
        return;
    Impl::fire(beforeOpen, *this);
    Connection& c = connection();
    ResultPtr r = c.execute(sqlText(), params_);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("The statement returns no records"), {}, {}, sqlText());
    std::vector<ResultPtr> joined = d_->runJoined(c, r.get());
    d_->load(std::move(r), c, std::move(joined));
    // The connection is told of the dataset only after a load has succeeded; a failure before this
    // point leaves the dataset inactive.
    c.attach(this);
    d_->attachedTo = &c;
    state_ = State::Browse;
    cursor_ = d_->count() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = d_->count() == 0;
    rowsAffected_ = 0;
    d_->notify([&] {
        emit dataReset();
        emit stateChanged();
    });
    {
        // While afterOpen runs, format changes only set formatsChanged_, and one currentChanged
        // follows afterwards instead of one per field; ScopeExit clears opening_ even when a
        // handler throws.
        opening_ = true;
        formatsChanged_ = false;
        ScopeExit fim([this] { opening_ = false; });
        Impl::fire(afterOpen, *this);
    }
    if (formatsChanged_ && active())
        d_->notify([&] { emit currentChanged(cursor_); });
    // afterScroll runs for the first record only when there is one; open fires no beforeScroll.
    if (!isEmpty())
        Impl::fire(afterScroll, *this);
}

void Query::displayFormatChanged()
{
    // Grids read the format when they paint; controls showing the current record were filled
    // already and are told once.
    if (opening_)
        formatsChanged_ = true;
    else if (active())
        d_->notify([&] { emit currentChanged(cursor_); });
}

void Query::close()
{
    if (!active())
        return;
    Impl::fire(beforeClose, *this);
    // Fields are retired rather than destroyed, so pointers held elsewhere stay valid across
    // close, and the next open can reuse them by name.
    d_->clearData();
    for (auto& f : fields_)
        d_->retired.push_back(std::move(f));
    fields_.clear();
    d_->byNameBuilt = false;
    state_ = State::Inactive;
    cursor_ = -1;
    bof_ = eof_ = true;
    if (d_->attachedTo)
        d_->attachedTo->detach(this);
    d_->attachedTo = nullptr;
    d_->notify([&] {
        emit dataReset();
        emit stateChanged();
    });
    Impl::fire(afterClose, *this);
}

void Query::execSql()
{
    ResultPtr r = connection().execute(sqlText(), params_);
    // The count comes from the command tag; a statement whose tag carries none gives an empty
    // string, which reads as 0.
    rowsAffected_ = QByteArray(PQcmdTuples(r.get())).toInt();
}

void Query::refresh()
{
    d_->checkActive();
    // A pending edit is posted or cancelled first, and cached changes block the refresh so that
    // they are not lost.
    d_->checkBrowseMode();
    if (updatesPending())
        throw DbError(QStringLiteral("Apply or cancel the pending changes before refreshing the data"));
    const int oldRow = cursor_;
    // The current row's values are kept so that the same record can be found again after the
    // reload.
    const Values keep = oldRow >= 0 ? d_->currentValuesAt(oldRow) : Values();

    Connection& c = connection();
    ResultPtr r = c.execute(sqlText(), params_);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("The statement returns no records"), {}, {}, sqlText());
    std::vector<ResultPtr> joined = d_->runJoined(c, r.get());
    d_->load(std::move(r), c, std::move(joined));

    int row = -1;
    // The first row whose fields all equal the kept values becomes current, provided the field
    // count is unchanged. Failing that, the old row number is clamped to the new count: old row 7
    // with 5 rows gives row 4, and an empty result gives -1.
    if (!keep.empty() && keep.size() == fields_.size()) {
        for (int i = 0; i < d_->count() && row < 0; ++i) {
            bool same = true;
            for (size_t col = 0; col < keep.size() && same; ++col)
                same = d_->valueAt(i, int(col)) == keep[col];
            if (same)
                row = i;
        }
    }
    if (row < 0)
        row = std::min(oldRow, d_->count() - 1);
    cursor_ = d_->count() > 0 ? std::max(row, 0) : -1;
    // No scroll handlers run here; views get a single dataReset.
    bof_ = cursor_ <= 0;
    eof_ = d_->count() == 0;
    d_->notify([&] { emit dataReset(); });
}

// ---- fields ---------------------------------------------------------------------------------

Field& Query::field(int i)
{
    if (i < 0 || i >= fieldCount())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(i));
    return *fields_[size_t(i)];
}

Field& Query::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Field '%1' not found").arg(name));
}

Field* Query::findField(const QString& name)
{
    // Surrounding spaces are ignored, so ' Name ' finds 'name'.
    const QString n = name.trimmed();
    // With more than 32 fields, a hash of case-folded names is built lazily and reused until load
    // or close marks it stale. For duplicate names it keeps the first field, as the linear search
    // does.
    if (fields_.size() > 32) {
        if (!d_->byNameBuilt) {
            d_->byName.clear();
            d_->byName.reserve(qsizetype(fields_.size()));
            for (size_t i = 0; i < fields_.size(); ++i) {
                const QString key = fields_[i]->name_.toCaseFolded();
                if (!d_->byName.contains(key))
                    d_->byName.insert(key, int(i));
            }
            d_->byNameBuilt = true;
        }
        const int i = d_->byName.value(n.toCaseFolded(), -1);
        return i < 0 ? nullptr : fields_[size_t(i)].get();
    }
    for (auto& f : fields_)
        if (f->name_.compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names << f->name_;
    return names;
}

// ---- navigation -----------------------------------------------------------------------------

int Query::recordCount() const
{
    return d_->count();
}

void Query::setRecNo(int row)
{
    d_->checkActive();
    // Asking for the current row is a no-op: nothing is posted and no handlers fire. Otherwise the
    // pending edit is settled before the range check.
    if (row == cursor_)
        return;
    d_->checkBrowseMode();
    if (row < 0 || row >= d_->count())
        throw DbError(QStringLiteral("Record number %1 out of range").arg(row));
    d_->scrollTo(row);
}

void Query::first()
{
    d_->checkActive();
    d_->checkBrowseMode();
    Impl::fire(beforeScroll, *this);
    // Unlike moveBy, first and last always fire both scroll handlers and notify, even when the
    // cursor stays where it is.
    cursor_ = d_->count() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = d_->count() == 0;
    d_->notify([&] { emit currentChanged(cursor_); });
    Impl::fire(afterScroll, *this);
}

void Query::last()
{
    d_->checkActive();
    d_->checkBrowseMode();
    Impl::fire(beforeScroll, *this);
    // On an empty dataset the cursor becomes -1 and both bof and eof are set.
    cursor_ = d_->count() - 1;
    eof_ = true;
    bof_ = d_->count() == 0;
    d_->notify([&] { emit currentChanged(cursor_); });
    Impl::fire(afterScroll, *this);
}

void Query::next()
{
    moveBy(1);
}

void Query::prior()
{
    moveBy(-1);
}

int Query::moveBy(int distance)
{
    d_->checkActive();
    d_->checkBrowseMode();
    const int count = d_->count();
    if (count == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // The target is clamped to the rows, and a request past an end sets eof or bof. With 5 rows,
    // cursor 3 and distance 4, the target is 4, moved is 1, and since 4 > 1 eof is set; the return
    // is the distance actually moved.
    const int target = std::clamp(cursor_ + distance, 0, count - 1);
    const int moved = target - cursor_;
    if (moved != 0)
        d_->scrollTo(target);
    if (distance > moved && distance > 0)
        eof_ = true;
    if (distance < moved && distance < 0)
        bof_ = true;
    return moved;
}

Query::Bookmark Query::bookmark() const
{
    // 0 stands for no bookmark, and bookmarkValid rejects it.
    if (!active() || cursor_ < 0)
        return 0;
    return d_->idAt(cursor_);
}

bool Query::bookmarkValid(Bookmark b) const
{
    return active() && b != 0 && d_->rowOf(b) >= 0;
}

void Query::gotoBookmark(Bookmark b)
{
    d_->checkActive();
    d_->checkBrowseMode();
    const int row = d_->rowOf(b);
    if (row < 0)
        throw DbError(QStringLiteral("Record not found"));
    if (row != cursor_)
        d_->scrollTo(row);
}

namespace {

// Whether a cell holds the searched value, compared in the field's own type.
bool matches(const QVariant& cell, const QVariant& key, DataType type, int options)
{
    // An empty string key counts as null: a null key matches only a null cell, and a null cell
    // matches only a null key.
    const bool keyNull = !key.isValid() || key.isNull()
        || (key.metaType().id() == QMetaType::QString && key.toString().isEmpty());
    const bool cellNull = !cell.isValid() || cell.isNull();
    if (keyNull || cellNull)
        return keyNull && cellNull;
    switch (type) {
    case DataType::Text:
    case DataType::Memo:
    case DataType::Unknown: {
        const QString c = cell.toString(), k = key.toString();
        const Qt::CaseSensitivity cs = (options & Query::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // PartialKey matches a prefix, so 'Sm' matches 'Smith'; CaseInsensitive ignores case for
        // both kinds of match.
        return (options & Query::PartialKey) ? c.startsWith(k, cs) : c.compare(k, cs) == 0;
    }
    default:
        break;
    }
    QVariant k;
    try {
        // For other types the key is converted to the field's type before the comparison below.
        k = detail::convertTo(key, type, "the searched value");
    } catch (const DbError&) {
        return false; // a value that cannot be of the field's type matches no record
    }
    switch (type) {
    case DataType::Integer: return cell.toLongLong() == k.toLongLong();
    case DataType::Number: return cell.toDouble() == k.toDouble();
    case DataType::Boolean: return cell.toBool() == k.toBool();
    case DataType::Date: return cell.toDate() == k.toDate();
    case DataType::DateTime: return cell.toDateTime() == k.toDateTime();
    case DataType::Binary: return cell.toByteArray() == k.toByteArray();
    default: return cell == k;
    }
}

} // namespace

// Finds the first visible row whose fields (separated by ';') hold the given values.
static int findRow(Query& q, const QString& fieldList, const QVariantList& values, int options)
{
    std::vector<Field*> fields;
    // Names are split on ';' with empty parts skipped, so 'a;;b' names two fields; an unknown name
    // throws from fieldByName.
    for (const QString& name : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&q.fieldByName(name));
    if (fields.empty() || size_t(values.size()) != fields.size())
        throw DbError(QStringLiteral("Locate needs one value for each of the fields '%1'").arg(fieldList));
    // Visible rows are scanned in order, so the first match wins.
    for (int row = 0; row < q.recordCount(); ++row) {
        bool all = true;
        for (size_t i = 0; i < fields.size() && all; ++i)
            all = matches(q.valueAt(row, fields[i]->index()), values[qsizetype(i)], fields[i]->dataType(), options);
        if (all)
            return row;
    }
    return -1;
}

bool Query::locate(const QString& fields, const QVariantList& values, int options)
{
    d_->checkActive();
    d_->checkBrowseMode();
    const int row = findRow(*this, fields, values, options);
    if (row < 0)
        return false;
    if (row != cursor_)
        d_->scrollTo(row);
    return true;
}

QVariant Query::lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultField)
{
    d_->checkActive();
    // lookup searches exactly, with no options, and never moves the cursor or settles an edit.
    // Result names are resolved before the row is checked, so an unknown result field throws even
    // when no row matches.
    const int row = findRow(*this, keyFields, keyValues, 0);
    const QStringList results = resultField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<int> cols;
    for (const QString& name : results)
        cols.push_back(fieldByName(name).index());
    if (row < 0)
        return {};
    // One result field gives its value; several give a QVariantList in the order they were named.
    if (cols.size() == 1)
        return valueAt(row, cols.front());
    QVariantList list;
    for (int c : cols)
        list << valueAt(row, c);
    return list;
}

QVariant Query::valueAt(int row, int fieldIndex) const
{
    // A closed dataset or out-of-range arguments give a null QVariant instead of throwing.
    if (!active() || row < 0 || row >= d_->count() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return d_->valueAt(row, fieldIndex);
}

QString Query::displayTextAt(int row, int fieldIndex) const
{
    if (!active() || row < 0 || row >= d_->count() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Field& f = *fields_[size_t(fieldIndex)];
    return detail::displayText(d_->valueAt(row, fieldIndex), f.type_, f.displayFormat_);
}

// ---- views ----------------------------------------------------------------------------------

void Query::disableControls()
{
    ++disableCount_;
}

void Query::enableControls()
{
    // Calls nest: each disableControls needs a matching enableControls, and only the last one
    // emits dataReset; extra enables are ignored.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0)
        emit dataReset();
}

} // namespace norva::db
