#pragma once

#include "framework/DetailGridBase.h"

namespace norva::fw {

class TColumn;

// Modal single-record editor of the newer generation (TF_DetailGrid5): messages in three
// languages; its buttons run the focused edit's leave handler before saving; Novo and Grava are
// final.
class TF_DetailGrid5 : public DetailGridBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);

    void Novo() final { DetailGridBase::Novo(); }
    void Grava() final { DetailGridBase::Grava(); }

    // Deletes the current record; the question (IDS_0) is asked only when `pergunta` is set,
    // otherwise `resposta` counts as the answer (6 = yes).
    void ExcluiRegistro(db::Query* query, bool pergunta = true, int resposta = 0);

    // Title-click ordering of a data grid (line-based).
    void CliqueTitulo(TColumn* column);

    static constexpr int mrYes = 6;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool firstTabResolved_ = false;
};

} // namespace norva::fw
