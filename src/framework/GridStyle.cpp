/*
 * Builds the fixed set of grid styles and the two sheets that point into it, and applies a sheet
 * to a table view. applyGridStyle installs a GridStyleDelegate holding a copy of the sheet, which
 * colours cells by row parity, edits number fields of a dataset model as plain text and shows cut
 * texts as tooltips. It also sets the view's palette, style sheet, header fonts and row height.
 * The sheets hold raw pointers into the styles of the static repository from main().
 */
#include "framework/GridStyle.h"

#include "db/Query.h"
#include "db/QueryModel.h"

#include "framework/CellPainter.h"
#include "framework/DBControls.h"
#include "framework/Exceptions.h"
#include "framework/Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QPalette>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace norva::fw {

QFont verdana8()
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    // The style hint lets the font fall back to a sans-serif face when Verdana is missing.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont tahoma10(bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(10);
    f.setStyleHint(QFont::SansSerif);
    f.setBold(bold);
    return f;
}

namespace {

// The navy of both selection styles and of the preview text; the button face below colours the
// footer, indicator and band header and the group row's text.
const QColor kNavySelection(10, 36, 106);
const QColor kButtonFace(212, 208, 200);

TcxStyle make(int n, QColor bg, QColor fg, QFont font)
{
    // n is the one-based style number, so make(1, ...) is cxStyle1, stored at styles_[0].
    return TcxStyle{QStringLiteral("cxStyle%1").arg(n), bg, fg, std::move(font)};
}

} // namespace

StyleRepository::StyleRepository()
{
    const QFont v = verdana8();
    styles_[0] = make(1, Qt::white, Qt::black, v);                        // content
    styles_[1] = make(2, QColor(241, 240, 237), Qt::black, v);            // even rows
    styles_[2] = make(3, Qt::white, Qt::black, v);                        // odd rows
    styles_[3] = make(4, kButtonFace, Qt::black, v);                      // footer
    styles_[4] = make(5, QColor(128, 128, 128), kButtonFace, v);          // group row
    styles_[5] = make(6, QColor(58, 110, 165), Qt::white, v);             // group-by box
    styles_[6] = make(7, QColor(222, 222, 188), QColor(), v);             // header
    styles_[7] = make(8, kNavySelection, Qt::white, v);                   // inactive selection
    styles_[8] = make(9, kButtonFace, Qt::black, v);                      // indicator
    styles_[9] = make(10, Qt::white, kNavySelection, v);                  // preview
    styles_[10] = make(11, kNavySelection, Qt::white, v);                 // selection
    styles_[11] = make(12, kButtonFace, Qt::black, tahoma10());           // band header
    // cxStyle13..23: the colour set of cxStyle1..11 again in Tahoma 10, every second one bold,
    // for descendants that mark single columns.
    for (int k = 0; k < 11; ++k) {
        const TcxStyle& base = styles_[size_t(k)];
        // k runs 0..10, copying styles_[0..10] into styles_[12..22]; odd k is bold, so k=1 gives
        // cxStyle14 in the even-row colours, bold. The header copy, cxStyle19, keeps its invalid
        // text colour.
        styles_[size_t(12 + k)] = make(13 + k, base.color, base.textColor, tahoma10(k % 2 == 1));
    }

    // Takes addresses into this object's styles_, so the sheets are valid only while this
    // repository lives; main() keeps it for the whole run.
    auto sheet = [this](const QString& name) {
        TcxStyleSheet s;
        s.name = name;
        s.caption = QStringLiteral("Windows Standard");
        s.content = &styles_[0];
        s.contentEven = &styles_[1];
        s.contentOdd = &styles_[2];
        s.footer = &styles_[3];
        s.group = &styles_[4];
        s.groupByBox = &styles_[5];
        s.header = &styles_[6];
        s.inactive = &styles_[7];
        s.indicator = &styles_[8];
        s.preview = &styles_[9];
        s.selection = &styles_[10];
        return s;
    };
    default_ = sheet(QStringLiteral("Default"));
    default2_ = sheet(QStringLiteral("Default2"));
    // Default2 differs from Default only by its name and the band header style.
    default2_.bandHeader = &styles_[11];
}

const StyleRepository& StyleRepository::main()
{
    // Built on the first call; C++ runs that initialisation once, even across threads.
    static const StyleRepository repo;
    return repo;
}

