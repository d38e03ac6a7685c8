#pragma once

#include "db/Query.h"
#include "db/QueryModel.h"
#include "framework/DBControls.h"
#include "framework/GridStyle.h"

#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStyleOptionViewItem;
class QVBoxLayout;

namespace norva::fw {

class TcxGridDBTableView;

enum class TcxSortOrder { soNone, soAscending, soDescending };

// One column of a grid-pack view: caption, field, look and editing.
class TcxGridDBColumn {
public:
    enum class Kind { Text, CheckBox };

    TcxGridDBTableView* GridView = nullptr;
    QString Caption;
    QString FieldName; // DataBinding.FieldName
    bool Visible = true;
    int Width = 0;
    Qt::Alignment Alignment = {};       // of the cells; 0 = by data type
    Qt::Alignment HeaderAlignment = {}; // of the title; 0 = left
    Kind kind = Kind::Text;
    QString ValueChecked = QStringLiteral("1");
    QString ValueUnchecked = QStringLiteral("0");
    bool Editing = true; // Options.Editing
    int BandIndex = 0;   // banded views
    TcxSortOrder SortOrder = TcxSortOrder::soNone;
    // Properties.Items of a drop-down column: the values its cells are picked from (edited with a
    // PickListEditor; F4 or Alt+Down on the cell opens the list); empty for a typed column.
    // PickFreeText lets a value outside the list be typed too, to be checked where it is stored.
    QStringList PickItems;
    bool PickFreeText = false;

    db::Field* Field() const;
};

// A footer summary of a column: the count of its values or their sum, formatted like
// "Total: ,0" (text around a number pattern with "," for thousands and "0.00" for decimals).
struct TcxFooterSummary {
    enum class Kind { Count, Sum };
    QString FieldName;
    Kind kind = Kind::Count;
    QString Format;
};

// Formats a number with a display mask such as ",0.00", "Total: ,0" or ",0.00%" (the same masks
// as the fields' display formats).
QString formatFloat(const QString& pattern, double value);

// The grid-pack grid (TcxGrid): the container of one view, with the view's band captions above
// it and its footer below it.
class TcxGrid : public QWidget {
    Q_OBJECT
public:
    explicit TcxGrid(QWidget* parent = nullptr);

    TcxGridDBTableView* view() const { return view_; }

private:
    friend class TcxGridDBTableView;
    void adopt(TcxGridDBTableView* view, QWidget* bands, QWidget* footer);

    QVBoxLayout* layout_ = nullptr;
    TcxGridDBTableView* view_ = nullptr;
};

// A grid-pack table view over a data source (TcxGridDBTableView): declared columns, check-box
// columns, footer summaries, a hook for painting single cells, title clicks with a sort mark.
// Styled with the sheet Default (banded views: Default2).
class TcxGridDBTableView : public QTableView {
    Q_OBJECT
public:
    explicit TcxGridDBTableView(TcxGrid* grid);
    ~TcxGridDBTableView() override;

    TcxGrid* grid() const { return grid_; }
    void setDataSource(TDataSource* ds);
    TDataSource* DataSource() const { return source_; }
    db::Query* DataSet() const;
    db::QueryModel* queryModel() const { return model_; }

    TcxGridDBColumn* addColumn(const QString& caption, const QString& fieldName, int width = 0);
    std::vector<TcxGridDBColumn*> Columns() const;
    TcxGridDBColumn* columnOfField(const QString& fieldName) const;
    TcxGridDBColumn* columnAtSection(int logicalIndex) const;
    // Applies changes made to the columns' members after they were added.
    void columnsChanged();
    // The view's model shows only the fields of its declared columns (off: every field of the
    // dataset, hidden where no column shows it). For a view of a few fields of a very wide
    // dataset: its header then lays out a dozen sections at each reset instead of hundreds.
    // Sections are then positions among the columns: address them through queryModel()->columnOf.
    void setOwnFieldsOnly(bool on);

    // OptionsData.Editing: whether any cell can be edited.
    bool editing() const { return editing_; }
    void setEditing(bool on);
    // OptionsView.Footer.
    void setFooterVisible(bool on);
    void addFooterSummary(const TcxFooterSummary& s);
    QString footerText(const QString& fieldName) const;

    void setStyleSheet(const TcxStyleSheet& sheet);
    const TcxStyleSheet& styleSheetUsed() const { return sheet_; }

    // Shows the sort mark on one column (the others lose theirs).
    void setSortOrder(TcxGridDBColumn* column, TcxSortOrder order);

    // Band captions of a banded view (none for a plain table view).
    virtual QStringList bandCaptions() const { return {}; }

    std::function<void(int row, TcxGridDBColumn* column, QStyleOptionViewItem& option)> OnCustomDrawCell;
    std::function<void(TcxGridDBColumn* column)> OnTitleClick;
    std::function<void()> OnDblClick;

protected:
    TcxGridDBTableView(TcxGrid* grid, const TcxStyleSheet& sheet);
    QWidget* bandBar() const { return bands_; }
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class CxDelegate;
    void init();
    void relink();
    void applyColumns();
    void syncFieldSubset();
    void followDataset(int row);
    void toggleCheck(const QModelIndex& index);
    void updateFooter();

    TcxGrid* grid_ = nullptr;
    db::QueryModel* model_ = nullptr;
    QPointer<TDataSource> source_;
    std::vector<std::unique_ptr<TcxGridDBColumn>> columns_;
    std::vector<TcxFooterSummary> summaries_;
    // Footer figures, worked out once after each change of the data, not at every paint.
    mutable std::vector<QString> footerTexts_;
    mutable bool footerTextsValid_ = false;
    TcxStyleSheet sheet_;
    QWidget* bands_ = nullptr;
    QWidget* footer_ = nullptr;
    bool editing_ = true;
    bool syncing_ = false;
    bool ownFieldsOnly_ = false;
};

// Banded table view (TcxGridDBBandedTableView): band captions above groups of columns.
class TcxGridDBBandedTableView : public TcxGridDBTableView {
    Q_OBJECT
public:
    explicit TcxGridDBBandedTableView(TcxGrid* grid);

    int addBand(const QString& caption);
    QStringList bandCaptions() const override { return bandCaptions_; }

private:
    QStringList bandCaptions_;
};

} // namespace norva::fw
