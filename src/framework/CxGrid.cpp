/*
 * Shows a database query in a table with an optional band bar above it and an optional footer bar
 * below, stacked by TcxGrid. TcxGridDBTableView reads its Query through a data source into a
 * QueryModel. It matches each header section to its own column object by the field name the model
 * reports, and at each model reset it hides every section, then shows, orders and sizes those that
 * have a column. The view's current row and the dataset's current row follow each other, with
 * syncing_ blocking the echo. Footer totals are worked out lazily from the dataset's rows, and
 * CxDelegate adds pick-list editing, check-box cells and a custom-draw hook.
 */
#include "framework/CxGrid.h"

#include "db/DisplayFormat.h"

#include "framework/Exceptions.h"
#include "framework/Guard.h"
#include "framework/PickListEditor.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>


namespace norva::fw {

using db::Query;
using db::QueryModel;

// ---- formatFloat --------------------------------------------------------------------------

QString formatFloat(const QString& pattern, double value)
{
    // One implementation of the display masks for fields and footers alike.
    return db::detail::formatNumber(value, pattern);
}

// ---- columns ------------------------------------------------------------------------------

db::Field* TcxGridDBColumn::Field() const
{
    // Null when the view has no data source, the source has no dataset, or the dataset is closed.
    Query* q = GridView ? GridView->DataSet() : nullptr;
    return q && q->active() ? q->findField(FieldName) : nullptr;
}

// ---- painting helpers ---------------------------------------------------------------------

class CxDelegate : public GridStyleDelegate {
public:
    CxDelegate(TcxGridDBTableView* view, const TcxStyleSheet& sheet)
        : GridStyleDelegate(sheet, view)
        , view_(view)
    {
    }

    // A column with pick items is edited with the drop-down list; every other cell as before.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A section whose field has no column object gets null here, so that cell falls back to
        // the base editor.
        TcxGridDBColumn* col = view_->columnAtSection(index.column());
        if (col && !col->PickItems.isEmpty())
            return new PickListEditor(col->PickItems, col->PickFreeText, parent);
        return GridStyleDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The pick list is given the field's raw value, not its formatted display text.
        if (auto* pick = qobject_cast<PickListEditor*>(editor))
            pick->setValue(index.data(QueryModel::RawValueRole));
        else
            GridStyleDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* pick = qobject_cast<PickListEditor*>(editor);
        if (!pick) {
            GridStyleDelegate::setModelData(editor, model, index);
            return;
        }
        const QVariant v = pick->value();
        const QVariant old = index.data(QueryModel::RawValueRole);
        // Null-ness and text are compared: an old 1 and a picked "1" count as equal and write
        // nothing, while an old null and a picked "" differ and are written.
        if (v.isNull() == old.isNull() && v.toString() == old.toString())
            return; // unchanged: the row is not put in edit
        model->setData(index, v, Qt::EditRole);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        GridStyleDelegate::initStyleOption(option, index);
        TcxGridDBColumn* col = view_->columnAtSection(index.column());
        // An Alignment with no flags keeps the alignment set by the base delegate.
        if (col && col->Alignment)
            option->displayAlignment = col->Alignment;
        // A check-box cell shows no text; paint draws only the indicator for it.
        if (col && col->kind == TcxGridDBColumn::Kind::CheckBox)
            option->text.clear();
        // The hook can change colours or font per cell through the option. Its exceptions are only
        // logged, because painting has no way to report them to the user.
        if (view_->OnCustomDrawCell && col) {
            try {
                view_->OnCustomDrawCell(index.row(), col, *option);
            } catch (const std::exception& e) {
                qWarning("norva: cell painting failed: %s", e.what());
            }
        }
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        GridStyleDelegate::paint(p, option, index);
        TcxGridDBColumn* col = view_->columnAtSection(index.column());
        if (!col || col->kind != TcxGridDBColumn::Kind::CheckBox)
            return;
        const QVariant raw = index.data(QueryModel::RawValueRole);
        // A null value is always unchecked; otherwise the trimmed text must equal ValueChecked, so
        // "S " counts as checked when ValueChecked is "S".
        const bool checked = !raw.isNull() && raw.toString().trimmed() == col->ValueChecked;
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        const QSize s = QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), nullptr);
        // The indicator is capped at 16×16 and centred: with a cell centred at (50,10) and a 13×13
        // box, it is drawn at (44,4).
        const int w = std::min(s.width(), 16), h = std::min(s.height(), 16);
        box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, nullptr);
    }

