/*
 * Deletes a record for the older generation: rights are read, recusa is called when deletion is
 * forbidden, and only a confirmed Portuguese question leads to excluiAtual.
 */
#include "framework/C_DetailGrid2.h"

#include "framework/Dialogs.h"
#include "framework/FamilyTexts.h"

namespace norva::fw {

TF_DetailGrid2::TF_DetailGrid2(QWidget* parent)
    : DetailGridBase(parent, Generation::Two)
{
}

void TF_DetailGrid2::ExcluiRegistro(db::Query* query)
{
    lerDireitos();
    if (NO_Delete)
        recusa(texts::SemDireitoExcluir);
    if (!dialogs::confirm(QStringLiteral("Deseja excluir registro?")))
        return;
    excluiAtual(query);
}

} // namespace norva::fw
