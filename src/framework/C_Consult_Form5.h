#pragma once

#include "framework/C_Form5.h"

namespace norva::fw {

class TColumn;

// Read-only consultation of the newer generation: search, details and print buttons, and a
// hidden chart button, for descendants to give their work (TF_Consult_Form5).
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);

    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_grafico = nullptr;

    // Title-click ordering of a data grid (line-based).
    void CliqueTitulo(TColumn* column);

protected:
    // Only takes the focus off the focused control (its leave handler runs); descendants add
    // the search.
    virtual void B_LocalizaClick();
    virtual void b_detalheClick() {}
    virtual void b_imprimeClick() {}
    virtual void b_graficoClick() {}
};

} // namespace norva::fw