private:
    TcxGridDBTableView* view_;
};

namespace {

// Horizontal span of a section in the coordinates of the grid container.
QRect sectionSpan(const TcxGridDBTableView* v, int logical, const QWidget* target)
{
    const QHeaderView* h = v->horizontalHeader();
    // The viewport position already includes the horizontal scroll, so the bars line up with the
    // scrolled sections.
    const int x = h->sectionViewportPosition(logical);
    const QPoint origin = v->viewport()->mapTo(v->grid(), QPoint(x, 0));
    const QPoint local = target->mapFrom(v->grid(), origin);
    return QRect(local.x(), 0, h->sectionSize(logical), target->height());
}

class BandBar : public QWidget {
public:
    BandBar(TcxGridDBTableView* view, QWidget* parent)
        : QWidget(parent)
        , view_(view)
    {
        // One line of the bar's fallback font plus 8 pixels of padding.
        setFixedHeight(QFontMetrics(tahoma10()).height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TcxStyle* s = view_->styleSheetUsed().bandHeader;
        const QColor bg = s ? s->color : QColor(212, 208, 200);
        // The whole bar gets a slightly darker shade first, so gaps between bands stay visible.
        p.fillRect(rect(), bg.darker(104));
        p.setFont(s ? s->font : tahoma10());
        p.setPen(s && s->textColor.isValid() ? s->textColor : Qt::black);
        const QStringList captions = view_->bandCaptions();
        for (int b = 0; b < captions.size(); ++b) {
            QRect span;
            // A band spans from its leftmost to its rightmost shown column; a shown column of
            // another band lying between them is covered too.
            for (TcxGridDBColumn* c : view_->Columns()) {
                if (c->BandIndex != b || !c->Visible)
                    continue;
                const int logical = view_->queryModel()->columnOf(c->FieldName);
                if (logical < 0 || view_->isColumnHidden(logical))
                    continue;
                span = span.united(sectionSpan(view_, logical, this));
            }
            // When no column of the band is shown, the span stays a null rectangle and the band is
            // not drawn.
            if (span.isNull())
                continue;
            p.fillRect(span.adjusted(0, 0, -1, -1), bg);
            p.drawRect(span.adjusted(0, 0, -1, -1));
            p.drawText(span, Qt::AlignCenter, captions.at(b));
        }
    }

private:
    TcxGridDBTableView* view_;
};

class FooterBar : public QWidget {
public:
    FooterBar(TcxGridDBTableView* view, const std::vector<TcxFooterSummary>* sums, QWidget* parent)
        : QWidget(parent)
        , view_(view)
        , sums_(sums)
    {
        setFixedHeight(QFontMetrics(verdana8()).height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TcxStyle* s = view_->styleSheetUsed().footer;
        p.fillRect(rect(), s ? s->color : QColor(212, 208, 200));
        p.setFont(s ? s->font : verdana8());
        p.setPen(s && s->textColor.isValid() ? s->textColor : Qt::black);
        for (const TcxFooterSummary& sum : *sums_) {
            const int logical = view_->queryModel()->columnOf(sum.FieldName);
            if (logical < 0 || view_->isColumnHidden(logical))
                continue;
            // Each total is drawn inside its column's span, inset 3 pixels at the sides and 2 at
            // top and bottom, aligned right.
            const QRect r = sectionSpan(view_, logical, this).adjusted(3, 2, -3, -2);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, view_->footerText(sum.FieldName));
        }
    }

private:
    TcxGridDBTableView* view_;
    const std::vector<TcxFooterSummary>* sums_;
};

} // namespace

// ---- TcxGrid ------------------------------------------------------------------------------

TcxGrid::TcxGrid(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    // No margins or spacing, so the bars meet the table's edges and their spans line up with its
    // sections.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void TcxGrid::adopt(TcxGridDBTableView* view, QWidget* bands, QWidget* footer)
{
    view_ = view;
    layout_->addWidget(bands);
    // Only the table stretches; the bars keep the fixed heights they set themselves.
    layout_->addWidget(view, 1);
    layout_->addWidget(footer);
}

// ---- TcxGridDBTableView -------------------------------------------------------------------

TcxGridDBTableView::TcxGridDBTableView(TcxGrid* grid)
    : TcxGridDBTableView(grid, StyleRepository::main().Default())
{
}

TcxGridDBTableView::TcxGridDBTableView(TcxGrid* grid, const TcxStyleSheet& sheet)
    : QTableView(grid)
    , grid_(grid)
    , model_(new QueryModel(this))
    , sheet_(sheet)
{
    init();
}

TcxGridDBTableView::~TcxGridDBTableView() = default;

void TcxGridDBTableView::init()
{
    setHorizontalHeader(new TitledHeader(
        this,
        [this](int logical) {
            TcxGridDBColumn* c = columnAtSection(logical);
            return c ? c->Caption : QString();
        },
        [this](int logical) {
            TcxGridDBColumn* c = columnAtSection(logical);
            return c ? c->HeaderAlignment : Qt::Alignment();
        }));
    static_cast<TitledHeader*>(horizontalHeader())->setShownSections(
        [this](int logical) { return columnAtSection(logical) != nullptr; });
    // Sections start at width 0 and shown columns get their width in applyColumns: hiding a
    // section of width 0 does not make the header work out every section's position again, which
    // for views of a dataset with hundreds of fields (the comparison map's price grids) was most of
    // the cost of each reopen.
    horizontalHeader()->setDefaultSectionSize(0);
    setModel(model_);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The overload taking a TcxStyleSheet is called here; it also installs the CxDelegate, so the
    // view has its cell behaviour from construction.
    setStyleSheet(sheet_);

    // Both bars start hidden: the banded view shows the band bar, and setFooterVisible shows the
    // footer.
    auto* bands = new BandBar(this, grid_);
    bands->hide();
    bands_ = bands;
    auto* footer = new FooterBar(this, &summaries_, grid_);
    footer->hide();
    footer_ = footer;
    grid_->adopt(this, bands_, footer_);

    // The model reports failures as exception_ptr; rethrowing lets the std::exception reach the
    // application's handler with its message.
    model_->setErrorHandler([this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handleException(this, e);
        }
    });
    // A reset can change which fields exist or where they sit, so the columns are placed again and
    // the cached totals are dropped.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        updateFooter();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, &TcxGridDBTableView::updateFooter);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TcxGridDBTableView::updateFooter);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TcxGridDBTableView::updateFooter);
    connect(model_, &QueryModel::currentRowChanged, this, &TcxGridDBTableView::followDataset);
    // A move made by the user is pushed to the dataset only when the row changes and not while
    // followDataset is moving the view, which would otherwise echo back.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex& prev) {
                if (!syncing_ && cur.isValid() && cur.row() != prev.row())
                    model_->setCurrentIndex(cur);
            });
    // The bars work out spans while they paint, so any change of section size, order, layout or
    // scroll only needs a repaint.
    auto repaintBars = [this] {
        bands_->update();
        footer_->update();
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintBars);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaintBars);
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, repaintBars);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintBars);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!OnTitleClick)
            return;
        // The click handler runs under runGuarded; a section without a column object calls
        // nothing.
        runGuarded(this, [&] {
            if (TcxGridDBColumn* c = columnAtSection(logical))
                OnTitleClick(c);
        });
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnDblClick)
            runGuarded(this, [&] { OnDblClick(); });
    });
}

