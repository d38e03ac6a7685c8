/*
 * Adapts a Query to Qt's table model: every cell is read from the dataset when asked, columns map
 * to field indexes directly or through a subset list, and dataset signals become begin/end insert,
 * remove or reset announcements. rows_, columns_ and current_ hold the layout last announced,
 * which can lag the dataset, so reads check both; shiftFrom_ and shiftBy_ correct reads made while
 * an insert or removal is being announced, and announcing_ makes setCurrentRow ignore moves views
 * make while reacting. Edits and moves from views go back to the dataset, and whatever they throw
 * goes to the error handler or on to the caller.
 */
#include "db/QueryModel.h"

namespace norva::db {
namespace {

// A null of the field's own type, so that an editor fitting the type opens on a null cell.
QVariant typedNull(DataType t)
{
    // DataType::Unknown falls through to an invalid QVariant, the same as a plain SQL null.
    switch (t) {
    case DataType::Text:
    case DataType::Memo: return QVariant(QMetaType::fromType<QString>());
    case DataType::Integer: return QVariant(QMetaType::fromType<qlonglong>());
    case DataType::Number: return QVariant(QMetaType::fromType<double>());
    case DataType::Boolean: return QVariant(QMetaType::fromType<bool>());
    case DataType::Date: return QVariant(QMetaType::fromType<QDate>());
    case DataType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
    case DataType::Binary: return QVariant(QMetaType::fromType<QByteArray>());
    case DataType::Unknown: break;
    }
    return {};
}

// Numeric fields are aligned right in the TextAlignmentRole of data.
bool isNumeric(DataType t)
{
    return t == DataType::Integer || t == DataType::Number;
}

} // namespace

QueryModel::QueryModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QueryModel::QueryModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent)
{
    setQuery(query);
}

QueryModel::~QueryModel() = default;

void QueryModel::setQuery(Query* query)
{
    // Setting the same dataset again neither reconnects nor resets; a null dataset still resyncs,
    // to an empty model.
    if (query == query_)
        return;
    // Old connections go first so the previous dataset's signals no longer reach this model.
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    query_ = query;
    if (query) {
        connections_ = {
            connect(query, &Query::dataReset, this, &QueryModel::onDataReset),
            connect(query, &Query::rowChanged, this, &QueryModel::onRowChanged),
            connect(query, &Query::rowInserted, this, &QueryModel::onRowInserted),
            connect(query, &Query::rowRemoved, this, &QueryModel::onRowRemoved),
            connect(query, &Query::currentChanged, this, &QueryModel::onCurrentChanged),
            connect(query, &Query::stateChanged, this, &QueryModel::onStateChanged),
            connect(query, &QObject::destroyed, this, &QueryModel::onQueryDestroyed),
        };
    }
    resync();
    emit currentRowChanged(current_);
}

void QueryModel::setReadOnly(bool on)
{
    if (readOnly_ == on)
        return;
    readOnly_ = on;
    // Flags depend on readOnly_, so every cell is announced changed with no role list; an empty
    // grid is skipped because index(-1, ...) would be invalid.
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {});
}

int QueryModel::columnOf(const QString& fieldName) const
{
    if (!query_)
        return -1;
    const Field* f = query_->findField(fieldName);
    if (!f)
        return -1;
    // With a subset, indexOf yields -1 when the field is not in the list.
    if (!subset_.isEmpty())
        return int(subsetFields_.indexOf(f->index()));
    // columns_ is checked because the announced column count can lag the dataset's fields.
    return f->index() < columns_ ? f->index() : -1;
}

int QueryModel::fieldOf(int column) const
{
    if (column < 0 || column >= columns_)
        return -1;
    // value() returns -1 for a column past the subset list.
    return subset_.isEmpty() ? column : subsetFields_.value(column, -1);
}

void QueryModel::setFieldSubset(const QStringList& fieldNames)
{
    if (fieldNames == subset_)
        return;
    subset_ = fieldNames;
    resync();
    emit currentRowChanged(current_);
}

int QueryModel::currentRow() const
{
    return query_ && query_->active() ? query_->recNo() : -1;
}

