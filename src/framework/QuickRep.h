#pragma once

#include "framework/ReportPages.h"

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace norva::db {
class Query;
}

// The banded report engine (the report packs' QuickRep): an A4 page with margins and
// orientation, bands (page header and footer, title, column header, group headers and footers,
// detail, sub-details over their own datasets, summary, child bands) holding printable
// elements placed in millimetres. generate() walks the dataset and lays the bands out into
// pages, which the devices (preview, printer, PDF file, spreadsheet) then draw or write.
namespace norva::fw {

class QRBand;
class QRGroup;
class QuickRep;

enum class BandType { PageHeader, Title, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary,
                      PageFooter, Child };

// One element of a band. Positions are millimetres from the band's top-left corner.
class QRPrintable {
public:
    QRPrintable(QRBand* band, const QString& name);
    virtual ~QRPrintable() = default;

    QRBand* Band;
    QString Name;
    qreal Left = 0, Top = 0, Width = 20, Height = 4.5;
    QFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // Placed against the band's width (left, right or centre by Alignment) instead of Left.
    bool AlignToBand = false;
    bool Enabled = true;
    bool Transparent = true;

    qreal right() const { return Left + Width; }

protected:
    friend class QuickRep;
    // The height the element takes in this print (stretching elements grow).
    virtual qreal printHeight() const { return Height; }
    // Adds the element's items; r is its box on the page (millimetres).
    virtual void produce(const QRectF& r, std::vector<ReportItem>& out) = 0;
    // Horizontal box on the page for a band starting at x with the given width.
    qreal pageLeft(qreal bandLeft, qreal bandWidth) const;
    ReportItem textItem(const QRectF& r, const QString& text) const;
};

// Fixed text.
class QRLabel : public QRPrintable {
public:
    using QRPrintable::QRPrintable;
    QString Caption;
    bool WordWrap = false;

protected:
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
};

// A field of a dataset, shown with its display format: Mask (a number or date format such as
// ",0.00" or "dd/mm/yyyy"; empty: the field's own display format) or EditMask ("000.000.000.000;0;").
// Numbers go to the page as exact decimals. With AutoStretch the text wraps and the band grows.
class QRDBText : public QRPrintable {
public:
    using QRPrintable::QRPrintable;
    db::Query* DataSet = nullptr;
    QString DataField;
    QString Mask;
    QString EditMask;
    bool AutoStretch = false;
    // Runs before the value is printed: may change the text shown.
    std::function<void(QRDBText& self, QString& text)> OnPrint;

    // The text the element shows for the dataset's current record.
    QString printText() const;

protected:
    qreal printHeight() const override;
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;

private:
    CellValue cellValue(QString& format) const;
};

// Several lines of text (Lines, or a field when DataSet is set) that stretch their band.
class QRMemo : public QRPrintable {
public:
    using QRPrintable::QRPrintable;
    QStringList Lines;
    db::Query* DataSet = nullptr;
    QString DataField;
    bool AutoStretch = true;
    QString text() const;

protected:
    qreal printHeight() const override;
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
};

// A picture; stretched to the element's box.
class QRImage : public QRPrintable {
public:
    using QRPrintable::QRPrintable;
    QImage Picture;
    bool Stretch = true;

protected:
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
};

// Lines and rectangles. A shape stretches to the band's printed height (StretchToBand) or to
// the printed height of a neighbour (StretchWith); FullWidth spans the band's width.
class QRShape : public QRPrintable {
public:
    enum class Shape { HorLine, VertLine, Rectangle };
    using QRPrintable::QRPrintable;
    Shape Kind = Shape::HorLine;
    qreal PenWidth = 0.2;
    QColor Brush;
    bool StretchToBand = false;
    QRPrintable* StretchWith = nullptr;
    bool FullWidth = false;

protected:
    friend class QuickRep;
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
};

// System data with a leading Text: the print date, time, date and time, page number, page
// count, or "N / M".
class QRSysData : public QRPrintable {
public:
    enum class Data { Date, Time, DateTime, PageNumber, PageCount, PageOfPages };
    using QRPrintable::QRPrintable;
    Data Kind = Data::PageNumber;
    QString Text;

protected:
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
};

// A running count of the prints of its band, restarted by the header of ResetGroup (or never).
class QRCount : public QRPrintable {
public:
    using QRPrintable::QRPrintable;
    QRGroup* ResetGroup = nullptr;
    QString Mask;
    int value() const { return count_; }

protected:
    friend class QuickRep;
    void produce(const QRectF& r, std::vector<ReportItem>& out) override;
    int count_ = 0;
};

// A band: its design height, its elements and its events. BeforePrint may hide the band for
// this print (print = false), change texts, visibility and Height; AfterPrint runs once the
// band's items are on their page (for a group header: once the header is rendered).
class QRBand {
public:
    QRBand(QuickRep* report, BandType type, const QString& name, qreal height);