const TcxStyle& StyleRepository::style(int n) const
{
    // Example: style(0) and style(24) both give cxStyle1; style(23) gives styles_[22].
    if (n < 1 || n > int(styles_.size()))
        n = 1;
    return styles_[size_t(n - 1)];
}

// ---- delegate -----------------------------------------------------------------------------

GridStyleDelegate::GridStyleDelegate(const TcxStyleSheet& sheet, QObject* parent)
    : QStyledItemDelegate(parent)
    , sheet_(sheet)
{
}

void GridStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Row 0 is even, so the first row takes contentEven; a sheet without the parity style falls
    // back to content.
    const TcxStyle* row = (index.row() % 2 == 0) ? sheet_.contentEven : sheet_.contentOdd;
    if (!row)
        row = sheet_.content;
    if (row) {
        // A colour the model asks for (a screen's own painting) wins over the sheet.
        if (!index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = row->color;
        // A style without a valid text colour leaves the palette's text colour as it is.
        if (!index.data(Qt::ForegroundRole).isValid() && row->textColor.isValid())
            option->palette.setColor(QPalette::Text, row->textColor);
        if (!index.data(Qt::FontRole).isValid())
            option->font = row->font;
    }
    const TcxStyle* sel = sheet_.selection;
    // Without an inactive style the unfocused selection looks like the focused one.
    const TcxStyle* inact = sheet_.inactive ? sheet_.inactive : sel;
    if (sel) {
        option->palette.setColor(QPalette::Active, QPalette::Highlight, sel->color);
        option->palette.setColor(QPalette::Active, QPalette::HighlightedText, sel->textColor);
    }
    if (inact) {
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, inact->color);
        option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText, inact->textColor);
    }
}

void GridStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    paintCell(painter, opt);
}

namespace {

// The dataset field behind a cell of a dataset model; nullptr for any other model.
const db::Field* cellField(const QModelIndex& index)
{
    const auto* model = qobject_cast<const db::QueryModel*>(index.model());
    db::Query* q = model ? model->query() : nullptr;
    const int field = model ? model->fieldOf(index.column()) : -1;
    // Null for other models, a closed query or a column that maps to no field, so callers fall
    // back to the base delegate.
    if (!q || !q->active() || field < 0 || field >= q->fieldCount())
        return nullptr;
    return &q->field(field);
}

// A number cell edited through the delegate's own text editor.
bool editsAsNumberText(const QStyledItemDelegate& d, const QModelIndex& index)
{
    const db::Field* f = cellField(index);
    return !d.itemEditorFactory() && f && f->dataType() == db::DataType::Number;
}

// Dynamic property that marks editors made here, so setEditorData and setModelData leave any other
// editor to the base delegate.
const char* const kNumberEditor = "norvaNumberEditor";

} // namespace

QWidget* GridStyleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!editsAsNumberText(*this, index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* e = new QLineEdit(parent);
    e->setProperty(kNumberEditor, true);
    e->setFrame(false);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Accepts an optional leading minus and any mix of digits, dots and commas, so "1.2,3" gets
    // through and is judged by parseFieldText on commit. The validator is a child of the editor
    // and is freed with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9.,]*")), e));
    return e;
}

void GridStyleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    const db::Field* f = cellField(index);
    if (!e || !e->property(kNumberEditor).toBool() || !f) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Starts from the raw stored value, not the display text, rendered with the field's display
    // format.
    e->setText(valueEditText(index.data(db::QueryModel::RawValueRole), f->dataType(), f->displayFormat()));
}

void GridStyleDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    const db::Field* f = cellField(index);
    if (!e || !e->property(kNumberEditor).toBool() || !f) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant old = index.data(db::QueryModel::RawValueRole);
    // Comparing against the same rendering that filled the editor detects an unchanged text;
    // writing it back would cut the value to the decimals shown.
    if (e->text() == valueEditText(old, f->dataType(), f->displayFormat()))
        return; // untouched: the stored value keeps every decimal it has
    bool ok = false;
    const QVariant v = parseFieldText(f->dataType(), e->text(), &ok);
    if (!ok) {
        // The parent is the view when applyGridStyle created the delegate; the cell keeps its old
        // value.
        handleException(parent(), Error(invalidValueMessage(e->text(), *f)));
        return;
    }
    model->setData(index, v, Qt::EditRole);
}