// ---- reading ------------------------------------------------------------------------------

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

bool QueryModel::frozen() const
{
    // With no dataset, or with its controls disabled, the model stays on its last announced layout
    // and emits nothing.
    return !query_ || query_->controlsDisabled();
}

int QueryModel::datasetRow(int row) const
{
    // Example: a record inserted at row 3 (shiftFrom_ 3, shiftBy_ 1) is already in the dataset
    // while views still count the old rows, so view row 5 reads dataset row 6; for a removal at
    // row 3, view row 5 reads dataset row 4.
    if (shiftFrom_ < 0 || row < shiftFrom_)
        return row;
    if (shiftBy_ < 0 && row == shiftFrom_)
        return -1; // the record being announced as removed is already gone
    return row + shiftBy_;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    // First checked against the announced layout, then, after translation, against what the
    // dataset holds now.
    if (!index.isValid() || !query_ || index.row() >= rows_ || index.column() >= columns_)
        return {};
    // While controls are disabled the dataset may hold fewer rows or fields than announced.
    const int row = datasetRow(index.row());
    const int col = fieldOf(index.column());
    if (!query_->active() || row < 0 || row >= query_->recordCount() || col < 0 || col >= query_->fieldCount())
        return {};
    Field& f = query_->field(col);

    switch (role) {
    case Qt::DisplayRole:
        return query_->displayTextAt(row, col);
    case Qt::EditRole: {
        QVariant v = query_->valueAt(row, col);
        // A typed null lets the delegate open an editor fitting the field's type.
        return v.isNull() ? typedNull(f.dataType()) : v;
    }
    case Qt::TextAlignmentRole:
        return int(isNumeric(f.dataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
    case RawValueRole:
        return query_->valueAt(row, col);
    case IsNullRole:
        return query_->valueAt(row, col).isNull();
    case RowStateRole: {
        // Only the dataset's current record has an editing state; any other row is OtherRow.
        if (row != query_->recNo())
            return int(OtherRow);
        switch (query_->state()) {
        case Query::State::Edit: return int(EditingRow);
        case Query::State::Insert: return int(InsertingRow);
        default: return int(CurrentRow);
        }
    }
    case FieldNameRole:
        return f.fieldName();
    case FieldVisibleRole:
        return f.visible();
    case DataTypeRole:
        return int(f.dataType());
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = fieldOf(section);
    if (!query_ || field < 0 || field >= query_->fieldCount())
        return {};
    const Field& f = query_->field(field);
    switch (role) {
    case Qt::DisplayRole: return f.displayLabel();
    case FieldNameRole: return f.fieldName();
    case FieldVisibleRole: return f.visible();
    case DataTypeRole: return int(f.dataType());
    default: return {};
    }
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Editable only when the model is not read-only, the dataset is active, and the field is
    // writable and not binary.
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int field = fieldOf(index.column());
    if (!readOnly_ && query_ && query_->active() && field >= 0 && field < query_->fieldCount()) {
        const Field& f = query_->field(field);
        if (!f.readOnly() && f.dataType() != DataType::Binary)
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

QHash<int, QByteArray> QueryModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(RawValueRole, "rawValue");
    names.insert(IsNullRole, "isNull");
    names.insert(RowStateRole, "rowState");
    names.insert(FieldNameRole, "fieldName");
    names.insert(FieldVisibleRole, "fieldVisible");
    names.insert(DataTypeRole, "dataType");
    return names;
}

// ---- editing and moving -------------------------------------------------------------------

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags grants editing only with an active dataset, so query_ is set from here on.
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    try {
        // The dataset may refuse to move; the view is then told where it stayed and the edit is
        // dropped.
        if (query_->recNo() != row) {
            query_->setRecNo(row);
            if (query_->recNo() != row) {
                emit currentRowChanged(query_->recNo());
                return false;
            }
        }
        // A record already in edit or insert state takes the value without a new edit().
        if (query_->state() == Query::State::Browse)
            query_->edit();
        query_->field(fieldOf(index.column())).setValue(value);
    } catch (...) {
        handle(std::current_exception());
        return false;
    }
    // Nothing reaches views while the dataset's controls are disabled.
    if (!frozen())
        emit dataChanged(index, index, {});
    return true;
}

void QueryModel::setCurrentRow(int row)
{
    // While rows are being announced, a view's selection moves by itself off a removed row
    // onto a neighbour the dataset may no longer have; the dataset announces its own current
    // row right after, and the view follows that.
    if (announcing_ > 0)
        return;
    // Rows outside the announced layout or the dataset, and a move to the current row, do nothing.
    if (!query_ || !query_->active() || row < 0 || row >= rows_ || row >= query_->recordCount()
        || query_->recNo() == row)
        return;
    // The exception is held so the view is sent back before the handler runs or the exception is
    // rethrown.
    std::exception_ptr error;
    try {
        query_->setRecNo(row);
    } catch (...) {
        error = std::current_exception();
    }
    // The view already shows the row it asked for; send it back where the dataset stayed.
    if (query_ && query_->recNo() != row)
        emit currentRowChanged(query_->recNo());
    if (error)
        handle(error);
}

void QueryModel::setCurrentIndex(const QModelIndex& current)
{
    if (current.isValid() && current.model() == this)
        setCurrentRow(current.row());
}

void QueryModel::fieldsChanged()
{
    if (frozen() || columns_ == 0)
        return;
    // Header labels and every cell are re-read; with no columns there is nothing to announce.
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {});
}

void QueryModel::handle(std::exception_ptr error)
{
    // Without a handler the exception goes on to the caller of setData or setCurrentRow.
    if (!errorHandler_)
        std::rethrow_exception(error);
    errorHandler_(error);
}

// ---- following the dataset ----------------------------------------------------------------

void QueryModel::resync()
{
    // announcing_ stays raised through the reset, so selection moves views make in the meantime do
    // not move the dataset.
    ++announcing_;
    beginResetModel();
    const bool active = query_ && query_->active();
    rows_ = active ? query_->recordCount() : 0;
    subsetFields_.clear();
    // Subset names the dataset lacks are left out, so columns can be fewer than names.
    for (const QString& name : std::as_const(subset_))
        if (const Field* f = query_ ? query_->findField(name) : nullptr)
            subsetFields_.append(f->index());
    // An inactive dataset keeps its field count as columns, with no rows.
    columns_ = !query_ ? 0 : subset_.isEmpty() ? query_->fieldCount() : int(subsetFields_.size());
    current_ = active ? query_->recNo() : -1;
    // The snapshot taken here is what sameFields compares a reopened dataset against.
    rememberFields();
    endResetModel();
    --announcing_;
}

void QueryModel::rememberFields()
{
    fields_.clear();
    fieldCount_ = query_ ? query_->fieldCount() : 0;
    auto remember = [this](int i) {
        const Field& f = query_->field(i);
        fields_.append({i, f.fieldName(), int(f.dataType()), f.visible()});
    };
    if (!subset_.isEmpty()) {
        for (int i : std::as_const(subsetFields_))
            remember(i);
    } else {
        for (int i = 0; i < fieldCount_; ++i)
            remember(i);
    }
}

bool QueryModel::sameFields() const
{
    // The total field count is compared too, so a field added outside the subset still forces a
    // reset; with no columns there is nothing to keep.
    if (!query_ || !query_->active() || columns_ == 0 || query_->fieldCount() != fieldCount_)
        return false;
    for (const Column& c : fields_) {
        const Field& f = query_->field(c.index);
        if (f.fieldName() != c.name || int(f.dataType()) != c.type || f.visible() != c.visible)
            return false;
    }
    return true;
}

void QueryModel::emptyRows()
{
    if (rows_ == 0)
        return;
    ++announcing_;
    // Only the rows are announced removed; the columns, and with them the views' headers, stay.
    beginRemoveRows({}, 0, rows_ - 1);
    rows_ = 0;
    current_ = -1;
    endRemoveRows();
    --announcing_;
}

void QueryModel::refill()
{
    // Called only after the rows were emptied, so the rows can be announced as one insert from row
    // 0.
    const int rows = query_->recordCount();
    if (rows > 0) {
        ++announcing_;
        beginInsertRows({}, 0, rows - 1);
        rows_ = rows;
        endInsertRows();
        --announcing_;
    }
    current_ = rows_ > 0 ? query_->recNo() : -1;
}

void QueryModel::onDataReset()
{
    if (frozen())
        return;
    // A reopen with the same fields after an empty model keeps the columns and inserts rows, a
    // close empties only the rows, and anything else resets the model.
    if (query_->active() && rows_ == 0 && sameFields()) {
        refill();
    } else if (!query_->active() && columns_ > 0) {
        // Closed, most often to be opened again at once: the rows go, the columns wait. Left
        // closed, the columns go once the event loop runs again.
        emptyRows();
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again when the queued call runs, because the dataset may have been
                // opened again or its controls disabled in the meantime.
                if (!frozen() && !query_->active() && columns_ > 0) {
                    resync();
                    emit currentRowChanged(current_);
                }
            },
            Qt::QueuedConnection);
    } else {
        resync();
    }
    // Views learn the current row after every kind of change, -1 when there is none.
    emit currentRowChanged(current_);
}