    QuickRep* Report;
    BandType Type;
    QString Name;
    qreal Height;
    bool Enabled = true;
    bool ForceNewPage = false;
    // Printed right after this band (when enabled and not hidden by its own BeforePrint).
    QRBand* ChildBand = nullptr;

    std::function<void(QRBand& band, bool& print)> BeforePrint;
    std::function<void(QRBand& band)> AfterPrint;

    template <class T>
    T* add(const QString& name)
    {
        auto e = std::make_unique<T>(this, name);
        T* raw = e.get();
        elements_.push_back(std::move(e));
        return raw;
    }
    void remove(QRPrintable* element);
    const std::vector<std::unique_ptr<QRPrintable>>& elements() const { return elements_; }
    QRPrintable* find(const QString& name) const;
    // Right edge of the right-most element (0 when empty).
    qreal rightMost() const;

private:
    std::vector<std::unique_ptr<QRPrintable>> elements_;
};

// A group over the report's dataset: a new group starts when the key changes (KeyField's value,
// or what Key returns for the current record).
class QRGroup {
public:
    QString Name;
    QString KeyField;
    std::function<QString()> Key;
    QRBand* Header = nullptr;
    QRBand* Footer = nullptr;
    // The group starts on a new page when it does not fit in what is left of this one but fits
    // on a page of its own.
    bool KeepTogether = false;
    bool ForceNewPage = false;
};

// A sub-report: its own dataset, reopened for each print of its master band by Reopen, with its
// own header, detail (which may hold sub-reports of its own) and footer.
class QRSubDetail {
public:
    QString Name;
    QRBand* Master = nullptr;
    db::Query* DataSet = nullptr;
    std::function<void(QRSubDetail& self)> Reopen;
    QRBand* Header = nullptr;
    QRBand* Detail = nullptr;
    QRBand* Footer = nullptr;
    bool Enabled = true;
    // Header and footer print even without rows.
    bool PrintIfEmpty = false;
};

class QuickRep : public QObject {
    Q_OBJECT
public:
    explicit QuickRep(QObject* parent = nullptr);
    ~QuickRep() override;

    QString ReportTitle;
    QSizeF PageSize{210, 297};
    QMarginsF Margins{10, 10, 10, 10};
    db::Query* DataSet = nullptr;
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    // Default font of new elements.
    QFont Font;

    QPageLayout::Orientation orientation() const { return orientation_; }
    void setOrientation(QPageLayout::Orientation o) { orientation_ = o; }
    // Printable width and height inside the margins, millimetres.
    qreal bandWidth() const;
    qreal pageHeight() const;

    QRBand* addBand(BandType type, const QString& name, qreal height);
    QRGroup* addGroup(const QString& name, const QString& keyField, qreal headerHeight, qreal footerHeight);
    QRSubDetail* addSubDetail(const QString& name, QRBand* master, db::Query* dataSet, qreal detailHeight);
    const std::vector<std::unique_ptr<QRBand>>& bands() const { return bands_; }
    QRBand* band(BandType type) const; // the first band of the type
    QRBand* findBand(const QString& name) const;
    QRPrintable* findElement(const QString& name) const;

    std::function<void(QuickRep& report)> BeforePrint;
    std::function<void(QuickRep& report)> AfterPrint;
    // Told about every page as it is begun (the preview's status bar).
    std::function<void(int page)> OnPage;

    // Generates the pages: BeforePrint, then the bands over the dataset's records (the dataset's
    // current record is restored afterwards). Errors of events and datasets are raised.
    ReportPages generate();
    // The page being generated (1-based), for events.
    int pageNumber() const { return pageNumber_; }
    bool generating() const { return generating_; }
    // Date and time of the generation (the same on every page).
    QDateTime printDateTime() const { return printDateTime_; }

    // Devices.
    void exportToPdf(const QString& fileName);
    void exportToXlsx(const QString& fileName);

protected:
    // Runs at the start of every generation, before BeforePrint (report bases load their logo).
    virtual void beforeGenerate() {}

private:
    struct Run;
    void printBand(Run& run, QRBand* band);
    void printSubDetails(Run& run, QRBand* master);
    qreal measureBand(QRBand* band) const;
    void placeBand(Run& run, QRBand* band, qreal top, qreal height, ReportItem::Frame frame);
    void printFrameBand(Run& run, QRBand* band, bool footer);
    void newPage(Run& run, bool first);
    void endPage(Run& run, bool last);
    qreal groupHeight(int group, int fromRow, const std::vector<QString>& keys) const;

    std::vector<std::unique_ptr<QRBand>> bands_;
    std::vector<std::unique_ptr<QRGroup>> groups_;
    std::vector<std::unique_ptr<QRSubDetail>> subDetails_;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    int pageNumber_ = 0;
    bool generating_ = false;
    QDateTime printDateTime_;
};

} // namespace norva::fw
