/*
 * Pure arithmetic and text for one comparison map row. totalItem prices an offer, and menorValor
 * finds the lowest non-zero converted total. percentualMenorValor measures an offer against that
 * lowest total, and dicaPreco turns the percentage into hint text.
 */
#include "quotation/U_MapaPrecos.h"

#include "framework/CxGrid.h"
#include "framework/Decimal.h"

#include <cmath>

namespace norva::quotation::precos {

double arredonda(double valor, int casas)
{
    // NaN and infinities are returned unchanged rather than converted to a decimal.
    if (!std::isfinite(valor))
        return valor;
    return fw::Decimal::fromDouble(valor).rounded(casas).toDouble();
}

double totalItem(const Item& item)
{
    const double mercadoria = item.quantidade * item.valorUnitario;
    // With "%", the IPI rate is added to the ICMS rate; otherwise IPI is an amount. For example,
    // 10 × 5.00 with "%", IPI 10 and ICMS 18 gives 50 + 50 × 28 / 100 = 64.
    const double imposto = item.tipoImposto == QLatin1String("%")
        ? mercadoria * (item.percentualIcms + item.valorImposto) / 100
        : item.valorImposto + mercadoria * item.percentualIcms / 100;
    return arredonda(mercadoria + imposto + item.valorIcmsSt - item.valorDesconto + item.valorAcrescimo);
}

double menorValor(const std::vector<double>& convertidos)
{
    double menor = 0;
    for (double v : convertidos)
        if (v != 0 && (menor == 0 || v < menor))
            menor = v;
    return menor;
}

QVariant percentualMenorValor(double convertido, double menor)
{
    if (convertido == 0 || menor == 0)
        return {};
    if (convertido == menor)
        return 0.0;
    if (convertido > menor)
        return (convertido - menor) * 100 / menor;
    // Below the lowest, 90 against 100 gives -(100 - 90) = -10; above it, 120 gives 20.
    return -(100 - convertido * 100 / menor);
}

QString dicaPreco(const QVariant& percentual)
{
    if (percentual.isNull() || !percentual.isValid())
        return {};
    const double p = percentual.toDouble();
    if (p == 0)
        return QStringLiteral("Valor Ideal");
    const QString valor = fw::formatFloat(QStringLiteral(",0.00%"), std::abs(p));
    return valor + (p > 0 ? QStringLiteral(" maior que o ideal") : QStringLiteral(" menor que o ideal"));
}

QString dicaMaterial(const QString& codigo, const QString& nome, const QString& solicitante, const QString& marca)
{
    return QStringLiteral("Código: ") + codigo + QLatin1Char('\n') + QStringLiteral("Descrição: ") + nome +
           QLatin1Char('\n') + QLatin1Char('\n') + QStringLiteral("Solicitante: ") + solicitante + QLatin1Char('\n') +
           QStringLiteral("Marca Solicitada: ") + marca;
}

} // namespace norva::quotation::precos