bool GridStyleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A tooltip that the model supplies is shown by the base delegate unchanged.
    if (index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The text counts as cut when its width exceeds the cell less the focus margin on both sides;
    // an empty text never does.
    const bool cut = !text.isEmpty() && QFontMetrics(opt.font).horizontalAdvance(text) > opt.rect.width() - 2 * margin;
    if (!cut) {
        QToolTip::hideText();
        event->ignore();
        // Returning true with the event ignored keeps the base delegate from showing a tooltip for
        // a text that fits, and hides any tooltip still shown.
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), opt.rect);
    return true;
}

// ---- header -------------------------------------------------------------------------------

void fitColumnsToContents(QTableView* view)
{
    QHeaderView* h = view->horizontalHeader();
    const int room = view->viewport()->width();
    const int widest = std::max(80, room * 2 / 3);
    int total = 0;
    int last = -1;
    // Walks visual positions, so last ends as the rightmost shown column, whatever its logical
    // index.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (view->isColumnHidden(logical))
            continue;
        view->resizeColumnToContents(logical);
        const int w = std::min(view->columnWidth(logical) + 8, widest);
        view->setColumnWidth(logical, w);
        total += w;
        last = logical;
    }
    if (last >= 0 && total < room)
        view->setColumnWidth(last, view->columnWidth(last) + room - total);
}

void applyColumnCaption(QTableView* view, int logical, db::Field* field, const QString& caption, int width)
{
    // The label is replaced only while it still equals the field name ignoring case, that is when
    // no other label was set; an empty caption never replaces it.
    if (field && !caption.isEmpty() && field->displayLabel().compare(field->fieldName(), Qt::CaseInsensitive) == 0)
        field->setDisplayLabel(caption);
    const int needed = view->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 16;
    // A positive width sets max(width, needed); otherwise the column only grows to fit the
    // caption. Example: width 0, needed 90, current 120 leaves 120; width 50, needed 90 sets 90.
    if (width > 0 || needed > view->columnWidth(logical))
        view->setColumnWidth(logical, std::max(width, needed));
}

TitledHeader::TitledHeader(QWidget* parent, std::function<QString(int)> title,
                           std::function<Qt::Alignment(int)> alignment)
    : QHeaderView(Qt::Horizontal, parent)
    , title_(std::move(title))
    , alignment_(std::move(alignment))
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TitledHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (title_) {
        const QString t = title_(logicalIndex);
        // A null title keeps the model's text; an empty but non-null one blanks the section.
        if (!t.isNull())
            option->text = t;
    }
    if (alignment_) {
        const Qt::Alignment a = alignment_(logicalIndex);
        // A zero alignment keeps the default; any other is combined with vertical centring.
        if (a)
            option->textAlignment = a | Qt::AlignVCenter;
    }
}

QSize TitledHeader::sectionSizeFromContents(int logicalIndex) const
{
    // The header's size hint measures up to 200 sections after each model reset, before the
    // view hides those it does not show: laying out their texts was most of a reset's cost for
    // models with hundreds of fields.
    if (shown_ && !shown_(logicalIndex))
        return {0, 0};
    // The height still comes from the base measure; only the width follows the title, plus 16
    // pixels.
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (title_) {
        const QString t = title_(logicalIndex);
        if (!t.isNull())
            s.setWidth(fontMetrics().horizontalAdvance(t) + 16);
    }
    return s;
}

IndicatorHeader::IndicatorHeader(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    // Fixed at 12 pixels; sectionSizeFromContents also reports 12 so the header's own measuring
    // agrees.
    setFixedWidth(12);
}

QSize IndicatorHeader::sectionSizeFromContents(int logicalIndex) const
{
    return QSize(12, QHeaderView::sectionSizeFromContents(logicalIndex).height());
}

void IndicatorHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    // Saved and restored because the pen, brush and antialiasing change below.
    p->save();
    p->fillRect(rect, color_);
    // Lighter top and left edges and darker bottom and right edges draw a raised bevel.
    p->setPen(color_.lighter(130));
    p->drawLine(rect.topLeft(), rect.topRight());
    p->drawLine(rect.topLeft(), rect.bottomLeft());
    p->setPen(color_.darker(140));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->drawLine(rect.topRight(), rect.bottomRight());
    const QAbstractItemModel* m = model();
    // The state is read from column 0 of the row; without a model it is 0, and like any state not
    // listed below it draws no marker.
    const int state = m ? m->index(logicalIndex, 0).data(db::QueryModel::RowStateRole).toInt() : 0;
    const QPointF c = QRectF(rect).center();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::black);
    p->setBrush(Qt::black);
    switch (state) {
    case db::QueryModel::CurrentRow:
        // A right-pointing triangle about 4.5 by 8 pixels around the centre.
        p->drawPolygon(QPolygonF({{c.x() - 2, c.y() - 4}, {c.x() + 2.5, c.y()}, {c.x() - 2, c.y() + 4}}));
        break;
    case db::QueryModel::EditingRow:
        p->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        p->drawLine(QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y() - 4));
        p->drawLine(QPointF(c.x() - 2, c.y() + 4), QPointF(c.x() + 2, c.y() + 4));
        break;
    case db::QueryModel::InsertingRow:
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
    default:
        break;
    }
    p->restore();
}

// ---- views --------------------------------------------------------------------------------

namespace {

QString rgb(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QString sectionSheet(const char* selector, const TcxStyle* s)
{
    if (!s)
        return {};
    QString css = QStringLiteral("%1 { background-color: %2; border: 0px; border-right: 1px solid "
                                 "rgb(160,160,140); border-bottom: 1px solid rgb(160,160,140); "
                                 "padding: 2px 4px;")
                      .arg(QLatin1String(selector), rgb(s->color));
    // An invalid text colour leaves out the color rule, keeping the view's own.
    if (s->textColor.isValid())
        css += QStringLiteral(" color: %1;").arg(rgb(s->textColor));
    css += QLatin1String(" }");
    return css;
}

} // namespace

void applyGridStyle(QTableView* view, const TcxStyleSheet& sheet)
{
    auto* old = view->itemDelegate();
    view->setItemDelegate(new GridStyleDelegate(sheet, view));
    // Only a delegate the view owns is deleted, and later through the event loop; one parented
    // elsewhere is left to its owner.
    if (old && old->parent() == view)
        old->deleteLater();

    QPalette pal = view->palette();
    if (sheet.content) {
        pal.setColor(QPalette::Base, sheet.content->color);
        pal.setColor(QPalette::Text, sheet.content->textColor);
    }
    if (sheet.selection) {
        pal.setColor(QPalette::Active, QPalette::Highlight, sheet.selection->color);
        pal.setColor(QPalette::Active, QPalette::HighlightedText, sheet.selection->textColor);
    }
    const TcxStyle* inact = sheet.inactive ? sheet.inactive : sheet.selection;
    if (inact) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, inact->color);
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, inact->textColor);
    }
    view->setPalette(pal);
    if (sheet.content)
        view->setFont(sheet.content->font);
    view->setGridStyle(Qt::SolidLine);
    // The area past the last row and column is the grid's own background, as in a table.
    QString css = QStringLiteral("QTableView { background-color: %1; gridline-color: rgb(220,218,210);")
                      .arg(rgb(sheet.content ? sheet.content->color : QColor(Qt::white)));
    if (sheet.selection)
        css += QStringLiteral(" selection-background-color: %1; selection-color: %2;")
                   .arg(rgb(sheet.selection->color), rgb(sheet.selection->textColor));
    css += QLatin1String(" }");
    // The column header's sections are styled from the view's own sheet, one sheet per view: a
    // sheet of the header's own made every grid polish its header's widgets a second time.
    if (sheet.header)
        css += QLatin1Char(' ') + sectionSheet("QHeaderView::section:horizontal", sheet.header);
    view->setStyleSheet(css);

    if (sheet.header)
        view->horizontalHeader()->setFont(sheet.header->font);
    if (sheet.indicator) {
        view->verticalHeader()->setFont(sheet.indicator->font);
        if (auto* ind = qobject_cast<IndicatorHeader*>(view->verticalHeader()))
            ind->setColor(sheet.indicator->color);
        else
            view->verticalHeader()->setStyleSheet(sectionSheet("QHeaderView::section", sheet.indicator));
    }
    // Rows are the content font's height plus 6 pixels; that is also the minimum, so they cannot
    // be resized below it.
    const int rowHeight = QFontMetrics(sheet.content ? sheet.content->font : view->font()).height() + 6;
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
}

} // namespace norva::fw
