#include "framework/CellPainter.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace norva::fw {

bool placesPartsByCell(const QStyleOptionViewItem& option)
{
    // The style measures the text (the display feature, wrapped or not) to size the text's
    // part, and uses that size only when the decoration is not drawn as selected or when an
    // icon or a check box shares the cell with the text; with the decoration's place on a side
    // and neither of those, the text's part is the whole cell.
    const auto sharing = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
    return option.showDecorationSelected && !(option.features & sharing) &&
           (option.decorationPosition == QStyleOptionViewItem::Left ||
            option.decorationPosition == QStyleOptionViewItem::Right);
}

void paintCell(QPainter* painter, QStyleOptionViewItem option)
{
    // The text is drawn whenever it is not empty, display feature or not: only the measuring
    // goes (three text layouts of every cell at every paint, a third of a grid's painting).
    if (placesPartsByCell(option))
        option.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}

} // namespace norva::fw
