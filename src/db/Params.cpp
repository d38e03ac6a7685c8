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
        return DataType::Unknown;
    }
}

bool Param::isNull() const
{
    if (!value_.isValid() || value_.isNull())
        return true;
    switch (value_.metaType().id()) {
    case QMetaType::QString: return value_.toString().isEmpty(); // Oracle reads '' as null
    case QMetaType::QDate: return !value_.toDate().isValid();
    case QMetaType::QDateTime: return !value_.toDateTime().isValid();
    default: break;
    }
    if (type_ == DataType::Text || type_ == DataType::Memo)
        return value_.toString().isEmpty();
    return false;
}

Params::Params(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        (*this)[name].setValue(value);
}

Param& Params::operator[](const QString& name)
{
    if (Param* p = find(name))
        return *p;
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
    for (const Param& p : items_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param* Params::find(const QString& name)
{
    for (Param& p : items_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void Params::resetNames(const QStringList& names)
{
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    for (const QString& name : names) {
        bool seen = false;
        for (const Param& p : next)
            seen = seen || p.name().compare(name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        if (Param* old = find(name))
            next.push_back(std::move(*old));
        else
            next.emplace_back(name);
    }
    items_ = std::move(next);
}

} // namespace norva::db
