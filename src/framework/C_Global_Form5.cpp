/*
 * Newer-generation skeleton: in memos and grid packs Enter keeps its normal behaviour, while in
 * grids it moves to the next column. A gray one-pixel line sits under the strip.
 */
#include "framework/C_Global_Form5.h"

#include <QFrame>
#include <QVBoxLayout>

namespace norva::fw {

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : BaseForm(parent)
{
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::Keep, EnterKeyTable::GridPack::Keep};
    Panel_Separator = new QFrame(this);
    Panel_Separator->setObjectName(QStringLiteral("Panel_Separator"));
    Panel_Separator->setFixedHeight(1);
    Panel_Separator->setAutoFillBackground(true);
    QPalette p = Panel_Separator->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    Panel_Separator->setPalette(p);
    // Index 1 places the separator right after the layout's first item, the tool strip.
    formLayout()->insertWidget(1, Panel_Separator);
}

} // namespace norva::fw
