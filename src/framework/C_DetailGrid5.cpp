/*
 * Newer-generation record editor. On its first show it settles which control is the first tab
 * field. Deletion asks the translated IDS_0 question or takes a given answer. A grid title click
 * reorders the grid's dataset by the clicked column.
 */
#include "framework/C_DetailGrid5.h"

#include "db/Query.h"
#include "framework/DBGrid.h"
#include "framework/Dialogs.h"
#include "framework/FamilyTexts.h"
#include "framework/LangDispatcher.h"
#include "framework/TitleClick.h"

namespace norva::fw {

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent)
    : DetailGridBase(parent, Generation::Five)
{
}

void TF_DetailGrid5::showEvent(QShowEvent* e)
{
    // The control a descendant focused while it built the form is the first field unless it
    // named another one.
    if (!firstTabResolved_) {
        // Set before the check, so a later show never picks a different focused control.
        firstTabResolved_ = true;
        if (!FirstTabField)
            FirstTabField = focusWidget();
    }
    DetailGridBase::showEvent(e);
}

void TF_DetailGrid5::ExcluiRegistro(db::Query* query, bool pergunta, int resposta)
{
    lerDireitos();
    if (NO_Delete)
        recusa(texts::SemDireitoExcluir);
    // With pergunta false, a resposta of 6 (mrYes) deletes; the default 0 returns without
    // deleting.
    int answer = resposta;
    if (pergunta)
        answer = dialogs::confirm(siLang->text(QStringLiteral("IDS_0"))) ? mrYes : 0;
    if (answer != mrYes)
        return;
    excluiAtual(query);
}

void TF_DetailGrid5::CliqueTitulo(TColumn* column)
{
    // Nothing happens for a null column, or for a column whose grid or dataset is missing.
    db::Query* q = column && column->Grid ? column->Grid->DataSet() : nullptr;
    if (!q)
        return;
    titleclick::reopen(*q, titleclick::lineOrder(q->sql(), titleclick::quotedName(*q, column->FieldName),
                                                 titleclick::WhereRule::UnlessMarkerFound));
}

} // namespace norva::fw