void TcxGridDBTableView::setStyleSheet(const TcxStyleSheet& sheet)
{
    sheet_ = sheet;
    applyGridStyle(this, sheet_);
    // The old delegate is released only if this view owns it, and later, because it may still be
    // in use during the current event.
    auto* old = itemDelegate();
    setItemDelegate(new CxDelegate(this, sheet_));
    if (old && old->parent() == this)
        old->deleteLater();
}

void TcxGridDBTableView::setDataSource(TDataSource* ds)
{
    // Every connection from the previous source to this view is dropped, so its dataSetChanged no
    // longer reaches relink.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = ds;
    if (ds)
        connect(ds, &TDataSource::dataSetChanged, this, &TcxGridDBTableView::relink);
    relink();
}

Query* TcxGridDBTableView::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TcxGridDBTableView::relink()
{
    // Another dataset resets the model, whose reset applies the columns and the footer: done
    // once, not again here (a map's price grids are bound and unbound at every open).
    const bool another = model_->query() != DataSet();
    // The comparison is made before setQuery, since afterwards the model would already hold the
    // new dataset.
    model_->setQuery(DataSet());
    if (another)
        return;
    applyColumns();
    updateFooter();
}

TcxGridDBColumn* TcxGridDBTableView::addColumn(const QString& caption, const QString& fieldName, int width)
{
    auto c = std::make_unique<TcxGridDBColumn>();
    c->GridView = this;
    c->Caption = caption;
    c->FieldName = fieldName;
    c->Width = width;
    columns_.push_back(std::move(c));
    // With ownFieldsOnly_ set, the new field can reset the model. Columns are applied again in any
    // case, because an unchanged field list causes no reset.
    syncFieldSubset();
    applyColumns();
    return columns_.back().get();
}

