#pragma once

#include "framework/ReportPages.h"

#include <QScrollArea>

class QLabel;

namespace norva::fw {

// The report viewer of the preview (ppViewer1): shows one generated page at a time, zoomed to the
// page width, to the whole page or by a percentage, and tells its page and status changes.
class TppViewer : public QScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit TppViewer(QWidget* parent = nullptr);

    void setPages(ReportPages pages);
    const ReportPages& pages() const { return pages_; }
    int pageCount() const { return pages_.count(); }
    int absolutePageNo() const { return page_; }

    void gotoPage(int page); // 1-based, clamped
    void firstPage() { gotoPage(1); }
    void priorPage() { gotoPage(page_ - 1); }
    void nextPage() { gotoPage(page_ + 1); }
    void lastPage() { gotoPage(pageCount()); }

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting z);
    // The percentage used for ZoomSetting::Percentage.
    void setZoomPercentage(int percent);
    // The zoom in effect, in percent of the page's natural size (96 per inch).
    qreal effectiveZoom() const;

    QString status() const { return status_; }
    void setStatus(const QString& text);

    // The page as shown (for pictures of the preview).
    QImage pageImage() const;

signals:
    void pageChanged(int page);
    void statusChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rerender();

    ReportPages pages_;
    QLabel* canvas_ = nullptr;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    qreal renderedZoom_ = 0;
    QString status_;
};

} // namespace norva::fw
