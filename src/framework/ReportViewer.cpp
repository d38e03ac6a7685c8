/*
 * Shows one page of a report at a time as a picture in a QLabel inside the scroll area, drawn by
 * reportpages::toImage at 96 per inch scaled by the zoom. renderedZoom_ remembers the zoom of the
 * picture on screen: rerender draws only when the zoom differs from it, and a page change or new
 * pages reset it to 0 to force a redraw. Page-width and whole-page zooms depend on the viewport's
 * size, so a resize draws them again.
 */
#include "framework/ReportViewer.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>

namespace norva::fw {
namespace {

// The resolution that counts as 100 percent.
constexpr qreal kScreenDpi = 96;
constexpr int kGap = 24; // grey border around the page, in pixels

} // namespace

TppViewer::TppViewer(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ppViewer1"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::NoFocus);
    canvas_ = new QLabel;
    canvas_->setObjectName(QStringLiteral("ppViewerPage"));
    canvas_->setAlignment(Qt::AlignCenter);
    // Half the gap on each side gives kGap in total around the page.
    canvas_->setMargin(kGap / 2);
    setWidget(canvas_);
    // The label keeps the picture's size, so scroll bars appear when the page is larger than the
    // viewport.
    setWidgetResizable(false);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void TppViewer::setPages(ReportPages pages)
{
    pages_ = std::move(pages);
    // Resetting to 0 makes gotoPage(1) count as a change, so pageChanged and the status are sent
    // even when page 1 was shown before.
    page_ = 0;
    renderedZoom_ = 0;
    gotoPage(1);
}

void TppViewer::gotoPage(int page)
{
    // With no pages the picture is cleared and no signal is sent.
    if (pages_.empty()) {
        canvas_->clear();
        return;
    }
    page = std::clamp(page, 1, pageCount());
    const bool changed = page != page_;
    page_ = page;
    renderedZoom_ = 0;
    rerender();
    if (changed) {
        emit pageChanged(page_);
        setStatus(QStringLiteral("Página %1 de %2").arg(page_).arg(pageCount()));
    }
}

void TppViewer::setZoomSetting(ZoomSetting z)
{
    zoomSetting_ = z;
    rerender();
}

void TppViewer::setZoomPercentage(int percent)
{
    // Any percentage is kept between 1 and 1000, and setting one switches to percentage zoom.
    percent_ = std::clamp(percent, 1, 1000);
    zoomSetting_ = ZoomSetting::Percentage;
    rerender();
}

qreal TppViewer::effectiveZoom() const
{
    if (pages_.empty() || page_ < 1)
        return percent_;
    const QSizeF mm = pages_.pages[size_t(page_ - 1)].size;
    const qreal w = mm.width() / reportpages::mmPerInch * kScreenDpi;
    const qreal h = mm.height() / reportpages::mmPerInch * kScreenDpi;
    // The vertical scroll bar's width is always reserved, so a page-width fit stays the same
    // whether that bar shows or not; both sizes are at least 50 pixels. Example: an A4 page is 210
    // / 25.4 × 96 ≈ 793.7 pixels wide, so 900 available pixels give a page-width zoom of about
    // 113.4 percent.
    const qreal availW = std::max(50, viewport()->width() - kGap - verticalScrollBar()->sizeHint().width());
    const qreal availH = std::max(50, viewport()->height() - kGap);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth: return 100.0 * availW / w;
    case ZoomSetting::WholePage: return 100.0 * std::min(availW / w, availH / h);
    case ZoomSetting::Percentage: return percent_;
    }
    return percent_;
}

void TppViewer::setStatus(const QString& text)
{
    // statusChanged is sent only when the text really changes.
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged(text);
}

QImage TppViewer::pageImage() const
{
    // Empty when no page has been drawn yet.
    return canvas_->pixmap().toImage();
}

void TppViewer::rerender()
{
    if (pages_.empty() || page_ < 1)
        return;
    const qreal zoom = effectiveZoom();
    // Zooms within a hundredth of a percent reuse the picture on screen.
    if (std::abs(zoom - renderedZoom_) < 0.01)
        return;
    renderedZoom_ = zoom;
    // Example: 150 percent draws the page at 144 dots per inch.
    const QImage image = reportpages::toImage(pages_.pages[size_t(page_ - 1)], kScreenDpi * zoom / 100.0);
    canvas_->setPixmap(QPixmap::fromImage(image));
    canvas_->adjustSize();
}

void TppViewer::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    // A fixed percentage does not depend on the viewport, so it is not redrawn.
    if (zoomSetting_ != ZoomSetting::Percentage)
        rerender();
}

} // namespace norva::fw
