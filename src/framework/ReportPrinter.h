#pragma once

#include "framework/ReportPages.h"

#include <QString>

class QWidget;

// The one way reports reach a printer. With the print dialog the user chooses the printer, the
// pages and the copies; without it the default printer prints the given number of copies.
// When an output file is set (tests, machines without printers) every print goes to that PDF
// file instead of a printer, the dialog included.
namespace norva::fw::printing {

// Returns false when the user cancelled the dialog. Raises an error when printing fails.
bool print(const ReportPages& pages, const QString& title, bool withDialog, int copies = 1, QWidget* parent = nullptr);

void setOutputFile(const QString& pdfPath);
QString outputFile();

} // namespace norva::fw::printing
