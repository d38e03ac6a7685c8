#pragma once

#include "framework/U_Relatorio_Default.h"

namespace norva::fw {

// The newer standard report page (TF_Relatorio_Default5): the same page as TF_Relatorio_Default
// with the title "Visualização", the footer text " NORVA - Sistemas Corporativos" (with its
// leading blank) and a second footer line (ShapeRodape). The logo is also put in before the
// page header prints.
class TF_Relatorio_Default5 : public TF_Relatorio_Default {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* parent = nullptr);

    QRShape* ShapeRodape = nullptr;
};

} // namespace norva::fw