std::vector<TcxGridDBColumn*> TcxGridDBTableView::Columns() const
{
    std::vector<TcxGridDBColumn*> out;
    for (const auto& c : columns_)
        out.push_back(c.get());
    return out;
}

TcxGridDBColumn* TcxGridDBTableView::columnOfField(const QString& fieldName) const
{
    // Names match ignoring case; when two columns share a field, the first one added wins.
    for (const auto& c : columns_)
        if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

TcxGridDBColumn* TcxGridDBTableView::columnAtSection(int logicalIndex) const
{
    // A section with no field name, or one whose field has no column, gives null.
    const QString name = model_->headerData(logicalIndex, Qt::Horizontal, QueryModel::FieldNameRole).toString();
    return name.isEmpty() ? nullptr : columnOfField(name);
}

void TcxGridDBTableView::setOwnFieldsOnly(bool on)
{
    ownFieldsOnly_ = on;
    syncFieldSubset();
}

void TcxGridDBTableView::syncFieldSubset()
{
    QStringList names;
    // When the option is off, the list passed to the model is empty.
    if (ownFieldsOnly_)
        for (const auto& c : columns_)
            names << c->FieldName;
    // A changed list resets the model, which applies the columns again.
    model_->setFieldSubset(names);
}

void TcxGridDBTableView::columnsChanged()
{
    syncFieldSubset();
    applyColumns();
    bands_->update();
    footer_->update();
}

void TcxGridDBTableView::applyColumns()
{
    const int n = model_->columnCount();
    QHeaderView* h = horizontalHeader();
    // Every section is hidden first, so fields with no column object stay out of view.
    for (int i = 0; i < n; ++i)
        setColumnHidden(i, true);
    int visual = 0;
    for (const auto& c : columns_) {
        const int logical = model_->columnOf(c->FieldName);
        if (logical < 0)
            continue;
        setColumnHidden(logical, !c->Visible);
        // Positions count only columns whose field the model has: with columns A, B (missing) and
        // C, A goes to place 0 and C to place 1. Hidden columns still take a place.
        h->moveSection(h->visualIndex(logical), visual++);
        // A section not sized yet takes the style's default width, as a header's sections do.
        const int natural = style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeHorizontal, nullptr, h);
        // The style's default width is used only when neither the column nor the section has a
        // width yet, which is the case for a new section given the default size 0.
        applyColumnCaption(this, logical, c->Field(), c->Caption,
                           c->Width > 0 || columnWidth(logical) > 0 ? c->Width : natural);
    }
}

