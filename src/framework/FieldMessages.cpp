/*
 * Builds user texts that name a dataset field by its label, and turns PostgreSQL not-null
 * (SQLSTATE 23502) and foreign-key (23503) refusals into them. Any other error, a null dataset, an
 * unmatched message or a column the dataset lacks rethrows the original exception unchanged.
 */
#include "framework/FieldMessages.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "framework/Exceptions.h"

#include <QRegularExpression>

namespace norva::fw {

QString unknownCodeMessage(const db::Field& field, const QString& code)
{
    return QStringLiteral("Valor não cadastrado: %1 %2 não existe.").arg(field.displayLabel(), code);
}

QString requiredFieldMessage(const db::Field& field)
{
    return QStringLiteral("Campo obrigatório não informado: %1.").arg(field.displayLabel());
}

void rethrowNamingFields(db::Query* dataset)
{
    try {
        // Rethrowing inside a local try lets the catch pick out db::DbError, while exceptions of
        // other types pass through untouched; with no exception being handled, throw; calls
        // std::terminate.
        throw;
    } catch (const db::DbError& e) {
        if (!dataset)
            throw;
        if (e.sqlState() == QLatin1String("23502")) { // not-null violation
            // Takes the first quoted column of the message, so null value in column "nome" of
            // relation ... yields nome.
            static const QRegularExpression column(QStringLiteral("column \"([^\"]+)\""));
            const QRegularExpressionMatch m = column.match(e.message());
            if (const db::Field* f = m.hasMatch() ? dataset->findField(m.captured(1)) : nullptr)
                throw Error(requiredFieldMessage(*f));
        } else if (e.sqlState() == QLatin1String("23503")) { // foreign key: a code that does not exist
            // For a detail such as Key (cliente_id)=(42) is not present..., it captures cliente_id
            // and 42; a composite key like Key (a, b)=(1, 2) does not match, because the name part
            // excludes commas.
            static const QRegularExpression key(QStringLiteral("Key \\(([^,()]+)\\)=\\(([^()]*)\\)"));
            const QRegularExpressionMatch m = key.match(e.detail());
            if (const db::Field* f = m.hasMatch() ? dataset->findField(m.captured(1)) : nullptr)
                throw Error(unknownCodeMessage(*f, m.captured(2)));
        }
        throw;
    }
}

} // namespace norva::fw
