#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

namespace norva::db {

// Data types of fields and parameters, as the screens use them.
enum class DataType {
    Unknown,
    Text,     // QString; an empty text binds as null (Oracle reads '' as null)
    Integer,  // qlonglong
    Number,   // double; exact numerics of the server arrive as double
    Boolean,
    Date,     // QDate
    DateTime, // QDateTime, time of day kept (the suite's dates carry it)
    Binary,   // QByteArray (pictures, attachments)
    Memo,     // long text
};

// Guesses the type of a value (used when a parameter is set without a declared type).
DataType typeOf(const QVariant& v);

// One named parameter. A null QVariant (or an empty text) binds as SQL null.
class Param {
public:
    Param() = default;
    Param(QString name, QVariant value = {}, DataType type = DataType::Unknown)
        : name_(std::move(name)), value_(std::move(value)), type_(type) {}

    const QString& name() const { return name_; }
    DataType dataType() const { return type_; }
    void setDataType(DataType t) { type_ = t; }
    const QVariant& value() const { return value_; }
    bool isNull() const;
    bool isBound() const { return bound_; }

    void setValue(const QVariant& v) { value_ = v; bound_ = true; }
    void setAsString(const QString& v) { setTyped(v, DataType::Text); }
    void setAsFloat(double v) { setTyped(v, DataType::Number); }
    void setAsInteger(qlonglong v) { setTyped(v, DataType::Integer); }
    void setAsDate(const QDate& v) { setTyped(v, DataType::Date); }
    void setAsDateTime(const QDateTime& v) { setTyped(v, DataType::DateTime); }
    void setAsBlob(const QByteArray& v) { setTyped(v, DataType::Binary); }
    void clear() { value_ = QVariant(); bound_ = true; }

    QString asString() const { return value_.toString(); }

private:
    void setTyped(const QVariant& v, DataType t) { value_ = v; type_ = t; bound_ = true; }

    QString name_;
    QVariant value_;
    DataType type_ = DataType::Unknown;
    bool bound_ = false;
};

// A statement's parameters by name; lookups ignore case and take constant time (a filter may
// bind tens of thousands of values); one value per name.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> values);

    // The parameter of that name, created when missing.
    Param& operator[](const QString& name);
    // The parameter of that name; throws DbError("Parameter 'x' not found") when missing.
    Param& byName(const QString& name);
    const Param& byName(const QString& name) const;
    const Param* find(const QString& name) const;
    Param* find(const QString& name);

    // Replaces the list by the given names, keeping values of names that stay.
    void resetNames(const QStringList& names);

    int count() const { return int(items_.size()); }
    Param& at(int i) { return items_[size_t(i)]; }
    const Param& at(int i) const { return items_[size_t(i)]; }
    bool isEmpty() const { return items_.empty(); }
    void clear()
    {
        items_.clear();
        index_.clear();
    }

private:
    std::vector<Param> items_;
    QHash<QString, size_t> index_; // case-folded name -> position in items_
};

} // namespace norva::db
