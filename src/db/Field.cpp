/*
 * Field reads and writes its values through the owning Query's Impl. value() looks at the cursor
 * row, and while editing that row is the edit buffer. The typed getters turn a null into 0, false
 * or an empty value, and convert anything else with convertTo, naming the field in errors.
 * setValue converts first, then writes the edit buffer, flags the field as modified, tells the
 * views of the row and finally calls onChange.
 */
#include "db/Query.h"

#include "db/DisplayFormat.h"
#include "db/QueryImpl.h"
#include "db/Values.h"

#include <cmath>

namespace norva::db {

QVariant Field::value() const
{
    const Query& q = *query_;
    // The pointer check returns null for a Field that is no longer the query's field at its index,
    // such as a retired one kept after close or a reopen.
    if (!q.active() || q.cursor_ < 0 || index_ >= q.fieldCount() || q.fields_[size_t(index_)].get() != this)
        return {};
    return q.d_->valueAt(q.cursor_, index_);
}

QVariant Field::oldValue() const
{
    const Query& q = *query_;
    // A record being inserted has no stored original, so it has no old value.
    if (!q.active() || q.cursor_ < 0 || q.state_ == Query::State::Insert || index_ >= q.fieldCount())
        return {};
    return q.d_->baseValueAt(q.cursor_, index_);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

bool Field::modified() const
{
    const Query& q = *query_;
    // A field counts as modified only while the dataset is editing; the size check covers flags
    // that are shorter than the fields.
    if (!q.d_->editing() || size_t(index_) >= q.d_->fieldModified.size())
        return false;
    return q.d_->fieldModified[size_t(index_)];
}

QString Field::asString() const
{
    return detail::valueText(value());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    return detail::convertTo(v, DataType::Number, "field", name_).toDouble();
}

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // Number values are rounded half away from zero rather than converted: 2.5 gives 3 and -2.5
    // gives -3.
    if (type_ == DataType::Number)
        return qlonglong(std::llround(v.toDouble()));
    const QVariant i = detail::convertTo(v, DataType::Integer, "field", name_);
    return i.toLongLong();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    return detail::convertTo(v, DataType::DateTime, "field", name_).toDateTime();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    return detail::convertTo(v, DataType::Date, "field", name_).toDate();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    // Byte arrays come back unchanged; any other value comes back as the UTF-8 of its text.
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    return detail::convertTo(v, DataType::Boolean, "field", name_).toBool();
}

void Field::setValue(const QVariant& v)
{
    Query& q = *query_;
    if (!q.d_->editing())
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    if (readOnly_)
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(displayLabel()));
    // A field of Unknown type stores Text. convertTo may throw, and it does so before the buffer
    // or the modified flag changes, so a failed set leaves the record as it was.
    QVariant stored = detail::convertTo(v, type_ == DataType::Unknown ? DataType::Text : type_, "field", name_);
    q.d_->editBuffer[size_t(index_)] = std::move(stored);
    q.d_->fieldModified[size_t(index_)] = true;
    const int row = q.cursor_;
    // Views are told before onChange runs, and the handler sees the new value already in the
    // buffer.
    q.d_->notify([&] { emit q.rowChanged(row); });
    if (onChange)
        onChange(*this);
}

void Field::setAsString(const QString& v)
{
    setValue(v);
}

void Field::setAsFloat(double v)
{
    setValue(v);
}

void Field::setAsInteger(qlonglong v)
{
    setValue(v);
}

void Field::setAsDateTime(const QDateTime& v)
{
    setValue(v);
}

void Field::clear()
{
    setValue(QVariant());
}

void Field::setDisplayFormat(const QString& f)
{
    // An unchanged format returns early, so the query does not notify its views without need.
    if (f == displayFormat_)
        return;
    displayFormat_ = f;
    if (query_)
        query_->displayFormatChanged();
}

QString Field::displayText() const
{
    return detail::displayText(value(), type_, displayFormat_);
}

} // namespace norva::db
