#pragma once

#include "db/Query.h"
#include "db/QueryModel.h"
#include "framework/DBControls.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace norva::fw {

class TDBGrid;

// One column of a data grid: the field it shows and its title.
class TColumn {
public:
    TDBGrid* Grid = nullptr;
    QString FieldName;
    QString Title;
    int Width = 0; // 0 = sized to the title and content
    bool Visible = true;

    // The field in the grid's dataset (nullptr when closed or unknown).
    db::Field* Field() const;
};

// Data grid over a data source (TDBGrid): one row per record, the dataset's current record is the
// grid's current row and moves with it. Without declared columns it shows every visible field.
// Styled with the grid look (sheet Default).
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void setDataSource(TDataSource* ds);
    TDataSource* DataSource() const { return source_; }
    db::Query* DataSet() const;
    db::QueryModel* queryModel() const { return model_; }

    TColumn* addColumn(const QString& fieldName, const QString& title = {}, int width = 0);
    // Declared columns, in order (empty when the grid shows every field).
    std::vector<TColumn*> Columns() const;
    TColumn* columnAt(int visualIndex) const;
    TColumn* columnOfField(const QString& fieldName) const;

    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Whole-row selection, as a list grid shows it.
    void setRowSelect(bool on);

    // Selected column among the shown ones, in display order (SelectedIndex).
    int SelectedIndex() const;
    void setSelectedIndex(int i);
    int shownColumnCount() const;
    // Enter in a data grid: the next column of the current row, from the last back to the first.
    void selectNextColumn();

    // Title click (the column clicked) and double click, run through the guard.
    std::function<void(TColumn* column)> OnTitleClick;
    std::function<void()> OnDblClick;

signals:
    void titleClicked(int logicalIndex);

private:
    void relink();
    void applyColumns();
    void followDataset(int row);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    std::vector<int> shownSections() const; // logical indexes in display order

    db::QueryModel* model_ = nullptr;
    QPointer<TDataSource> source_;
    std::vector<std::unique_ptr<TColumn>> columns_;
    // Columns built for a grid without declared ones, so that title clicks always get one.
    mutable std::vector<std::unique_ptr<TColumn>> implicit_;
    bool readOnly_ = false;
    bool syncing_ = false;
};

} // namespace norva::fw
