#pragma once

#include "framework/ReportPages.h"

#include <QString>

// The spreadsheet device: a report's pages written as one .xlsx worksheet. Each printed band line
// is a row (the page header only from the first page, the page footer only from the last), each
// text element a cell in the column of its left position; numbers and dates are typed cells
// with their display format, bold text stays bold.
namespace norva::fw::reportxlsx {

// Raises an error naming the file when it cannot be written.
void write(const ReportPages& pages, const QString& fileName, const QString& sheetName = QStringLiteral("Relatório"));

} // namespace norva::fw::reportxlsx
