#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// The figures of one row of the comparison map, worked out on the client while a buyer types
// prices: the item total of an offer, the lowest offer of the material and each offer's distance
// from it. The database's routines (norva_mat.cotacao_item_total) compute the same figures for
// what is stored; the two read the tax columns the same way.
namespace norva::quotation::precos {

// Rounded half away from zero to `casas` decimals, on the number's decimal digits (not on its
// binary approximation).
double arredonda(double valor, int casas = 2);

// The values typed for one offered item.
struct Item {
    double quantidade = 0;     // QUANTIDADE_COMPRA_k
    double valorUnitario = 0;  // VALOR_UNITARIO_k
    QString tipoImposto;       // "%" or "$"
    double valorImposto = 0;   // IPI: a rate with "%", an amount with "$"
    double percentualIcms = 0; // ICMS, always a rate
    double valorIcmsSt = 0;
    double valorDesconto = 0;
    double valorAcrescimo = 0;
};

// The item total in money, 2 places: goods, IPI and ICMS, the ICMS substitution, minus the
// discount, plus the surcharge.
double totalItem(const Item& item);

// The lowest non-zero converted total of a material; 0 when every offer is 0.
double menorValor(const std::vector<double>& convertidos);

// How far an offer lies from the lowest one, in percent: null when the offer is 0, 0 when it is
// the lowest, positive above it, negative below it (a lowest value taken before the offer
// changed).
QVariant percentualMenorValor(double convertido, double menor);

// The hint over an offer's unit price or total: the percentage as ",0.00%" with " maior que o
// ideal" or " menor que o ideal", "Valor Ideal" for the lowest offer, empty for no offer.
QString dicaPreco(const QVariant& percentual);

// The hint over a material: its code, name, requester and requested brand, one per line.
QString dicaMaterial(const QString& codigo, const QString& nome, const QString& solicitante, const QString& marca);

} // namespace norva::quotation::precos
