/*
 * Lays out a banded report into pages of ReportItems and exports them. generate walks the main
 * dataset row by row: it prints the headers of groups whose keys changed, then the detail bands,
 * then the footers of groups that end with the row. printBand measures each band, breaks the page
 * when the band would cross the body bottom, and recurses into child bands and sub-details.
 * Elements turn themselves into items through produce, and newPage and endPage add the page
 * frames. The "%N" placeholders are filled with the page count once all pages exist.
 */
#include "framework/QuickRep.h"

#include "db/DisplayFormat.h"
#include "db/ExactText.h"
#include "db/Query.h"
#include "framework/DecimalFormat.h"
#include "framework/Exceptions.h"
#include "framework/ReportXlsx.h"

#include <algorithm>

namespace norva::fw {
namespace {

// Delphi-style date masks ("dd/mm/yyyy hh:nn") in the spreadsheet's language.
QString spreadsheetDateFormat(const QString& mask, bool withTime)
{
    if (mask.isEmpty())
        return withTime ? QStringLiteral("dd/mm/yyyy hh:mm") : QStringLiteral("dd/mm/yyyy");
    // Only "nn" (minutes) is rewritten; for example, "dd/mm/yyyy hh:nn" becomes "dd/mm/yyyy
    // hh:mm", and other letters pass through.
    return QString(mask).replace(QLatin1String("nn"), QLatin1String("mm"));
}

// Restores a dataset's current record and its views when the report is done with it.
struct DatasetScope {
    db::Query* q;
    db::Query::Bookmark mark = 0;
    bool had = false;
    // Views are disabled while the report moves the cursor. A bookmark is taken only when there is
    // a current record (recNo >= 0).
    explicit DatasetScope(db::Query* query) : q(query)
    {
        if (!q || !q->active())
            return;
        q->disableControls();
        had = q->recNo() >= 0;
        if (had)
            mark = q->bookmark();
    }
    ~DatasetScope()
    {
        if (!q || !q->active())
            return;
        // Errors while returning to the record are swallowed so the destructor never throws and
        // enableControls still runs.
        try {
            if (had && q->bookmarkValid(mark))
                q->gotoBookmark(mark);
        } catch (...) {
        }
        q->enableControls();
    }
};

} // namespace

// ---- elements -----------------------------------------------------------------------------

QRPrintable::QRPrintable(QRBand* band, const QString& name)
    : Band(band), Name(name)
{
    // The report's font is copied at creation; later changes to the report font do not reach
    // existing elements.
    if (band && band->Report)
        Font = band->Report->Font;
}

qreal QRPrintable::pageLeft(qreal bandLeft, qreal bandWidth) const
{
    // Without AlignToBand, Left is an offset from the band's left edge. With it, Left is ignored:
    // band left 20, width 500 and element width 100 give 420 when right-aligned and 220 when
    // centred.
    if (!AlignToBand)
        return bandLeft + Left;
    if (Alignment & Qt::AlignRight)
        return bandLeft + bandWidth - Width;
    if (Alignment & Qt::AlignHCenter)
        return bandLeft + (bandWidth - Width) / 2;
    return bandLeft;
}

ReportItem QRPrintable::textItem(const QRectF& r, const QString& text) const
{
    ReportItem it;
    it.kind = ReportItem::Kind::Text;
    it.rect = r;
    it.text = text;
    it.font = Font;
    it.color = Color;
    // The vertical part of Alignment is dropped; text always starts at the top of its box.
    it.alignment = (Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    return it;
}

void QRLabel::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    ReportItem it = textItem(r, Caption);
    it.wordWrap = WordWrap;
    out.push_back(std::move(it));
}

QString QRDBText::printText() const
{
    // With no dataset, an inactive one or no current record the text is empty; a field name that
    // is not found throws.
    if (!DataSet || !DataSet->active() || DataSet->recNo() < 0)
        return {};
    db::Field* f = DataSet->findField(DataField);
    if (!f)
        throw Error(QStringLiteral("%1: o campo '%2' não existe.").arg(Name, DataField));
    if (f->isNull())
        return {};
    switch (f->dataType()) {
    case db::DataType::Number:
    case db::DataType::Integer: {
        // Numbers are read as the dataset's exact text and parsed into a Decimal, rather than
        // taken from the field's own value.
        const QString exact = db::exactText(*DataSet, f->index());
        if (!EditMask.isEmpty()) {
            const Decimal d = Decimal::fromString(exact);
            // Only the sign and the integer digits go through the edit mask; the fractional part
            // is not passed to it.
            return formatMaskText(EditMask, (d.isNegative() ? QStringLiteral("-") : QString()) + d.integerDigits());
        }
        // Mask takes precedence; otherwise the field's display format is used.
        return formatDecimal(Decimal::fromString(exact), Mask.isEmpty() ? f->displayFormat() : Mask);
    }
    case db::DataType::Date:
    case db::DataType::DateTime:
        if (!Mask.isEmpty())
            return db::detail::formatDateTime(f->asDateTime(), Mask);
        return f->displayText();
    default:
        if (!EditMask.isEmpty())
            return formatMaskText(EditMask, f->asString());
        return f->asString();
    }
}

CellValue QRDBText::cellValue(QString& format) const
{
    // Gives a typed value for spreadsheet export. Masked, null, missing or text fields give an
    // empty value, so their cell holds only the printed text.
    if (!DataSet || !DataSet->active() || DataSet->recNo() < 0 || !EditMask.isEmpty())
        return {};
    db::Field* f = DataSet->findField(DataField);
    if (!f || f->isNull())
        return {};
    switch (f->dataType()) {
    case db::DataType::Number:
    case db::DataType::Integer:
        format = Mask.isEmpty() ? f->displayFormat() : Mask;
        return Decimal::fromString(db::exactText(*DataSet, f->index()));
    case db::DataType::Date:
        format = spreadsheetDateFormat(Mask, false);
        return f->asDate();
    case db::DataType::DateTime:
        format = spreadsheetDateFormat(Mask, true);
        return f->asDateTime();
    default:
        return {};
    }
}

qreal QRDBText::printHeight() const
{
    if (!AutoStretch)
        return Height;
    // The box grows to fit the wrapped text but never falls below the designed Height.
    return std::max(Height, reportpages::wrappedHeight(Font, printText(), Width));
}

void QRDBText::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    QString text = printText();
    QString format;
    CellValue value = cellValue(format);
    if (OnPrint) {
        const QString before = text;
        OnPrint(*this, text);
        // If OnPrint changed the text, the typed value is dropped so the export shows the changed
        // text instead of the original number.
        if (text != before)
            value = {};
    }
    ReportItem it = textItem(r, text);
    it.wordWrap = AutoStretch;
    it.value = std::move(value);
    it.numberFormat = format;
    out.push_back(std::move(it));
}

