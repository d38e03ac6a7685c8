#pragma once

#include "db/Params.h"

#include <QString>
#include <QVariant>

// Conversions of values between the types of fields and parameters, shared by the dataset and
// the parameter binding. Bad values raise DbError; nothing is guessed silently.
namespace norva::db::detail {

// Dates typed by users are dd/mm/yyyy; ISO text (as the server writes it) is read too.
QDate parseDate(const QString& text);         // invalid QDate when it is no date
QDateTime parseDateTime(const QString& text); // invalid QDateTime when it is no date

// The value converted to the given type: a null QVariant for null (and for an empty text,
// except into a text type, where an empty text also becomes null, as Oracle reads it).
// Throws DbError naming the receiver (kind "field" or "parameter" and its name) when the
// value does not fit.
QVariant convertTo(const QVariant& value, DataType type, const char* kind, const QString& name = {});

// Numbers as text without loss: the shortest form that reads back as the same double.
QByteArray numberText(double v);

// Text of a value in the form fields give it (AsString): numbers in C notation, dates as
// dd/mm/yyyy, date-times with their time unless it is midnight.
QString valueText(const QVariant& value);

} // namespace norva::db::detail
