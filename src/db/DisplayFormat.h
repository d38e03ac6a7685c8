#pragma once

#include "db/Params.h"

#include <QString>
#include <QVariant>

// Display of field values as the grids and labels show them. Formats are those the screens
// give their fields: numeric masks such as ",0.00", ",0.00000", ",0.00%" or "###,##0.00"
// ("0" a digit always shown, "#" a digit shown when significant, "." the decimal separator,
// "," thousands separators on, text in quotes kept, ";" parts for positive;negative;zero),
// and date masks such as "dd/mm/yyyy" or "dd/mm/yyyy hh:nn" ("mm" after an hour is minutes,
// "nn" minutes, "ss" seconds). Separators come from the default QLocale.
namespace norva::db::detail {

QString formatNumber(double value, const QString& format);
// The decimal places a number format always shows (its positive section's "0" placeholders
// after the point, up to the last one): 2 for ",0.00" and "###,##0.00", 0 for "" or ",0".
int minimumDecimals(const QString& format);
QString formatDateTime(const QDateTime& value, const QString& format);
// The text a field of that type shows: empty for null, the format applied when there is one.
QString displayText(const QVariant& value, DataType type, const QString& format);

} // namespace norva::db::detail
