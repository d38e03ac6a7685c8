/*
 * Base class for small filter dialogs. The constructor adds OK and Cancela tool buttons that both
 * only close the window, and makes Cancela the Escape button. showEvent fixes the window at its
 * first laid-out size. Descendants override the two click handlers and build their controls before
 * the first show.
 */
#include "framework/C_Filter.h"

#include <QShowEvent>
#include <QToolButton>

namespace norva::fw {

TFilter::TFilter(QWidget* parent)
    : BaseForm(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::Keep, EnterKeyTable::GridPack::NextControl};
    B_OK = addButton("B_OK", QStringLiteral("&OK"), QStringLiteral("Confirma"), Glyph::Save);
    B_Cancela = addButton("B_Cancela", QStringLiteral("&Cancela"), QStringLiteral("Cancela"), Glyph::Exit);
    B_OK->setFixedWidth(76);
    B_Cancela->setFixedWidth(76);
    onClick(B_OK, [this] { B_OKClick(); });
    onClick(B_Cancela, [this] { B_CancelaClick(); });
    EscapeButton = B_Cancela;
}

void TFilter::B_OKClick()
{
    close();
}

void TFilter::B_CancelaClick()
{
    close();
}

void TFilter::showEvent(QShowEvent* e)
{
    // A single border: the size the descendant's layout asks for when it is first shown.
    if (!sized_ && !e->spontaneous()) {
        sized_ = true;
        // A size set with resize() before the first show is kept; otherwise the layout's preferred
        // size is used.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        setFixedSize(size());
    }
    BaseForm::showEvent(e);
}

} // namespace norva::fw
