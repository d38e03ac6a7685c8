#pragma once

#include "framework/C_PesquisaGlobal2.h"

namespace norva::fw {

// Column search with "Iniciado" as the first operator (TF_PesquisaGlobal5): it hides a column
// named ROWID, can order the caller's rows by a column, and chooses the only row of a search at
// once.
class TF_PesquisaGlobal5 : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    QPushButton* B_Localiza = nullptr;
    TDBGrid* DBGrid1 = nullptr;

    // As TF_PesquisaGlobal2::Open; a non-empty OrderField orders the rows by that column.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

protected:
    void FormShow() override;

private:
    void B_LocalizaClick();
    void hideRowId();
    bool wordSearch_ = false;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace norva::fw
