#pragma once

#include "framework/Decimal.h"

#include <QString>

// Display formats and edit masks applied to exact decimals, as printed reports show fields.
namespace norva::fw {

// A number format such as ",0.00", "#,0.00000;-#,0.00000", "##,###,###,##0.00" or ",0.00%":
// "0" a digit always shown, "#" a digit shown when significant, "." the decimal point, ","
// anywhere in the integer part turns thousands separators on, quoted text and any other
// character are kept as written, ";" separates the positive, negative and zero sections (the
// negative section shows the absolute value). The value is rounded half away from zero to the
// section's decimal places. Separators are those of the default QLocale. An empty format gives
// the plain value with its own decimals.
QString formatDecimal(const Decimal& value, const QString& format);

// The same format in the spreadsheet's number-format language ("#,##0.00" and so on).
QString spreadsheetNumberFormat(const QString& format);

// An edit mask such as "000.000.000.000;0;" or "00.000.000/0000-00;0;_" applied to raw
// characters: "0", "9", "#", "L", "l", "A", "a", "C", "c" each take the next character of the
// text, "\" quotes the next mask character, anything else is a literal put in place. The
// second section "0" means the text holds no literals; the third is the blank shown for
// missing characters (a space when empty). Texts longer than the mask are shown unchanged.
QString formatMaskText(const QString& mask, const QString& text);

} // namespace norva::fw
