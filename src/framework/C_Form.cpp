#include "framework/C_Form.h"

#include <QMenu>
#include <QToolButton>

namespace norva::fw {

TF_Single_Form::TF_Single_Form(QWidget* parent)
    : TF_Global_Form(parent)
{
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Cerra la pantalla"), Glyph::Exit);
    PopupMenu1 = createMenu("PopupMenu1");
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Salir"), QKeySequence(Qt::Key_Escape), B_Sair);
    onClick(B_Sair, [this] { B_SairClick(); });
}

void TF_Single_Form::B_SairClick()
{
    // The inherited handler closes, then this one closes again; the second close is harmless.
    close();
    close();
}

} // namespace norva::fw
