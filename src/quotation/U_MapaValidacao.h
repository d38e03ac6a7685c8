#pragma once

#include <QString>
#include <QVariant>

namespace norva::db {
class Query;
}

// The checks of a comparison-map row before it is saved, each on the map's current record (n
// participants). They read the database where the rule lives there and never write.
namespace norva::quotation::validacao {

// "Tipo imposto inválido..." when a participant's tax type is set and neither "%" nor "$".
QString tipoImpostoInvalido(db::Query& mapa, int n);

// The first participant whose purchase unit differs from the row's quoting unit and is not one
// of the material's registered conversions; 0 when none.
int unidadeSemConversao(db::Query& mapa, int n);
// Its message for the material.
QString mensagemUnidade(const QString& codigoMaterial);

// The food-safety rule: with tracked items in the quotation (itensRastreados > 0) an untracked
// material is refused, with only untracked ones (0) a tracked material; -1 checks nothing.
QString regraBRC(db::Query& mapa, int itensRastreados);

// The quantity typed in the participant's unit, converted back to the request's unit.
double quantidadeConvertida(const QVariant& material, const QVariant& unidade, double quantidade);

// Whether the participant's offered item of the material comes from a contract of the company
// still in force for that supplier and material.
bool itemDeContrato(double idFornecedor, const QVariant& material, double empresa);
QString mensagemContrato();

} // namespace norva::quotation::validacao
