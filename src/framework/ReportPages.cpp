/*
 * Measures text in millimetres and draws laid-out report pages. The measuring helpers take metrics
 * on one fixed high-resolution device so layout never depends on the screen. render turns each
 * item's millimetre box into device pixels for whatever painter it is given; toImage (preview) and
 * writePdf (file) both go through it, so pages look alike on every device. Measures and drawing
 * both convert with mmPerInch, so a page laid out with these measures fits when drawn at any dpi.
 */
#include "framework/ReportPages.h"

#include "framework/Exceptions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace norva::fw::reportpages {
namespace {

// toMm divides by this, so 1200 measured pixels come back as mmPerInch millimetres.
constexpr qreal kMeasureDpi = 1200;

// The device every measure is taken on: a high resolution keeps the rounding of glyph
// advances below what any printer shows.
QPaintDevice& measureDevice()
{
    // Built once, on first use. Only its resolution matters for metrics, so one pixel is enough;
    // dots per metre is dpi / mmPerInch * 1000.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(std::lround(kMeasureDpi / mmPerInch * 1000)));
        i.setDotsPerMeterY(int(std::lround(kMeasureDpi / mmPerInch * 1000)));
        return i;
    }();
    return image;
}

qreal toMm(qreal px) { return px * mmPerInch / kMeasureDpi; }

} // namespace

qreal textWidth(const QFont& font, const QString& text)
{
    return toMm(QFontMetricsF(font, &measureDevice()).horizontalAdvance(text));
}

qreal lineHeight(const QFont& font)
{
    return toMm(QFontMetricsF(font, &measureDevice()).height());
}

qreal wrappedHeight(const QFont& font, const QString& text, qreal width)
{
    const QFontMetricsF fm(font, &measureDevice());
    // The width goes from millimetres to measure pixels. The 1e9 height never limits the wrap, so
    // the box grows to fit every line.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width * kMeasureDpi / mmPerInch, 1e9),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Never less than one line, so an empty text still takes a line's height.
    return std::max(toMm(r.height()), toMm(fm.height()));
}

void render(QPainter& painter, const ReportPage& page, qreal dpi)
{
    // k is device pixels per millimetre; every item rect is scaled by it.
    const qreal k = dpi / mmPerInch;
    auto dev = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    // Font and pen change rarely between items; setting them only then keeps long listings fast.
    QFont font;
    bool fontSet = false;
    QColor pen;
    std::optional<QFontMetricsF> fm;
    for (const ReportItem& it : page.items) {
        const QRectF r = dev(it.rect);
        switch (it.kind) {
        case ReportItem::Kind::Text: {
            if (it.text.isEmpty())
                break;
            if (!fontSet || !(it.font == font)) {
                font = it.font;
                painter.setFont(font);
                // Metrics are taken on the painter's own device, so advances match the resolution
                // being drawn at rather than the measure device.
                fm.emplace(font, painter.device());
                fontSet = true;
            }
            // Line and rectangle items reset pen to an invalid colour, and a rectangle may leave
            // NoPen, so the next text always sets its pen again.
            if (pen != it.color || painter.pen().style() == Qt::NoPen) {
                pen = it.color;
                painter.setPen(pen);
            }
            if (it.wordWrap || it.text.contains('\n')) {
                painter.save();
                // A little room below the box keeps descenders of the last line.
                painter.setClipRect(r.adjusted(0, 0, 0, r.height() * 0.25 + 2));
                painter.drawText(r, int(it.alignment) | Qt::TextWordWrap, it.text);
                painter.restore();
                break;
            }
            const qreal width = fm->horizontalAdvance(it.text);
            qreal x = r.left();
            // Alignment is worked out by hand. For example, a 40 px text in a 100 px box aligned
            // right starts at right - 40.
            if (width <= r.width()) {
                if (it.alignment & Qt::AlignRight)
                    x = r.right() - width;
                else if (it.alignment & Qt::AlignHCenter)
                    x = r.left() + (r.width() - width) / 2;
                painter.drawText(QPointF(x, r.top() + fm->ascent()), it.text);
            } else {
                // A text longer than its element shows its start, cut at the element's width,
                // as on a printed form.
                painter.save();
                // The clip doubles the height but keeps the width, so only the overflow to the
                // right is cut.
                painter.setClipRect(r.adjusted(0, 0, 0, r.height()));
                painter.drawText(QPointF(x, r.top() + fm->ascent()), it.text);
                painter.restore();
            }
            break;
        }
        case ReportItem::Kind::Line: {
            QPen linePen(it.color);
            // At least one device pixel, so a thin line scaled down to a low dpi still shows.
            linePen.setWidthF(std::max(it.penWidth * k, 1.0));
            painter.setPen(linePen);
            // A box of zero height is drawn as a horizontal line; any other box gives a vertical
            // line down its left edge.
            painter.drawLine(r.topLeft(), it.rect.height() == 0 ? r.topRight() : r.bottomLeft());
            pen = QColor();
            break;
        }
        case ReportItem::Kind::Rectangle: {
            QPen linePen(it.color);
            linePen.setWidthF(std::max(it.penWidth * k, 1.0));
            painter.setPen(it.penWidth > 0 ? linePen : QPen(Qt::NoPen));
            painter.setBrush(it.brush.isValid() ? QBrush(it.brush) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            // The brush is cleared so a fill does not carry over to later items.
            painter.setBrush(Qt::NoBrush);
            pen = QColor();
            break;
        }
        case ReportItem::Kind::Image:
            if (!it.image.isNull())
                painter.drawImage(r, it.image);
            break;
        }
    }
}

QImage toImage(const ReportPage& page, qreal dpi)
{
    const qreal k = dpi / mmPerInch;
    QImage image(QSize(int(std::lround(page.size.width() * k)), int(std::lround(page.size.height() * k))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(k * 1000)));
    image.setDotsPerMeterY(int(std::lround(k * 1000)));
    // Format_RGB32 starts uninitialised, so the page is filled white before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    render(painter, page, dpi);
    return image;
}

void writePdf(const ReportPages& pages, const QString& fileName, const QString& title)
{
    QPdfWriter writer(fileName);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("NORVA - Sistemas Corporativos"));
    auto layoutOf = [](const ReportPage& p) {
        // Always A4 with no margins, so the painter's origin is the page corner and item rects are
        // used as they are; only the orientation follows the page.
        return QPageLayout(QPageSize(QPageSize::A4), p.orientation, QMarginsF());
    };
    if (!pages.empty())
        writer.setPageLayout(layoutOf(pages.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(fileName));
    for (int i = 0; i < pages.count(); ++i) {
        if (i > 0) {
            // Each later page gets its own layout before newPage, so portrait and landscape pages
            // can be mixed in one file.
            writer.setPageLayout(layoutOf(pages.pages[size_t(i)]));
            writer.newPage();
        }
        render(painter, pages.pages[size_t(i)], writer.resolution());
    }
    // A failing end also raises an error.
    if (!painter.end())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(fileName));
}

} // namespace norva::fw::reportpages
