#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

class QAbstractItemView;
class QTableView;

namespace norva::db {
class Field;
}

namespace norva::fw {

// One style of the grid look: background, text colour (invalid = the view's default) and font.
struct TcxStyle {
    QString name;
    QColor color;
    QColor textColor;
    QFont font;
};

// The elements of a grid that a style sheet colours.
struct TcxStyleSheet {
    QString name;
    QString caption;
    const TcxStyle* content = nullptr;
    const TcxStyle* contentEven = nullptr;
    const TcxStyle* contentOdd = nullptr;
    const TcxStyle* inactive = nullptr;  // selection while the grid has no focus
    const TcxStyle* selection = nullptr;
    const TcxStyle* footer = nullptr;
    const TcxStyle* group = nullptr;
    const TcxStyle* groupByBox = nullptr;
    const TcxStyle* header = nullptr;
    const TcxStyle* indicator = nullptr;
    const TcxStyle* preview = nullptr;
    const TcxStyle* bandHeader = nullptr; // banded sheet only
};

// The shared style repository (Main_StyleRepository): the styles cxStyle1 to cxStyle23 and the
// two sheets, Default for table views and Default2 for banded views. Verdana and Tahoma fall back
// to the machine's sans-serif font when they are not installed.
class StyleRepository {
public:
    static const StyleRepository& main();

    // cxStyle1 .. cxStyle23; n outside that range gives cxStyle1.
    const TcxStyle& style(int n) const;
    const TcxStyleSheet& Default() const { return default_; }
    const TcxStyleSheet& Default2() const { return default2_; }

private:
    StyleRepository();

    std::array<TcxStyle, 23> styles_;
    TcxStyleSheet default_;
    TcxStyleSheet default2_;
};

QFont verdana8();
QFont tahoma10(bool bold = false);

// Paints the cells of a grid with a style sheet: even and odd rows, selection (active or not),
// fonts. Row parity counts from the first row (row 0 is even). A cell too narrow for its text
// shows the whole text as its tooltip.
class GridStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridStyleDelegate(const TcxStyleSheet& sheet, QObject* parent = nullptr);

    const TcxStyleSheet& sheet() const { return sheet_; }

    // A cell whose text is cut shows it whole as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // A number cell of a dataset is edited as text: the amount with the decimals its display
    // format always shows, a decimal comma and no thousands separators ("1234,50"), every
    // significant decimal kept. A text that is no number is refused with a message and
    // nothing written. A screen that sets its own editor factory keeps it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Draws the cell as the style does, without the style's measuring of the text to place it
    // (fw::paintCell).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TcxStyleSheet sheet_;
};

// Gives a grid column its caption and width: the caption becomes the field's label (unless the
// screen gave the field one), so the model's header data and the field's messages name what the
// buyer reads; the column is never narrower than its caption.
void applyColumnCaption(QTableView* view, int logical, db::Field* field, const QString& caption, int width);

// Sizes the shown columns of a grid to their contents and captions; the last one takes the room
// left in the view, and none grows wider than two thirds of the view (its text stays readable
// whole as its tooltip).
void fitColumnsToContents(QTableView* view);

// Column titles taken from the view's columns instead of the model (a title function returning
// a null text keeps the model's).
class TitledHeader : public QHeaderView {
    Q_OBJECT
public:
    TitledHeader(QWidget* parent, std::function<QString(int logical)> title,
                 std::function<Qt::Alignment(int logical)> alignment = {});
    // The sections the view may show; the others (always hidden by the view) are not measured.
    void setShownSections(std::function<bool(int logical)> shown) { shown_ = std::move(shown); }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    std::function<QString(int)> title_;
    std::function<Qt::Alignment(int)> alignment_;
    std::function<bool(int)> shown_;
};

// The indicator column of a data grid: a marker on the current record (a triangle while browsing,
// an I-beam while editing, a star while inserting), from the model's row-state role.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget* parent);
    void setColor(const QColor& c) { color_ = c; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QColor color_{212, 208, 200};
};

// Applies a sheet to a view: its delegate, palette (selection colours), header and indicator
// colours and fonts.
void applyGridStyle(QTableView* view, const TcxStyleSheet& sheet);

} // namespace norva::fw
