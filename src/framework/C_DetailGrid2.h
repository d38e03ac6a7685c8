#pragma once

#include "framework/DetailGridBase.h"

namespace norva::fw {

// Modal single-record editor of the older generation (TF_DetailGrid2): fixed Portuguese
// messages; Novo and Grava may be replaced by descendants; Grava runs the focused edit's leave
// handler itself.
class TF_DetailGrid2 : public DetailGridBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QWidget* parent = nullptr);

    // Deletes the current record after the question "Deseja excluir registro?".
    void ExcluiRegistro(db::Query* query);
};

} // namespace norva::fw