void TcxGridDBTableView::setEditing(bool on)
{
    editing_ = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    // Tab goes from cell to cell only where cells are typed in; a read-only grid passes it on
    // to the next control, so Tab never stays caught in a list.
    setTabKeyNavigation(on);
}

void TcxGridDBTableView::setFooterVisible(bool on)
{
    footer_->setVisible(on);
}

void TcxGridDBTableView::addFooterSummary(const TcxFooterSummary& s)
{
    summaries_.push_back(s);
    updateFooter();
}

QString TcxGridDBTableView::footerText(const QString& fieldName) const
{
    // On the first call after updateFooter, every summary is computed in one pass; footerTexts_ is
    // kept in step with summaries_ by index.
    if (!footerTextsValid_) {
        footerTexts_.clear();
        Query* q = DataSet();
        for (const TcxFooterSummary& s : summaries_) {
            double total = 0;
            if (q && q->active()) {
                const db::Field* f = q->findField(s.FieldName);
                const int col = f ? f->index() : -1;
                const int rows = q->recordCount();
                for (int r = 0; col >= 0 && r < rows; ++r) {
                    const QVariant v = q->valueAt(r, col);
                    // Nulls count for neither kind: for values 2, null and 3.5, a sum gives 5.5
                    // and a count gives 2.
                    if (v.isNull())
                        continue;
                    total += s.kind == TcxFooterSummary::Kind::Count ? 1.0 : v.toDouble();
                }
            }
            // A closed dataset or a field the dataset lacks gives a total of 0, shown with the
            // pattern ",0.00" when the summary has no Format.
            footerTexts_.push_back(formatFloat(s.Format.isEmpty() ? QStringLiteral(",0.00") : s.Format, total));
        }
        footerTextsValid_ = true;
    }
    // When two summaries name the same field, only the first one's text is shown.
    for (size_t i = 0; i < summaries_.size(); ++i)
        if (summaries_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return footerTexts_[i];
    return {};
}

void TcxGridDBTableView::updateFooter()
{
    // Only marks the cached texts stale; they are computed again when the footer next paints.
    footerTextsValid_ = false;
    if (footer_)
        footer_->update();
}

void TcxGridDBTableView::setSortOrder(TcxGridDBColumn* column, TcxSortOrder order)
{
    // Only one column holds a sort order at a time; the header gets an indicator, and the model's
    // rows are not reordered.
    for (const auto& c : columns_)
        c->SortOrder = TcxSortOrder::soNone;
    if (!column)
        return;
    column->SortOrder = order;
    const int logical = model_->columnOf(column->FieldName);
    QHeaderView* h = horizontalHeader();
    // The indicator is shown only for a real order on a field present in the model.
    h->setSortIndicatorShown(order != TcxSortOrder::soNone && logical >= 0);
    if (logical >= 0)
        h->setSortIndicator(logical, order == TcxSortOrder::soDescending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder);
}

void TcxGridDBTableView::followDataset(int row)
{
    if (syncing_)
        return;
    // A view that selects several rows keeps its selection while the dataset follows the row
    // the user clicked: only a move of the dataset's own brings the view along.
    if (selectionMode() == QAbstractItemView::ExtendedSelection && row >= 0 && currentIndex().row() == row)
        return;
    syncing_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        // The current column is kept if it is shown; otherwise the first shown section in visual
        // order is used, and failing that logicalIndexAt(0), or 0.
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        if (col < 0 || isColumnHidden(col)) {
            const int first = horizontalHeader()->logicalIndexAt(0);
            col = first < 0 ? 0 : first;
            for (int v = 0; v < horizontalHeader()->count(); ++v) {
                const int l = horizontalHeader()->logicalIndex(v);
                if (!isColumnHidden(l)) {
                    col = l;
                    break;
                }
            }
        }
        const QModelIndex idx = model_->index(row, col);
        // The whole row is selected, matching the row selection set in init.
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    syncing_ = false;
}

void TcxGridDBTableView::toggleCheck(const QModelIndex& index)
{
    TcxGridDBColumn* col = columnAtSection(index.column());
    // A toggle needs a check-box column, a view in editing mode, an editable column and a writable
    // model; any other click does nothing.
    if (!col || col->kind != TcxGridDBColumn::Kind::CheckBox || !editing_ || !col->Editing ||
        model_->readOnly())
        return;
    const QVariant raw = index.data(QueryModel::RawValueRole);
    const bool checked = !raw.isNull() && raw.toString().trimmed() == col->ValueChecked;
    db::Field* f = col->Field();
    if (!f)
        return;
    bool ok = false;
    // The value written is the opposite text: with ValueChecked "S" and ValueUnchecked "N", a cell
    // holding "N" gets "S", converted to the field's type.
    const QVariant v = parseFieldText(f->dataType(), checked ? col->ValueUnchecked : col->ValueChecked, &ok);
    if (!ok)
        throw Error(QStringLiteral("Valor inválido para o campo %1.").arg(f->displayLabel()));
    // A null result of the conversion is written as an empty QVariant.
    model_->setData(index, v.isNull() ? QVariant() : v, Qt::EditRole);
}

void TcxGridDBTableView::mousePressEvent(QMouseEvent* e)
{
    // The base handler runs first so that the click moves the current cell before the check box is
    // toggled.
    QTableView::mousePressEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && e->button() == Qt::LeftButton)
        runGuarded(this, [&] { toggleCheck(idx); });
}

