#pragma once

#include <QStyleOptionViewItem>

class QPainter;

namespace norva::fw {

// Draws an item view's cell as the widget's style does (CE_ItemViewItem), without the text
// layouts the style makes only to place the cell's parts when the placing cannot depend on the
// text: a table's cell (the text takes the whole cell) with no icon or check box. Any
// other cell goes to the style unchanged. `option` is the cell's option after initStyleOption.
void paintCell(QPainter* painter, QStyleOptionViewItem option);

// Whether paintCell places the cell's parts without measuring its text.
bool placesPartsByCell(const QStyleOptionViewItem& option);

} // namespace norva::fw