void QueryModel::emitRowRoles(int row, const QList<int>& roles)
{
    // Rows outside the announced layout, -1 included, are ignored.
    if (row >= 0 && row < rows_ && columns_ > 0)
        emit dataChanged(index(row, 0), index(row, columns_ - 1), roles);
}

void QueryModel::onRowChanged(int row)
{
    if (frozen())
        return;
    // A row past the announced ones or a changed field count cannot be shown as one row's change.
    if (row < 0 || row >= rows_ || fieldCount_ != query_->fieldCount()) {
        onDataReset();
        return;
    }
    emitRowRoles(row, {});
}

void QueryModel::onRowInserted(int row)
{
    if (frozen())
        return;
    // row equal to rows_ appends: with 4 rows announced, an insert at row 4 is accepted.
    if (row < 0 || row > rows_) {
        onDataReset();
        return;
    }
    ++announcing_;
    shiftFrom_ = row;
    shiftBy_ = 1;
    beginInsertRows({}, row, row);
    shiftFrom_ = -1;
    ++rows_;
    if (current_ >= row)
        ++current_;
    endInsertRows();
    --announcing_;
    // When the counts still differ, the dataset changed more than this one row, and a reset brings
    // views in line.
    if (rows_ != query_->recordCount())
        onDataReset();
}

