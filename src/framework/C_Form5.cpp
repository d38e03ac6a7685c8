/*
 * Builds the newer-generation simple window: a "&Sair" tool button, plus an Escape item in its
 * popup menu tied to that button, whose click closes the window through an overridable handler.
 */
#include "framework/C_Form5.h"

#include <QMenu>
#include <QToolButton>

namespace norva::fw {

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : TF_Global_Form5(parent)
{
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), Glyph::Exit);
    PopupMenu1 = createMenu("PopupMenu1");
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), B_Sair);
    onClick(B_Sair, [this] { B_SairClick(); });
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

} // namespace norva::fw
