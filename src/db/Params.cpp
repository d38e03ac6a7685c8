/*
 * Keeps parameters in a vector, with a hash from each case-folded name to its position, so lookups
 * ignore case and take constant time. operator[] appends a missing name, while byName throws with
 * code 42P02. resetNames rebuilds the vector and the hash together, so positions stay in step with
 * the items.
 */
#include "db/Params.h"

#include "db/DbError.h"

namespace norva::db {

DataType typeOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Char:
    case QMetaType::QStringList:
        return DataType::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return DataType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return DataType::Number;
    case QMetaType::Bool:
        return DataType::Boolean;
    case QMetaType::QDate:
        return DataType::Date;
    case QMetaType::QDateTime:
        return DataType::DateTime;
    case QMetaType::QByteArray:
        return DataType::Binary;
    default:
        // Any type not listed above, for example QTime, gives Unknown.
        return DataType::Unknown;
    }
}

bool Param::isNull() const
{
    // An invalid date or date-time counts as null, and so does an empty QString, whatever type the
    // parameter declares.
    if (!value_.isValid() || value_.isNull())
        return true;
    switch (value_.metaType().id()) {
    case QMetaType::QString: return value_.toString().isEmpty(); // Oracle reads '' as null
    case QMetaType::QDate: return !value_.toDate().isValid();
    case QMetaType::QDateTime: return !value_.toDateTime().isValid();
    default: break;
    }
    // For a parameter declared Text or Memo, the value's text decides, whatever the QVariant
    // holds.
    if (type_ == DataType::Text || type_ == DataType::Memo)
        return value_.toString().isEmpty();
    return false;
}

// Each pair goes through operator[], so a later name that differs only in case overwrites the
// earlier value; every value is marked bound.
Params::Params(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        (*this)[name].setValue(value);
}

namespace {

QString keyOf(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

Param& Params::operator[](const QString& name)
{
    if (Param* p = find(name))
        return *p;
    // The position is recorded before emplace_back, so it equals the index of the new element.
    index_.insert(keyOf(name), items_.size());
    items_.emplace_back(name);
    return items_.back();
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name))
        return *p;
    throw DbError(QStringLiteral("Parameter '%1' not found").arg(name), QStringLiteral("42P02"));
}

const Param& Params::byName(const QString& name) const
{
    if (const Param* p = find(name))
        return *p;
    throw DbError(QStringLiteral("Parameter '%1' not found").arg(name), QStringLiteral("42P02"));
}

const Param* Params::find(const QString& name) const
{
    const auto it = index_.constFind(keyOf(name));
    // The pointer goes into items_; an insertion that makes the vector reallocate, or resetNames,
    // leaves it dangling.
    return it == index_.cend() ? nullptr : &items_[*it];
}

Param* Params::find(const QString& name)
{
    const auto it = index_.constFind(keyOf(name));
    return it == index_.cend() ? nullptr : &items_[*it];
}

void Params::resetNames(const QStringList& names)
{
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    QHash<QString, size_t> nextIndex;
    nextIndex.reserve(names.size());
    for (const QString& name : names) {
        const QString key = keyOf(name);
        // A name repeated in any case keeps only its first spelling and position: 'id' and then
        // 'ID' give one parameter, named 'id'.
        if (nextIndex.contains(key))
            continue;
        nextIndex.insert(key, next.size());
        // find still reads the old index_ and items_, which stay untouched until the two moves
        // below; old parameters not moved are dropped there.
        if (Param* old = find(name))
            next.push_back(std::move(*old));
        else
            next.emplace_back(name);
    }
    items_ = std::move(next);
    index_ = std::move(nextIndex);
}

} // namespace norva::db
