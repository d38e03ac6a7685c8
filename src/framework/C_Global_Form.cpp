/*
 * Older-generation skeleton: Enter moves to the next grid column, and to the next control in memos
 * and grid packs.
 */
#include "framework/C_Global_Form.h"

namespace norva::fw {

TF_Global_Form::TF_Global_Form(QWidget* parent)
    : BaseForm(parent)
{
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::NextControl,
                 EnterKeyTable::GridPack::NextControl};
}

} // namespace norva::fw
