/*
 * Builds the standard report page in code. The constructor adds a page header band with the logo
 * image, the title label and a rule. It also adds a page footer band with a rule, the product
 * label, the emission date and time, and the page number. Subclasses place their own bands and can
 * reach these members to change them. The logo is read only when a report is about to be
 * generated.
 */
#include "framework/U_Relatorio_Default.h"

#include "framework/U_NORVA.h"

namespace norva::fw {

TF_Relatorio_Default::TF_Relatorio_Default(QObject* parent)
    : QuickRep(parent)
{
    setObjectName(QStringLiteral("F_Relatorio_Default"));
    FirstPageHeader = true;
    LastPageFooter = true;

    // The 20-high header holds the logo from 1 to 17 and the rule at 18, so the rule sits below
    // the logo.
    QRBand2 = addBand(BandType::PageHeader, QStringLiteral("QRBand2"), 20);
    QRImage1 = QRBand2->add<QRImage>(QStringLiteral("QRImage1"));
    QRImage1->Left = 0;
    QRImage1->Top = 1;
    QRImage1->Width = 40;
    QRImage1->Height = 16;
    QRImage1->Stretch = true;
    QRLabel1 = QRBand2->add<QRLabel>(QStringLiteral("QRLabel1"));
    QRLabel1->Caption = QStringLiteral("Título do Relatório");
    QRLabel1->AlignToBand = true;
    QRLabel1->Alignment = Qt::AlignRight;
    QRLabel1->Top = 7;
    QRLabel1->Width = 140;
    QRLabel1->Height = 7;
    QRLabel1->Font = QFont(QStringLiteral("Arial"), 13, QFont::Bold);
    QRShape1 = QRBand2->add<QRShape>(QStringLiteral("QRShape1"));
    QRShape1->FullWidth = true;
    QRShape1->Top = 18;
    QRShape1->Height = 1;

    QRBand4 = addBand(BandType::PageFooter, QStringLiteral("QRBand4"), 8);
    QRShape2 = QRBand4->add<QRShape>(QStringLiteral("QRShape2"));
    QRShape2->FullWidth = true;
    QRShape2->Top = 0;
    QRShape2->Height = 1;
    // One small font shared by every footer text keeps them the same size.
    const QFont small(QStringLiteral("Arial"), 7);
    // Each footer label sits at the same top and height; only the name, text, left edge and width
    // differ.
    auto label = [&](const char* name, const QString& text, qreal left, qreal width) {
        QRLabel* l = QRBand4->add<QRLabel>(QString::fromLatin1(name));
        l->Caption = text;
        l->Left = left;
        l->Top = 2;
        l->Width = width;
        l->Height = 4;
        l->Font = small;
        return l;
    };
    QRLabel4 = label("QRLabel4", QStringLiteral("NORVA - Sistemas Corporativos"), 0, 70);
    QRLabel5 = label("QRLabel5", QStringLiteral("Emissão:"), 112, 12);
    QRSysData1 = QRBand4->add<QRSysData>(QStringLiteral("QRSysData1"));
    QRSysData1->Kind = QRSysData::Data::DateTime;
    QRSysData1->Left = 124;
    QRSysData1->Top = 2;
    QRSysData1->Width = 30;
    QRSysData1->Height = 4;
    QRSysData1->Font = small;
    QRLabel6 = label("QRLabel6", QStringLiteral("Página:"), 164, 11);
    QRSysData2 = QRBand4->add<QRSysData>(QStringLiteral("QRSysData2"));
    QRSysData2->Kind = QRSysData::Data::PageNumber;
    QRSysData2->Left = 175;
    QRSysData2->Top = 2;
    QRSysData2->Width = 15;
    QRSysData2->Height = 4;
    QRSysData2->Font = small;
    QRSysData2->Alignment = Qt::AlignRight;
}

void TF_Relatorio_Default::loadLogo()
{
    // The flag is set before the read, so a logo that failed is not read again on later
    // generations.
    if (!QRImage1->Enabled || logoLoaded_)
        return;
    logoLoaded_ = true;
    try {
        QRImage1->Picture = CompanyLogo();
    } catch (...) {
        QRImage1->Picture = QImage(); // a missing logo leaves the picture empty
    }
}

void TF_Relatorio_Default::beforeGenerate()
{
    // Runs before every generation; loadLogo's flag limits the database read to the first one.
    loadLogo();
}

} // namespace norva::fw
