/*
 * Sends a report's pages to a QPrinter at high resolution, either straight to the default printer
 * or through a print dialog where the user picks the printer, the page range and the copies. A
 * process-wide output path, when set, turns the printer into a PDF writer on that file; it is
 * applied before the dialog and again after it, because the dialog can change the printer's
 * output. Pages are drawn one after another with reportpages::render, and each later page first
 * sets its own orientation.
 */
#include "framework/ReportPrinter.h"

#include "framework/Exceptions.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace norva::fw::printing {
namespace {

// Function-local static, so the path exists on first use; an empty path means real printers are
// used.
QString& output()
{
    static QString path;
    return path;
}

void redirect(QPrinter& printer)
{
    if (output().isEmpty())
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output());
}

} // namespace

void setOutputFile(const QString& pdfPath) { output() = pdfPath; }
QString outputFile() { return output(); }

bool print(const ReportPages& pages, const QString& title, bool withDialog, int copies, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // Full page puts the painter's origin at the paper's corner, which is where render places the
    // page's top-left corner.
    printer.setFullPage(true);
    // A copy count below 1 is printed once.
    printer.setCopyCount(std::max(1, copies));
    redirect(printer);
    if (!pages.empty())
        printer.setPageOrientation(pages.pages.front().orientation);
    // Without a dialog every page prints; with no pages, to is 0 and the loop draws nothing.
    int from = 1, to = pages.count();
    if (withDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // At least 1 as the maximum, so an empty report still gives the dialog a valid range.
        dialog.setMinMax(1, std::max(1, pages.count()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        redirect(printer);
        // Example: pages 2 to 9 chosen on a 5-page report print 2 to 5; a to-page of 0 means up to
        // the last page.
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            from = std::max(1, printer.fromPage());
            to = std::min(pages.count(), printer.toPage() > 0 ? printer.toPage() : pages.count());
        }
    }
    // Copies the printing system does not make itself are drawn one after the other.
    const int rounds = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Não foi possível iniciar a impressão de \"%1\".").arg(title));
    // The first sheet already has the first page's orientation from before painting began; every
    // later sheet, across copy rounds too, gets its page's orientation before newPage.
    bool firstPage = true;
    for (int round = 0; round < rounds; ++round)
        for (int p = from; p <= to; ++p) {
            const ReportPage& page = pages.pages[size_t(p - 1)];
            if (!firstPage) {
                printer.setPageOrientation(page.orientation);
                printer.newPage();
            }
            firstPage = false;
            reportpages::render(painter, page, printer.resolution());
        }
    if (!painter.end())
        throw Error(QStringLiteral("A impressão de \"%1\" falhou.").arg(title));
    return true;
}

} // namespace norva::fw::printing
