/*
 * Builds the data layer's single exception. what() carries the server message plus, when present,
 * the detail on a second line, while SQLSTATE, message, detail and statement stay readable one by
 * one.
 */
#include "db/DbError.h"

namespace norva::db {
namespace {

std::string describe(const QString& message, const QString& detail)
{
    QString text = message;
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text.toStdString();
}

} // namespace

DbError::DbError(const QString& message, const QString& sqlState, const QString& detail,
                 const QString& statement)
    : std::runtime_error(describe(message, detail))
    , sqlState_(sqlState)
    , message_(message)
    , detail_(detail)
    , statement_(statement)
{
}

} // namespace norva::db
