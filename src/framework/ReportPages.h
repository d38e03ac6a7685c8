#pragma once

#include "framework/Decimal.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

class QPainter;

// The pages a report generated: every printed element as a positioned item in millimetres from
// the page's top-left corner. Every device (screen, printer, PDF, spreadsheet) draws or writes
// these, so all of them show exactly the same report.
namespace norva::fw {

// What a cell holds when the report goes to a spreadsheet: nothing (text only), an exact
// number, or a date / date-time; with the format to show it.
using CellValue = std::variant<std::monostate, Decimal, QDate, QDateTime>;

struct ReportItem {
    enum class Kind { Text, Line, Rectangle, Image };
    Kind kind = Kind::Text;
    QRectF rect; // millimetres
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    qreal penWidth = 0.2; // millimetres, for lines and shapes
    QColor brush;         // shapes: filled when valid
    QImage image;
    CellValue value;
    QString numberFormat; // display format of value ("," "0.00"...), or a date format
    int line = 0;         // the printed band line the item belongs to (rows of a spreadsheet)
    bool pageCount = false; // text holds "%N" to be replaced by the number of pages
    enum class Frame { None, PageHeader, PageFooter };
    Frame frame = Frame::None; // page header and footer repeat on every page
};

struct ReportPage {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF size{210, 297}; // millimetres
    std::vector<ReportItem> items;
};

struct ReportPages {
    std::vector<ReportPage> pages;
    int lineCount = 0;
    bool empty() const { return pages.empty(); }
    int count() const { return int(pages.size()); }
};

namespace reportpages {

// Draws one page on a painter whose device has the given resolution (dots per inch), with the
// page's top-left corner at the painter's origin.
void render(QPainter& painter, const ReportPage& page, qreal dpi);
// A picture of one page at the given resolution, on white.
QImage toImage(const ReportPage& page, qreal dpi);
// Writes every page to a PDF file with real text; raises an error when it cannot be written.
void writePdf(const ReportPages& pages, const QString& fileName, const QString& title = {});

// Font metrics in millimetres, the same for every device.
qreal textWidth(const QFont& font, const QString& text);
qreal lineHeight(const QFont& font);
// Height of a text wrapped at word boundaries into the width.
qreal wrappedHeight(const QFont& font, const QString& text, qreal width);

constexpr qreal mmPerInch = 25.4;
inline qreal inches(qreal in) { return in * mmPerInch; }
// Screen units of the grids and of the listing's placement rule (pixels at 96 per inch).
inline qreal units(qreal px) { return px * mmPerInch / 96.0; }
inline qreal toUnits(qreal mm) { return mm * 96.0 / mmPerInch; }

} // namespace reportpages
} // namespace norva::fw
