#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <exception>
#include <functional>

namespace norva::db {

// Item model of a dataset for the grids. It stores no values: every cell is read from the
// dataset when a view asks (Query::valueAt / displayTextAt), so a grid costs nothing beyond
// the dataset's own column storage. One column per field, in field order; fields that are not
// visible stay columns and are flagged (FieldVisibleRole), so column numbers equal field indexes
// and a view hides them. A model given a list of fields (setFieldSubset) shows only those, in
// the list's order: a view of a few fields of a very wide dataset then lays out only its own
// columns; its columns are positions in the list (fieldOf / columnOf translate).
//
// The model follows the dataset's view signals. While the dataset's controls are disabled it
// emits nothing and shows the rows it last announced; enableControls resets it.
//
// A dataset closed and opened again with the fields it had, by name, type and visibility,
// keeps its columns: closing announces its rows removed and opening the new rows inserted, so
// views keep their header (section order, widths, hidden columns) and lay out only the rows
// again. A dataset closed and left closed loses its columns once the event loop runs again.
// Any other new data (a refresh, controls enabled again) resets the model.
//
// Colours and fonts are the framework's: a delegate or proxy styles rows from RowStateRole
// and the row number.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole, // the dataset's value; invalid QVariant for SQL null
        IsNullRole,                  // bool
        RowStateRole,                // RowState of the row
        FieldNameRole,               // the field's name (cells and horizontal header)
        FieldVisibleRole,            // bool (cells and horizontal header)
        DataTypeRole,                // int(DataType) (cells and horizontal header)
    };
    Q_ENUM(Role)

    // Only the current record of a dataset has an editing state.
    enum RowState { OtherRow, CurrentRow, EditingRow, InsertingRow };
    Q_ENUM(RowState)

    explicit QueryModel(QObject* parent = nullptr);
    explicit QueryModel(Query* query, QObject* parent = nullptr);
    ~QueryModel() override;

    Query* query() const { return query_; }
    void setQuery(Query* query);

    // A read-only model (viewer mode of a screen) refuses every edit.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    // Receives what a view-triggered edit or move threw (views call setData and
    // setCurrentRow from the event loop, which must never see an exception). Without a
    // handler the exception goes on to the caller.
    void setErrorHandler(std::function<void(std::exception_ptr)> handler)
    {
        errorHandler_ = std::move(handler);
    }

    // Column of a field; -1 when the model does not show it.
    int columnOf(const QString& fieldName) const;
    // Field index behind a column; -1 when there is none.
    int fieldOf(int column) const;

    // Shows only the named fields, in this order (names the dataset lacks are left out); an
    // empty list shows every field. Views are reset when the list changes.
    void setFieldSubset(const QStringList& fieldNames);
    const QStringList& fieldSubset() const { return subset_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits the record of that row: moves the dataset there, puts it in edit state and sets
    // the field's value. Posting is left to the view (on leaving the row) or the screen.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int currentRow() const; // the dataset's current record, -1 when none

public slots:
    // Moves the dataset to a row chosen in a view. When the dataset refuses (a handler
    // aborted the scroll, a pending post failed) currentRowChanged repeats the row it stayed
    // on, so the view goes back to it.
    void setCurrentRow(int row);
    void setCurrentIndex(const QModelIndex& current);
    // Labels, visibility or formats of fields changed: views re-read the header and cells.
    void fieldsChanged();

signals:
    void currentRowChanged(int row);

private:
    void onDataReset();
    void onRowChanged(int row);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onCurrentChanged(int row);
    void onStateChanged();
    void onQueryDestroyed();

    bool frozen() const;
    int datasetRow(int row) const;
    void resync();
    bool sameFields() const;
    void rememberFields();
    void refill();
    void emptyRows();
    void emitRowRoles(int row, const QList<int>& roles);
    void handle(std::exception_ptr error);

    QPointer<Query> query_;
    QList<QMetaObject::Connection> connections_;
    bool readOnly_ = false;
    std::function<void(std::exception_ptr)> errorHandler_;

    // Layout last announced to views. Views are told of changes after the dataset made them,
    // so while an insert or removal is being announced the rows past it are read shifted.
    int rows_ = 0;
    int columns_ = 0;
    int current_ = -1;
    int shiftFrom_ = -1;
    int shiftBy_ = 0;
    int announcing_ = 0; // > 0 while rows are being announced to views
    // Index, name, type and visibility of each field shown, and the dataset's number of fields,
    // to tell a reopen with the same fields.
    struct Column {
        int index;
        QString name;
        int type;
        bool visible;
    };
    QList<Column> fields_;
    int fieldCount_ = 0;
    // With a field subset: the field index behind each column.
    QStringList subset_;
    QList<int> subsetFields_;
};

} // namespace norva::db