QString QRMemo::text() const
{
    // A memo bound to a dataset shows the field; an unbound one shows its Lines joined with
    // newlines.
    if (DataSet) {
        if (!DataSet->active() || DataSet->recNo() < 0)
            return {};
        db::Field* f = DataSet->findField(DataField);
        if (!f)
            throw Error(QStringLiteral("%1: o campo '%2' não existe.").arg(Name, DataField));
        return f->asString();
    }
    return Lines.join('\n');
}

qreal QRMemo::printHeight() const
{
    if (!AutoStretch)
        return Height;
    return std::max(Height, reportpages::wrappedHeight(Font, text(), Width));
}

void QRMemo::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    ReportItem it = textItem(r, text());
    it.wordWrap = true;
    out.push_back(std::move(it));
}

void QRImage::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    // An empty picture produces no item at all.
    if (Picture.isNull())
        return;
    ReportItem it;
    it.kind = ReportItem::Kind::Image;
    it.rect = r;
    it.image = Picture;
    if (!Stretch) {
        // Natural size at 96 per inch, cut to the box.
        it.rect.setSize(QSizeF(std::min(r.width(), reportpages::units(Picture.width())),
                               std::min(r.height(), reportpages::units(Picture.height()))));
    }
    out.push_back(std::move(it));
}

void QRShape::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    ReportItem it;
    it.color = Color;
    it.penWidth = PenWidth;
    switch (Kind) {
    case Shape::HorLine:
        it.kind = ReportItem::Kind::Line;
        // Lines run through the middle of the element's box as zero-height or zero-width
        // rectangles.
        it.rect = QRectF(r.left(), r.top() + r.height() / 2, r.width(), 0);
        break;
    case Shape::VertLine:
        it.kind = ReportItem::Kind::Line;
        it.rect = QRectF(r.left() + r.width() / 2, r.top(), 0, r.height());
        break;
    case Shape::Rectangle:
        it.kind = ReportItem::Kind::Rectangle;
        it.rect = r;
        it.brush = Brush;
        break;
    }
    out.push_back(std::move(it));
}

