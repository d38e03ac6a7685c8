/*
 * Writes a report's pages to a single worksheet with libxlsxwriter. Only text items are kept, the
 * page header only from the first page and the page footer only from the last. Columns come from
 * the distinct left positions of those items over all pages, rounded to the millimetre and merged
 * when they lie a millimetre apart, and each column is as wide as its widest item. Each page's
 * items are grouped into rows by their top, page after page; each item becomes a number, date or
 * text cell, and formats are shared by number format and boldness.
 */
#include "framework/ReportXlsx.h"

#include "framework/DecimalFormat.h"
#include "framework/Exceptions.h"

#include <QHash>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <memory>

namespace norva::fw::reportxlsx {
namespace {

// Closes the workbook when an error leaves write early, so the handle is not left open.
struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

// Only text items go to the sheet; lines, rectangles and images are dropped.
bool kept(const ReportItem& it, int page, int lastPage)
{
    if (it.kind != ReportItem::Kind::Text)
        return false;
    switch (it.frame) {
    case ReportItem::Frame::PageHeader: return page == 0;
    case ReportItem::Frame::PageFooter: return page == lastPage;
    case ReportItem::Frame::None: return true;
    }
    return true;
}

} // namespace

void write(const ReportPages& pages, const QString& fileName, const QString& sheetName)
{
    const QByteArray path = fileName.toLocal8Bit();
    lxw_workbook_options options{};
    // The whole worksheet is kept in memory until the workbook is closed.
    options.constant_memory = LXW_FALSE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(path.constData(), &options));
    if (!wb)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(fileName));
    // Worksheet names are limited to 31 characters in spreadsheet files.
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheetName.left(31).toUtf8().constData());

    // Columns: the distinct left positions, to the millimetre.
    const int lastPage = pages.count() - 1;
    // Key: left edge rounded to the millimetre; value: its column index, set in the next loop.
    std::map<int, int> columnOf;
    for (int p = 0; p < pages.count(); ++p)
        for (const ReportItem& it : pages.pages[size_t(p)].items)
            if (kept(it, p, lastPage))
                columnOf[int(std::lround(it.rect.left()))] = 0;
    // Each position more than a millimetre past the previous one opens a new column; the first
    // always opens column 0 because previous starts far to the left. Example: lefts 10, 11 and 30
    // give columns 0, 0 and 1; a chain such as 10, 11, 12 stays in one column.
    int c = 0;
    int previous = -1000;
    std::map<int, qreal> widthOf;
    for (auto& [left, col] : columnOf) {
        if (left - previous > 1)
            ++c;
        col = c - 1;
        previous = left;
    }
    for (int p = 0; p < pages.count(); ++p)
        for (const ReportItem& it : pages.pages[size_t(p)].items)
            if (kept(it, p, lastPage)) {
                const int col = columnOf[int(std::lround(it.rect.left()))];
                widthOf[col] = std::max(widthOf[col], it.rect.width());
            }
    // Column width in the library's character units: half the millimetres, kept between 4 and 80,
    // so 50 mm becomes 25.
    for (const auto& [col, mm] : widthOf)
        worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), std::clamp(mm / 2.0, 4.0, 80.0), nullptr);

    // Formats are cached so that every cell with the same number format and boldness shares one
    // workbook format.
    QHash<QString, lxw_format*> formats;
    auto formatFor = [&](const QString& numberFormat, bool bold) -> lxw_format* {
        // The key joins the format and the boldness, for example "0.00|b" for bold and "0.00|" for
        // plain.
        const QString key = numberFormat + (bold ? QStringLiteral("|b") : QStringLiteral("|"));
        if (lxw_format* f = formats.value(key))
            return f;
        lxw_format* f = workbook_add_format(wb.get());
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        formats.insert(key, f);
        return f;
    };

    // Rows run on from page to page, so all pages form one continuous list.
    lxw_row_t row = 0;
    for (int p = 0; p < pages.count(); ++p) {
        // Rows of this page by their top, to the half millimetre.
        std::map<int, std::vector<const ReportItem*>> lines;
        for (const ReportItem& it : pages.pages[size_t(p)].items)
            if (kept(it, p, lastPage))
                lines[int(std::lround(it.rect.top() * 2))].push_back(&it);
        for (const auto& [top, items] : lines) {
            std::map<int, QString> textOf;
            for (const ReportItem* it : items) {
                const lxw_col_t col = lxw_col_t(columnOf[int(std::lround(it->rect.left()))]);
                const bool bold = it->font.bold();
                lxw_error err = LXW_NO_ERROR;
                if (const auto* d = std::get_if<Decimal>(&it->value)) {
                    err = worksheet_write_number(ws, row, col, d->toDouble(),
                                                 formatFor(spreadsheetNumberFormat(it->numberFormat), bold));
                } else if (std::holds_alternative<QDate>(it->value) || std::holds_alternative<QDateTime>(it->value)) {
                    // A plain date is written as midnight of that day.
                    const QDateTime dt = std::holds_alternative<QDate>(it->value)
                        ? std::get<QDate>(it->value).startOfDay()
                        : std::get<QDateTime>(it->value);
                    // Milliseconds are kept as a fraction of a second.
                    lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(),
                                   dt.time().hour(), dt.time().minute(),
                                   dt.time().second() + dt.time().msec() / 1000.0};
                    err = worksheet_write_datetime(ws, row, col, &x, formatFor(it->numberFormat, bold));
                } else if (!it->text.isEmpty()) {
                    // Two texts in one cell (elements closer than a millimetre) are joined.
                    QString& t = textOf[int(col)];
                    t = t.isEmpty() ? it->text : t + ' ' + it->text;
                    err = worksheet_write_string(ws, row, col, t.toUtf8().constData(), formatFor({}, bold));
                }
                // Any failed write raises the error; the closer then closes the workbook.
                if (err != LXW_NO_ERROR)
                    throw Error(QStringLiteral("Erro ao gravar a planilha %1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(err))));
            }
            ++row;
        }
    }
    // Released first, so the closer does not close it a second time, and a failure while writing
    // the file on close is reported.
    lxw_workbook* raw = wb.release();
    const lxw_error err = workbook_close(raw);
    if (err != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(err))));
}

} // namespace norva::fw::reportxlsx
