#include "db/Binder.h"

#include "db/DbError.h"
#include "db/Values.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>

namespace norva::db::detail {
namespace {

constexpr unsigned int kByteaOid = 17;
constexpr unsigned int kInt8Oid = 20;
constexpr unsigned int kInt4Oid = 23;
constexpr unsigned int kNumericOid = 1700;

// The wire protocol counts a statement's parameters in 16 bits.
constexpr qsizetype kMaxParameters = 65535;

// Numbers go with a type, so that a parameter used in several places (a DECODE result and a
// product, say) has one type the server need not guess from its first use. A whole number is
// an integer (int4, int8 when larger), which keeps index scans on the suite's integer keys and
// is taken wherever numeric is; anything else is numeric.
unsigned int numberOid(const QVariant& v, DataType type)
{
    if (v.isValid()) {
        const double d = v.toDouble();
        if (type == DataType::Integer || (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)) {
            const qlonglong i = type == DataType::Integer ? v.toLongLong() : qlonglong(d);
            return i >= INT32_MIN && i <= INT32_MAX ? kInt4Oid : kInt8Oid;
        }
    }
    return type == DataType::Integer ? kInt8Oid : kNumericOid;
}

void add(BoundStatement& b, const QVariant& raw, DataType declared, const QString& name)
{
    const DataType type = declared == DataType::Unknown ? typeOf(raw) : declared;
    const QVariant v = convertTo(raw, type == DataType::Unknown ? DataType::Text : type, "parameter", name);
    const bool number = type == DataType::Integer || type == DataType::Number;
    if (!v.isValid()) {
        b.storage.emplace_back();
        b.nulls.push_back(true);
        b.values.push_back(nullptr);
        b.lengths.push_back(0);
        b.formats.push_back(0);
        b.types.push_back(number ? numberOid(v, type) : 0);
        return;
    }
    QByteArray text;
    int format = 0;
    unsigned int oid = number ? numberOid(v, type) : 0;
    switch (type) {
    case DataType::Integer:
        text = QByteArray::number(v.toLongLong());
        break;
    case DataType::Number:
        text = oid == kNumericOid ? numberText(v.toDouble()) : QByteArray::number(qlonglong(v.toDouble()));
        break;
    case DataType::Boolean:
        // Read as true/false by a boolean and as 1/0 by a number column.
        text = v.toBool() ? "1" : "0";
        break;
    case DataType::Date:
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case DataType::DateTime: {
        const QDateTime dt = v.toDateTime().toLocalTime();
        text = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toLatin1();
        break;
    }
    case DataType::Binary:
        text = v.toByteArray();
        format = 1;
        oid = kByteaOid;
        break;
    default:
        text = v.toString().toUtf8();
        // libpq sends text up to its first NUL: the rest would be lost without a word.
        if (text.contains('\0'))
            throw DbError(QStringLiteral("O texto informado em '%1' contém um caractere nulo (código 0), que não pode ser "
                                         "gravado. Remova esse caractere e tente novamente.")
                              .arg(name),
                          QStringLiteral("22021"));
        break;
    }
    b.storage.push_back(std::move(text));
    b.nulls.push_back(false);
    b.values.push_back(nullptr); // pointers are taken once storage stops growing
    b.lengths.push_back(int(b.storage.back().size()));
    b.formats.push_back(format);
    b.types.push_back(oid);
}

void fixPointers(BoundStatement& b)
{
    for (size_t i = 0; i < b.storage.size(); ++i)
        b.values[i] = b.nulls[i] ? nullptr : b.storage[i].constData();
}

} // namespace

BoundStatement bind(const sqltext::Prepared& step, const Params& params)
{
    if (step.params.size() > kMaxParameters)
        throw DbError(QStringLiteral("The statement has %1 parameters; the server accepts at most %2.")
                          .arg(step.params.size())
                          .arg(kMaxParameters),
                      QStringLiteral("54000"));
    BoundStatement b;
    b.text = step.text.toUtf8();
    const size_t n = size_t(step.params.size());
    b.storage.reserve(n);
    b.values.reserve(n);
    for (const QString& name : step.params) {
        const Param* p = params.find(name);
        if (!p || !p->isBound())
            throw DbError(QStringLiteral("No value for parameter '%1'").arg(name), QStringLiteral("42P02"));
        add(b, p->value(), p->dataType(), name);
    }
    fixPointers(b);
    return b;
}

BoundStatement bindPositional(const QString& sql, const std::vector<QVariant>& values)
{
    BoundStatement b;
    b.text = sql.toUtf8();
    b.storage.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        add(b, values[i], DataType::Unknown, QString::number(i + 1));
    fixPointers(b);
    return b;
}

} // namespace norva::db::detail