void QRSysData::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    const QuickRep* rep = Band ? Band->Report : nullptr;
    // The report's print time is set once at the start of generate, so every page shows the same
    // moment; the clock is read only outside a run.
    const QDateTime now = rep && rep->printDateTime().isValid() ? rep->printDateTime() : QDateTime::currentDateTime();
    const int page = rep ? rep->pageNumber() : 1;
    QString value;
    bool count = false;
    switch (Kind) {
    case Data::Date: value = now.toString(QStringLiteral("dd/MM/yyyy")); break;
    case Data::Time: value = now.toString(QStringLiteral("HH:mm:ss")); break;
    case Data::DateTime: value = now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); break;
    case Data::PageNumber: value = QString::number(page); break;
    // The "%N" placeholder is replaced by generate once the total is known. For example, page 2 of
    // 5 gives "2 / %N", then "2 / 5".
    case Data::PageCount: value = QStringLiteral("%N"); count = true; break;
    case Data::PageOfPages: value = QString::number(page) + QStringLiteral(" / %N"); count = true; break;
    }
    ReportItem it = textItem(r, Text + value);
    it.pageCount = count;
    out.push_back(std::move(it));
}

void QRCount::produce(const QRectF& r, std::vector<ReportItem>& out)
{
    // printBand raises count_ before the band is placed, so the printed number includes the
    // current print.
    ReportItem it = textItem(r, formatDecimal(Decimal(count_), Mask));
    it.value = Decimal(count_);
    it.numberFormat = Mask;
    out.push_back(std::move(it));
}

// ---- bands --------------------------------------------------------------------------------

QRBand::QRBand(QuickRep* report, BandType type, const QString& name, qreal height)
    : Report(report), Type(type), Name(name), Height(height)
{
}

void QRBand::remove(QRPrintable* element)
{
    // Removing destroys the element, so any pointer to it held elsewhere no longer refers to
    // anything.
    std::erase_if(elements_, [element](const std::unique_ptr<QRPrintable>& e) { return e.get() == element; });
}