void TcxGridDBTableView::keyPressEvent(QKeyEvent* e)
{
    // F4 or Alt+Down on a drop-down cell opens its editor with the list shown.
    const bool dropDown = (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) ||
                          (e->key() == Qt::Key_Down && e->modifiers() == Qt::AltModifier);
    // Once a pick-list column is found, the key is used up even when the view is not editing and
    // no editor opens.
    if (dropDown && currentIndex().isValid() && state() != EditingState) {
        TcxGridDBColumn* col = columnAtSection(currentIndex().column());
        if (col && !col->PickItems.isEmpty()) {
            const QModelIndex idx = currentIndex();
            if (editing_ && edit(idx, EditKeyPressed, e))
                if (auto* pick = qobject_cast<PickListEditor*>(indexWidget(idx)))
                    pick->showPopup();
            return;
        }
    }
    // Space on a check-box cell toggles it instead of reaching the table's own key handling.
    if (e->key() == Qt::Key_Space && currentIndex().isValid()) {
        TcxGridDBColumn* col = columnAtSection(currentIndex().column());
        if (col && col->kind == TcxGridDBColumn::Kind::CheckBox) {
            runGuarded(this, [&] { toggleCheck(currentIndex()); });
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

// ---- banded -------------------------------------------------------------------------------

TcxGridDBBandedTableView::TcxGridDBBandedTableView(TcxGrid* grid)
    : TcxGridDBTableView(grid, StyleRepository::main().Default2())
{
    // The banded view uses the repository's second sheet, and its band bar is shown from the
    // start.
    bandBar()->show();
}

int TcxGridDBBandedTableView::addBand(const QString& caption)
{
    bandCaptions_ << caption;
    bandBar()->update();
    // The returned number is the index that columns put in BandIndex to sit under this band.
    return int(bandCaptions_.size()) - 1;
}

} // namespace norva::fw