void QueryModel::onRowRemoved(int row)
{
    if (frozen())
        return;
    if (row < 0 || row >= rows_) {
        onDataReset();
        return;
    }
    ++announcing_;
    shiftFrom_ = row;
    shiftBy_ = -1;
    beginRemoveRows({}, row, row);
    shiftFrom_ = -1;
    --rows_;
    // A removed current row leaves none until the dataset announces its new current row.
    if (current_ == row)
        current_ = -1;
    else if (current_ > row)
        --current_;
    endRemoveRows();
    --announcing_;
    if (rows_ != query_->recordCount())
        onDataReset();
}

void QueryModel::onCurrentChanged(int row)
{
    if (frozen())
        return;
    const int previous = current_;
    // Rows the model has not announced count as no current row.
    current_ = row >= 0 && row < rows_ ? row : -1;
    // The row left behind is repainted too, so its state falls back to OtherRow.
    if (previous != current_)
        emitRowRoles(previous, {RowStateRole});
    emitRowRoles(current_, {RowStateRole});
    emit currentRowChanged(current_);
}

void QueryModel::onStateChanged()
{
    if (frozen())
        return;
    // A closed dataset with rows still announced goes through the reset path, which empties the
    // rows.
    if (!query_->active()) {
        if (rows_ != 0)
            onDataReset();
        return;
    }
    emitRowRoles(query_->recNo(), {RowStateRole});
}

void QueryModel::onQueryDestroyed()
{
    // The dataset is being destroyed, so its connections are only forgotten here, not
    // disconnected.
    connections_.clear();
    beginResetModel();
    query_ = nullptr;
    rows_ = columns_ = 0;
    current_ = -1;
    endResetModel();
    emit currentRowChanged(-1);
}

} // namespace norva::db