QRPrintable* QRBand::find(const QString& name) const
{
    // Names match case-insensitively, and the first match wins.
    for (const auto& e : elements_)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

qreal QRBand::rightMost() const
{
    qreal r = 0;
    // An empty band gives 0.
    for (const auto& e : elements_)
        r = std::max(r, e->right());
    return r;
}

// ---- report -------------------------------------------------------------------------------

struct QuickRep::Run {
    // y is the next free position, bodyTop the top of the body below the page and column headers,
    // and bottom the limit above the page footer.
    ReportPages out;
    qreal y = 0;
    qreal bodyTop = 0;
    qreal bottom = 0;
};

QuickRep::QuickRep(QObject* parent)
    : QObject(parent)
{
    Font = QFont(QStringLiteral("Arial"), 8);
}

QuickRep::~QuickRep() = default;

qreal QuickRep::bandWidth() const
{
    // Landscape swaps the page size. For example, with a 210 × 297 page and margins of 10,
    // landscape gives 297 - 20 = 277.
    const qreal w = orientation_ == QPageLayout::Portrait ? PageSize.width() : PageSize.height();
    return w - Margins.left() - Margins.right();
}

qreal QuickRep::pageHeight() const
{
    const qreal h = orientation_ == QPageLayout::Portrait ? PageSize.height() : PageSize.width();
    return h - Margins.top() - Margins.bottom();
}

QRBand* QuickRep::addBand(BandType type, const QString& name, qreal height)
{
    // Bands are kept in the order they are added; band() and findBand return the first match.
    bands_.push_back(std::make_unique<QRBand>(this, type, name, height));
    return bands_.back().get();
}

QRGroup* QuickRep::addGroup(const QString& name, const QString& keyField, qreal headerHeight, qreal footerHeight)
{
    auto g = std::make_unique<QRGroup>();
    g->Name = name;
    g->KeyField = keyField;
    g->Header = addBand(BandType::GroupHeader, name, headerHeight);
    // A header band is always created; a footer band only when its height is above 0.
    if (footerHeight > 0)
        g->Footer = addBand(BandType::GroupFooter, name + QStringLiteral("Footer"), footerHeight);
    groups_.push_back(std::move(g));
    return groups_.back().get();
}

QRSubDetail* QuickRep::addSubDetail(const QString& name, QRBand* master, db::Query* dataSet, qreal detailHeight)
{
    auto s = std::make_unique<QRSubDetail>();
    s->Name = name;
    s->Master = master;
    s->DataSet = dataSet;
    s->Detail = addBand(BandType::SubDetail, name, detailHeight);
    subDetails_.push_back(std::move(s));
    return subDetails_.back().get();
}

QRBand* QuickRep::band(BandType type) const
{
    for (const auto& b : bands_)
        if (b->Type == type)
            return b.get();
    return nullptr;
}

QRBand* QuickRep::findBand(const QString& name) const
{
    for (const auto& b : bands_)
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

QRPrintable* QuickRep::findElement(const QString& name) const
{
    for (const auto& b : bands_)
        if (QRPrintable* e = b->find(name))
            return e;
    return nullptr;
}

qreal QuickRep::measureBand(QRBand* band) const
{
    // The designed height is the minimum. Each enabled element may extend it to its Top plus its
    // print height, except stretching shapes, which take their height from the band.
    qreal h = band->Height;
    for (const auto& e : band->elements()) {
        if (!e->Enabled)
            continue;
        if (auto* s = dynamic_cast<QRShape*>(e.get()); s && (s->StretchToBand || s->StretchWith))
            continue;
        h = std::max(h, e->Top + e->printHeight());
    }
    return h;
}

void QuickRep::placeBand(Run& run, QRBand* band, qreal top, qreal height, ReportItem::Frame frame)
{
    ReportPage& page = run.out.pages.back();
    // line numbers every band placed in the run, and every item of this band is tagged with that
    // number.
    const int line = run.out.lineCount++;
    const size_t first = page.items.size();
    const qreal left = Margins.left(), width = bandWidth();
    for (const auto& e : band->elements()) {
        if (!e->Enabled)
            continue;
        qreal h = e->printHeight();
        qreal x = e->pageLeft(left, width);
        qreal w = e->Width;
        if (auto* s = dynamic_cast<QRShape*>(e.get())) {
            // StretchToBand shapes fill from their Top to the band's bottom, StretchWith shapes
            // follow another element's height, and FullWidth shapes span the whole band width.
            if (s->StretchToBand)
                h = std::max(height - s->Top, qreal(0));
            else if (s->StretchWith)
                h = s->StretchWith->printHeight();
            if (s->FullWidth) {
                x = left;
                w = width;
            }
        }
        e->produce(QRectF(x, top + e->Top, w, h), page.items);
    }
    // Only the items that this band has just appended are tagged.
    for (size_t i = first; i < page.items.size(); ++i) {
        page.items[i].line = line;
        page.items[i].frame = frame;
    }
}

void QuickRep::printFrameBand(Run& run, QRBand* band, bool footer)
{
    if (!band || !band->Enabled)
        return;
    bool print = true;
    if (band->BeforePrint)
        band->BeforePrint(*band, print);
    if (!print)
        return;
    // A footer keeps its designed height and is anchored to the page bottom; a header is measured
    // and placed at the running position.
    const qreal h = footer ? band->Height : measureBand(band);
    const qreal top = footer ? Margins.top() + pageHeight() - band->Height : run.y;
    placeBand(run, band, top, h, footer ? ReportItem::Frame::PageFooter : ReportItem::Frame::PageHeader);
    // A footer does not advance y; newPage already reserved its room in run.bottom.
    if (!footer)
        run.y += h;
    if (band->AfterPrint)
        band->AfterPrint(*band);
}

void QuickRep::newPage(Run& run, bool first)
{
    ReportPage page;
    page.orientation = orientation_;
    page.size = orientation_ == QPageLayout::Portrait ? PageSize : PageSize.transposed();
    run.out.pages.push_back(std::move(page));
    // The page number is set before OnPage and before the headers print, so system data on a
    // header shows the new page's number.
    pageNumber_ = run.out.count();
    if (OnPage)
        OnPage(pageNumber_);
    run.y = Margins.top();
    QRBand* footer = band(BandType::PageFooter);
    // The footer's room is reserved on every page while the footer is enabled, including the last
    // page when LastPageFooter is off.
    run.bottom = Margins.top() + pageHeight() - (footer && footer->Enabled ? footer->Height : 0);
    // The column header is left out on the first page because generate prints it there after the
    // title.
    if (!first || FirstPageHeader)
        printFrameBand(run, band(BandType::PageHeader), false);
    if (!first)
        printFrameBand(run, band(BandType::ColumnHeader), false);
    run.bodyTop = run.y;
}

void QuickRep::endPage(Run& run, bool last)
{
    if (!last || LastPageFooter)
        printFrameBand(run, band(BandType::PageFooter), true);
}

void QuickRep::printBand(Run& run, QRBand* b)
{
    if (!b || !b->Enabled)
        return;
    bool print = true;
    if (b->BeforePrint)
        b->BeforePrint(*b, print);
    if (!print)
        return;
    // A forced break happens only when the body already holds something, so no empty page is
    // produced.
    if (b->ForceNewPage && run.y > run.bodyTop) {
        endPage(run, false);
        newPage(run, false);
    }
    // Counters are raised before measuring and placing, so produce sees the count including this
    // print.
    for (const auto& e : b->elements())
        if (auto* c = dynamic_cast<QRCount*>(e.get()))
            ++c->count_;
    const qreal h = measureBand(b);
    // A band that does not fit moves to a new page, unless the body is still empty; then it is
    // placed anyway and may run past the bottom.
    if (run.y + h > run.bottom && run.y > run.bodyTop) {
        endPage(run, false);
        newPage(run, false);
    }
    placeBand(run, b, run.y, h, ReportItem::Frame::None);
    run.y += h;
    if (b->AfterPrint)
        b->AfterPrint(*b);
    // The child band and then this band's sub-details follow, through the same page-break logic.
    if (b->ChildBand)
        printBand(run, b->ChildBand);
    printSubDetails(run, b);
}

void QuickRep::printSubDetails(Run& run, QRBand* master)
{
    for (const auto& sd : subDetails_) {
        if (sd->Master != master || !sd->Enabled)
            continue;
        // Reopen lets the caller refresh the sub-detail's dataset for the current master row
        // before its records are counted.
        if (sd->Reopen)
            sd->Reopen(*sd);
        db::Query* ds = sd->DataSet;
        const int n = ds && ds->active() ? ds->recordCount() : 0;
        // An empty dataset is skipped unless PrintIfEmpty is set, in which case only the header
        // and footer print.
        if (n == 0 && !sd->PrintIfEmpty)
            continue;
        // The sub-detail dataset returns to its previous record after its rows have been walked.
        DatasetScope scope(ds);
        printBand(run, sd->Header);
        for (int r = 0; r < n; ++r) {
            ds->setRecNo(r);
            printBand(run, sd->Detail);
        }
        printBand(run, sd->Footer);
    }
}

// Estimates the height of group g starting at fromRow. It adds the headers of g and its inner
// groups, the detail bands of each row until g's key changes, and g's own footer. Inner footers
// are not counted, and the cursor is put back on fromRow.
qreal QuickRep::groupHeight(int group, int fromRow, const std::vector<QString>& keys) const
{
    // Heights of the group's header, its rows' details and its footer, measured on each row.
    const int n = DataSet->recordCount();
    const size_t g = size_t(group);
    qreal h = 0;
    for (size_t k = g; k < groups_.size(); ++k)
        if (groups_[k]->Header && groups_[k]->Header->Enabled)
            h += measureBand(groups_[k]->Header);
    for (int r = fromRow; r < n; ++r) {
        // keys is row-major: row r, group g sits at r * group count + g.
        if (r > fromRow && keys[size_t(r) * groups_.size() + g] != keys[size_t(fromRow) * groups_.size() + g])
            break;
        DataSet->setRecNo(r);
        for (const auto& b : bands_)
            if (b->Type == BandType::Detail && b->Enabled)
                h += measureBand(b.get());
    }
    if (groups_[g]->Footer && groups_[g]->Footer->Enabled)
        h += groups_[g]->Footer->Height;
    DataSet->setRecNo(fromRow);
    return h;
}

ReportPages QuickRep::generate()
{
    // generating_ is true for the whole run and is cleared even when an exception leaves generate.
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        ~Flag() { f = false; }
    } flag(generating_);
    printDateTime_ = QDateTime::currentDateTime();
    pageNumber_ = 0;
    beforeGenerate();
    if (BeforePrint)
        BeforePrint(*this);
    // Counters restart at zero on each run, so repeated exports give the same numbers.
    for (const auto& b : bands_)
        for (const auto& e : b->elements())
            if (auto* c = dynamic_cast<QRCount*>(e.get()))
                c->count_ = 0;

    Run run;
    // The main dataset's record and views are restored when generate returns.
    DatasetScope scope(DataSet);
    newPage(run, true);
    // The title prints as an ordinary band, after the first page's header when one is printed.
    printBand(run, band(BandType::Title));
    printFrameBand(run, band(BandType::ColumnHeader), false);
    run.bodyTop = run.y;

    std::vector<QRBand*> details;
    for (const auto& b : bands_)
        if (b->Type == BandType::Detail)
            details.push_back(b.get());

    const int n = DataSet && DataSet->active() ? DataSet->recordCount() : 0;
    const size_t ng = groups_.size();
    // Group keys of every row, read once.
    std::vector<QString> keys(size_t(n) * ng);
    for (size_t g = 0; g < ng; ++g) {
        const QRGroup& grp = *groups_[g];
        const int field = grp.KeyField.isEmpty() ? -1 : DataSet->fieldByName(grp.KeyField).index();
        for (int r = 0; r < n; ++r) {
            if (grp.Key) {
                DataSet->setRecNo(r);
                keys[size_t(r) * ng + g] = grp.Key();
            } else if (field >= 0) {
                keys[size_t(r) * ng + g] = db::exactTextAt(*DataSet, r, field);
            }
        }
    }
    auto key = [&](int r, size_t g) -> const QString& { return keys[size_t(r) * ng + g]; };

    for (int r = 0; r < n; ++r) {
        DataSet->setRecNo(r);
        // changed is the outermost group whose key differs from the previous row, and every group
        // from it inward restarts. For example, keys going from (A, X) to (A, Y) give changed = 1,
        // so only the inner header prints.
        size_t changed = ng;
        for (size_t g = 0; g < ng; ++g)
            if (r == 0 || key(r, g) != key(r - 1, g)) {
                changed = g;
                break;
            }
        for (size_t g = changed; g < ng; ++g) {
            QRGroup& grp = *groups_[g];
            for (const auto& b : bands_)
                for (const auto& e : b->elements())
                    if (auto* c = dynamic_cast<QRCount*>(e.get()); c && c->ResetGroup == &grp)
                        c->count_ = 0;
            if (run.y > run.bodyTop) {
                // Only a group after the first row is forced onto a new page, and only when the
                // body already holds something.
                bool breakPage = grp.ForceNewPage && r > 0;
                if (!breakPage && grp.KeepTogether) {
                    const qreal h = groupHeight(int(g), r, keys);
                    // KeepTogether moves a group to a new page only when it would not fit here but
                    // would fit on an empty body; a group taller than the body simply starts here.
                    breakPage = run.y + h > run.bottom && h <= run.bottom - run.bodyTop;
                }
                if (breakPage) {
                    endPage(run, false);
                    newPage(run, false);
                }
            }
            printBand(run, grp.Header);
        }
        for (QRBand* d : details)
            printBand(run, d);
        // Row r is selected again before its footers print, in case printing the details moved the
        // cursor.
        DataSet->setRecNo(r);
        // Footers of the groups that end with this row, innermost first.
        size_t ending = ng;
        // ending is the outermost group whose key changes after this row; at the last row every
        // group ends.
        for (size_t g = 0; g < ng; ++g)
            if (r == n - 1 || key(r + 1, g) != key(r, g)) {
                ending = g;
                break;
            }
        // The loop counts down from the last group to ending, so inner footers print before outer
        // ones.
        for (size_t g = ng; g-- > ending;)
            printBand(run, groups_[g]->Footer);
    }
    printBand(run, band(BandType::Summary));
    endPage(run, true);

    // Only items flagged as page-count items have "%N" replaced, so a literal "%N" elsewhere
    // stays.
    const QString count = QString::number(run.out.count());
    for (ReportPage& p : run.out.pages)
        for (ReportItem& it : p.items)
            if (it.pageCount)
                it.text.replace(QLatin1String("%N"), count);
    if (AfterPrint)
        AfterPrint(*this);
    return std::move(run.out);
}

void QuickRep::exportToPdf(const QString& fileName)
{
    // Each export calls generate afresh, so its callbacks run again and its counters restart.
    reportpages::writePdf(generate(), fileName, ReportTitle);
}

void QuickRep::exportToXlsx(const QString& fileName)
{
    reportxlsx::write(generate(), fileName);
}

} // namespace norva::fw
