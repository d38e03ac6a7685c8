#pragma once

#include <QString>
#include <QVariant>

// Food-safety (BRC) homologation of suppliers: whether a supplier holds a homologation in force
// and whether it covers a material type. Shared by the dialogs that bring suppliers and tracked
// materials together in a quotation (adding participants, adding requests).
namespace norva::quotation::brc {

// The supplier's homologation in force (its latest one, when its situation is "VIGENTE"): its
// key; 0 without one in force; -1 for no supplier (code 0 or less).
int VerificaHologBRCFornecedor(double codigoFornecedor);

// What the homologation says of one material type (Q_TipoMaterialHomologBRC).
struct TipoMaterialHomolog {
    bool existe = false;             // the homologation exists
    QVariant codigoFornecedor;       // its supplier
    QString razaoSocial;             // the supplier's company name
    double idHomologFornecMaterial = 0; // the covering row; 0 when the type is not covered
    bool cobre() const { return idHomologFornecMaterial > 0; }
};
TipoMaterialHomolog Q_TipoMaterialHomologBRC(const QVariant& idTipoMaterialBrc, double idHomologFornecedor);

// "ATENÇÃO! O Fornecedor não possui homologação BRC vigente. Por favor verifique."
QString semHomologacaoVigente();
// "ATENÇÃO! O Tipo de Material <id> - <descrição> não está homologado para o fornecedor <código> -
// <nome>. Por favor verifique."
QString tipoNaoHomologado(const QVariant& idTipo, const QString& descricaoTipo, const QVariant& codigoFornecedor,
                          const QString& nomeFornecedor);

// The refusal for a material type the homologation does not cover, empty when it covers it.
QString recusaTipoMaterial(const QVariant& idTipo, const QString& descricaoTipo, double idHomologFornecedor);

} // namespace norva::quotation::brc
