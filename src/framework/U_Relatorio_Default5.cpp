/*
 * Builds the standard report page with the title "Visualização", a footer text, a thin full-width
 * line in the footer band, and a logo that is loaded each time the page header prints.
 */
#include "framework/U_Relatorio_Default5.h"

namespace norva::fw {

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* parent)
    : TF_Relatorio_Default(parent)
{
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    ReportTitle = QStringLiteral("Visualização");
    QRLabel4->Caption = QStringLiteral(" NORVA - Sistemas Corporativos");
    ShapeRodape = QRBand4->add<QRShape>(QStringLiteral("ShapeRodape"));
    ShapeRodape->FullWidth = true;
    ShapeRodape->Top = 7;
    ShapeRodape->Height = 1;
    // The hook runs before every print of QRBand2, so the logo is loaded again for each page
    // rather than once when the report is built.
    QRBand2->BeforePrint = [this](QRBand&, bool&) { loadLogo(); };
}

} // namespace norva::fw
