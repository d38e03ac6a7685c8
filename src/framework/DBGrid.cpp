/*
 * Shows the records of a data source's dataset in a table through a QueryModel that this grid
 * owns, with one row per record. setDataSource and the source's dataSetChanged signal both lead to
 * relink, which hands the model the new dataset and reapplies the columns. The current row is
 * synced both ways: the model's currentRowChanged drives followDataset, and the view's
 * currentChanged drives onCurrentChanged, with syncing_ stopping each from echoing the other.
 * Declared columns set the order, visibility, titles and widths; without any, each field's visible
 * flag decides. Title clicks and double clicks reach the callbacks through runGuarded.
 */
#include "framework/DBGrid.h"

#include "framework/Exceptions.h"
#include "framework/GridStyle.h"
#include "framework/Guard.h"

#include <QHeaderView>

namespace norva::fw {

using db::Query;
using db::QueryModel;

db::Field* TColumn::Field() const
{
    // The field is looked up afresh on each call, so it is nullptr when there is no grid, no data
    // source, no dataset or an inactive one.
    Query* q = Grid ? Grid->DataSet() : nullptr;
    return q && q->active() ? q->findField(FieldName) : nullptr;
}

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new QueryModel(this))
{
    // The title comes from the declared column whose field matches the section's field, ignoring
    // case; it is empty when no declared column matches.
    setHorizontalHeader(new TitledHeader(this, [this](int logical) {
        const QString name = model_->headerData(logical, Qt::Horizontal, QueryModel::FieldNameRole).toString();
        for (const auto& c : columns_)
            if (c->FieldName.compare(name, Qt::CaseInsensitive) == 0)
                return c->Title;
        return QString();
    }));
    setVerticalHeader(new IndicatorHeader(this));
    setModel(model_);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The same trigger set that setReadOnly(false) puts back.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyGridStyle(this, StyleRepository::main().Default());

    // Errors raised inside the model come here as an exception_ptr; rethrowing it lets
    // handleException receive them as std::exception.
    model_->setErrorHandler([this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handleException(this, e);
        }
    });
    // A reset can rebuild the model's sections, so the declared order, visibility and captions are
    // applied again after each one.
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::applyColumns);
    connect(model_, &QueryModel::currentRowChanged, this, &TDBGrid::followDataset);
    // The indicator follows the current record and its editing state.
    auto marker = [this] { verticalHeader()->viewport()->update(); };
    connect(model_, &QueryModel::currentRowChanged, this, marker);
    connect(model_, &QAbstractItemModel::dataChanged, this, marker);
    // Only row changes go on to the dataset; see onCurrentChanged.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TDBGrid::onCurrentChanged);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        emit titleClicked(logical);
        if (!OnTitleClick)
            return;
        runGuarded(this, [&] {
            const QString name = model_->headerData(logical, Qt::Horizontal, QueryModel::FieldNameRole).toString();
            // A field with no declared column gets a column kept in implicit_, so the pointer
            // passed to OnTitleClick stays valid and later clicks on that field find the same
            // column instead of making another.
            TColumn* c = columnOfField(name);
            if (!c) {
                auto col = std::make_unique<TColumn>();
                col->Grid = this;
                col->FieldName = name;
                col->Title = name;
                c = col.get();
                implicit_.push_back(std::move(col));
            }
            OnTitleClick(c);
        });
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnDblClick)
            runGuarded(this, [&] { OnDblClick(); });
    });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(TDataSource* ds)
{
    // Drops every connection from the previous source to this grid, so its dataSetChanged no
    // longer relinks this grid.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = ds;
    if (ds)
        connect(ds, &TDataSource::dataSetChanged, this, &TDBGrid::relink);
    // Runs for a null source too, leaving the model with no query.
    relink();
}

Query* TDBGrid::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TDBGrid::relink()
{
    // The query must be set first so that applyColumns resolves field names against the new
    // dataset.
    model_->setQuery(DataSet());
    applyColumns();
}

TColumn* TDBGrid::addColumn(const QString& fieldName, const QString& title, int width)
{
    auto c = std::make_unique<TColumn>();
    c->Grid = this;
    c->FieldName = fieldName;
    // An empty title falls back to the field name.
    c->Title = title.isEmpty() ? fieldName : title;
    c->Width = width;
    columns_.push_back(std::move(c));
    // Each addColumn reapplies all columns, so the grid stays current after every call.
    applyColumns();
    // The column is owned by the grid; moving unique_ptrs inside columns_ does not move the
    // column, so the pointer stays valid while the grid lives.
    return columns_.back().get();
}

std::vector<TColumn*> TDBGrid::Columns() const
{
    std::vector<TColumn*> out;
    for (const auto& c : columns_)
        out.push_back(c.get());
    return out;
}

