#pragma once

#include "db/Params.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace norva::db {

class Connection;
class Query;

// One column of a dataset, bound to the dataset's current record.
class Field {
public:
    const QString& fieldName() const { return name_; }
    DataType dataType() const { return type_; }
    int index() const { return index_; }
    int size() const { return size_; } // declared text length, 0 when unknown
    bool isBlob() const { return type_ == DataType::Binary || type_ == DataType::Memo; }

    QVariant value() const;        // of the current record; null QVariant for SQL null
    QVariant oldValue() const;     // as read from the server (or as last applied)
    QVariant newValue() const { return value(); }
    bool isNull() const;
    bool modified() const;         // changed in this edit/insert
    QString asString() const;      // null -> ""
    double asFloat() const;        // null -> 0
    qlonglong asInteger() const;   // null -> 0
    QDateTime asDateTime() const;
    QDate asDate() const;
    QByteArray asBytes() const;
    bool asBoolean() const;

    // Writing needs the dataset in edit or insert state (throws DbError otherwise).
    void setValue(const QVariant& v);
    void setAsString(const QString& v);
    void setAsFloat(double v);
    void setAsInteger(qlonglong v);
    void setAsDateTime(const QDateTime& v);
    void clear();

    // Display: format as the grids show it (",0.00" for money, "dd/mm/yyyy" for dates).
    QString displayFormat() const { return displayFormat_; }
    // A changed format is shown at once by the controls on the current record.
    void setDisplayFormat(const QString& f);
    QString displayText() const;
    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& l) { label_ = l; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    // Runs when the value is set through setValue (after it is stored).
    std::function<void(Field&)> onChange;

    Query& dataset() const { return *query_; }

private:
    friend class Query;
    Query* query_ = nullptr;
    QString name_;
    DataType type_ = DataType::Unknown;
    int index_ = 0;
    int size_ = 0;
    QString displayFormat_;
    QString label_;
    bool visible_ = true;
    bool readOnly_ = false;
};

// Update object of a dataset with cached updates: the modify, insert and delete statements.
// Their parameters read the record's new values by field name, and the values as read from the
// server by "OLD_" + field name. A statement made only of comments does nothing, which is how
// in-memory tables on dual keep their rows on the client.
class UpdateSql {
public:
    QStringList modifySql;
    QStringList insertSql;
    QStringList deleteSql;
};

// The dataset the screens work with (TQuery of the suite): SQL text as lines, named
// parameters, results read once into column storage, navigation, editing states, cached
// updates applied through an update object.
class Query : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class UpdateKind { Unmodified, Modified, Inserted, Deleted };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    using Bookmark = qint64; // stable identity of a record while the dataset stays open

    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // Connection by alias ("Data_Base", case-insensitive) or directly.
    void setDatabaseName(const QString& alias);
    QString databaseName() const { return databaseName_; }
    void setConnection(Connection* c);
    Connection& connection() const;

    // SQL as lines. Changing it closes the dataset and re-scans the parameters, keeping the
    // values of names that remain.
    QStringList sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text);
    QString sqlText() const { return sql_.join('\n'); }
    void addSql(const QString& line);
    void clearSql();
    // Statements whose columns extend the main statement's rows, for results wider than the
    // server's column limit: run after it with the same parameters, each returning the same rows
    // in the same order with the same first column (the key, checked row by row). Their columns
    // not named in an earlier result are appended. Changing them closes the dataset.
    void setJoinedSql(const std::vector<QStringList>& statements);
    const std::vector<QStringList>& joinedSql() const { return joinedSql_; }

    Params& params() { return params_; }
    Param& paramByName(const QString& name); // throws DbError when the statement has no such name

    // Running. open() needs a statement that returns rows; execSql() runs any statement.
    void open();
    void close();
    bool active() const { return state_ != State::Inactive; }
    void execSql();
    int rowsAffected() const { return rowsAffected_; }
    void refresh(); // re-run keeping the current record where its values still exist

    // Fields (name lookup ignores case).
    int fieldCount() const { return int(fields_.size()); }
    Field& field(int i);
    Field& fieldByName(const QString& name); // throws DbError "Field 'x' not found"
    Field* findField(const QString& name);
    QStringList fieldNames() const;

    // Navigation over the visible records (deleted cached records are skipped).
    int recordCount() const;
    int recNo() const { return cursor_; } // 0-based; -1 when empty
    void setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return recordCount() == 0; }
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);
    // Locate: fields separated by ';', one value per field.
    bool locate(const QString& fields, const QVariantList& values, int options = 0);
    bool locate(const QString& field, const QVariant& value, int options = 0)
    {
        return locate(field, QVariantList{value}, options);
    }
    QVariant lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultField);

    // Value of a field at any visible row without moving (for grids).
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;

    // Editing.
    State state() const { return state_; }
    void edit();
    void insert();   // before the current record
    void append();   // after the last record
    void post();
    void cancel();
    void deleteRecord();
    // Without cached updates, post and delete run the update object's statements at once;
    // with neither cached updates nor an update object the dataset is read-only.
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    UpdateSql* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSql* u) { updateObject_ = u; }
    bool updatesPending() const;
    UpdateKind updateStatus() const; // of the current record
    // Runs the update object's statements for every changed record: deletions first (a key
    // they free may be taken by another record), then changed and new records in record order.
    // All or nothing (a savepoint, or a transaction of its own when none is open); a plain
    // statement that does not touch exactly one row fails ("Update failed"). On error the
    // cache is left as it was (the caller's transaction is rolled back by the caller).
    void applyUpdates();
    void commitUpdates(); // accepts the applied changes into the cache
    void cancelUpdates(); // drops every cached change
    void revertRecord();

    // Freezing attached views while working.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Events (the handlers the screens set). An exception thrown by a Before handler aborts
    // the operation.
    std::function<void(Query&)> beforeOpen, afterOpen, beforeClose, afterClose;
    std::function<void(Query&)> beforeScroll, afterScroll;
    std::function<void(Query&)> beforeInsert, afterInsert, onNewRecord;
    std::function<void(Query&)> beforeEdit, afterEdit;
    std::function<void(Query&)> beforePost, afterPost;
    std::function<void(Query&)> beforeCancel, afterCancel;
    std::function<void(Query&)> beforeDelete, afterDelete;

signals:
    // For views (emitted only while controls are enabled; enableControls emits dataReset).
    void dataReset();                  // opened, closed, refreshed, re-sorted
    void rowChanged(int row);          // a record's values changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged();

private:
    struct Impl;
    friend class Field;

    QString databaseName_;
    Connection* connection_ = nullptr;
    QStringList sql_;
    std::vector<QStringList> joinedSql_;
    Params params_;
    std::vector<std::unique_ptr<Field>> fields_;
    State state_ = State::Inactive;
    int cursor_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    // Display formats set by afterOpen are shown once, when it returns.
    bool opening_ = false;
    bool formatsChanged_ = false;
    void displayFormatChanged();
    int rowsAffected_ = 0;
    bool cachedUpdates_ = false;
    UpdateSql* updateObject_ = nullptr;
    int disableCount_ = 0;
    std::unique_ptr<Impl> d_;
};

} // namespace norva::db
