#pragma once

#include "framework/QuickRep.h"

namespace norva::fw {

// The standard report page (TF_Relatorio_Default): A4 in millimetres, a page header with the
// company logo, the title "Título do Relatório" against the right edge and a line, and a page
// footer with a line, "NORVA - Sistemas Corporativos", "Emissão:" with the print date and time
// and "Página:" with the page number. The logo is read once, before the first printing; when it
// cannot be read the picture stays empty, without a message.
class TF_Relatorio_Default : public QuickRep {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default(QObject* parent = nullptr);

    QRBand* QRBand2 = nullptr; // page header
    QRImage* QRImage1 = nullptr;
    QRLabel* QRLabel1 = nullptr;
    QRShape* QRShape1 = nullptr;
    QRBand* QRBand4 = nullptr; // page footer
    QRShape* QRShape2 = nullptr;
    QRLabel* QRLabel4 = nullptr;
    QRLabel* QRLabel5 = nullptr;
    QRSysData* QRSysData1 = nullptr;
    QRLabel* QRLabel6 = nullptr;
    QRSysData* QRSysData2 = nullptr;

    bool logoLoaded() const { return logoLoaded_; }

protected:
    void beforeGenerate() override;
    // Puts the company logo into the header image the first time (when the image is enabled).
    void loadLogo();

private:
    bool logoLoaded_ = false;
};

} // namespace norva::fw