TColumn* TDBGrid::columnOfField(const QString& fieldName) const
{
    for (const auto& c : columns_)
        if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    for (const auto& c : implicit_)
        if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

TColumn* TDBGrid::columnAt(int visualIndex) const
{
    const auto shown = shownSections();
    // visualIndex counts only shown columns in display order. With shown logical sections [3, 0,
    // 5], index 1 means logical 0.
    if (visualIndex < 0 || visualIndex >= int(shown.size()))
        return nullptr;
    const QString name = model_->headerData(shown[size_t(visualIndex)], Qt::Horizontal,
                                            QueryModel::FieldNameRole).toString();
    // Can return nullptr when the field has neither a declared nor an implicit column.
    return columnOfField(name);
}

void TDBGrid::setReadOnly(bool on)
{
    readOnly_ = on;
    model_->setReadOnly(on);
    // Editing is blocked both in the view and in the model.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void TDBGrid::setRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TDBGrid::applyColumns()
{
    const int n = model_->columnCount();
    QHeaderView* h = horizontalHeader();
    // Without declared columns, each section's visibility follows the field's visible flag, and
    // the order is left as it is.
    if (columns_.empty()) {
        for (int i = 0; i < n; ++i) {
            const bool visible = model_->headerData(i, Qt::Horizontal, QueryModel::FieldVisibleRole).toBool();
            setColumnHidden(i, !visible);
        }
        return;
    }
    // Everything is hidden first, so fields without a declared column stay out of view.
    for (int i = 0; i < n; ++i)
        setColumnHidden(i, true);
    int visual = 0;
    for (const auto& c : columns_) {
        // A declared field that the model lacks is skipped and takes no display position.
        const int logical = model_->columnOf(c->FieldName);
        if (logical < 0)
            continue;
        setColumnHidden(logical, !c->Visible);
        // Declared columns are moved to positions 0, 1, 2 in declaration order. For declared B
        // then A, B goes first. A hidden declared column still takes its position.
        h->moveSection(h->visualIndex(logical), visual++);
        applyColumnCaption(this, logical, model_->query() ? model_->query()->findField(c->FieldName) : nullptr,
                           c->Title, c->Width);
    }
}

std::vector<int> TDBGrid::shownSections() const
{
    std::vector<int> out;
    const QHeaderView* h = horizontalHeader();
    // Walks the sections in display order and maps each one to its logical index.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!isColumnHidden(logical))
            out.push_back(logical);
    }
    return out;
}

int TDBGrid::shownColumnCount() const
{
    return int(shownSections().size());
}

int TDBGrid::SelectedIndex() const
{
    const auto shown = shownSections();
    const int col = currentIndex().column();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == col)
            return int(i);
    // When the current column is invalid or hidden, the first shown column is reported; -1 only
    // when nothing is shown.
    return shown.empty() ? -1 : 0;
}

void TDBGrid::setSelectedIndex(int i)
{
    const auto shown = shownSections();
    if (shown.empty() || i < 0 || i >= int(shown.size()))
        return;
    // Without a current cell, the dataset's current row is used; with no row there, nothing moves.
    int row = currentIndex().isValid() ? currentIndex().row() : model_->currentRow();
    if (row < 0)
        return;
    setCurrentIndex(model_->index(row, shown[size_t(i)]));
}

void TDBGrid::selectNextColumn()
{
    const int n = shownColumnCount();
    if (n == 0)
        return;
    const int i = SelectedIndex();
    // Wraps around: with 4 shown columns and index 3 selected, the first column is selected next.
    setSelectedIndex(i < n - 1 ? i + 1 : 0);
}

void TDBGrid::followDataset(int row)
{
    // Setting the view's current index below fires currentChanged; the flag keeps onCurrentChanged
    // from sending the move back to the dataset.
    if (syncing_)
        return;
    syncing_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        // Keeps the user's column when it is still visible; otherwise the first shown one, or 0
        // when none is shown.
        if (col < 0 || isColumnHidden(col)) {
            const auto shown = shownSections();
            col = shown.empty() ? 0 : shown.front();
        }
        const QModelIndex idx = model_->index(row, col);
        // In row-select mode, Rows widens the selection to the whole row; NoUpdate adds no flag,
        // so only the cell is selected.
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                   (selectionBehavior() == SelectRows
                                                        ? QItemSelectionModel::Rows
                                                        : QItemSelectionModel::NoUpdate));
        // Keeps the dataset's current record in view.
        scrollTo(idx);
    }
    syncing_ = false;
}

void TDBGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moves within the same row leave the dataset alone.
    if (syncing_ || !current.isValid() || current.row() == previous.row())
        return;
    // The dataset answers through currentRowChanged, also when it refuses to move.
    model_->setCurrentIndex(current);
}

} // namespace norva::fw
