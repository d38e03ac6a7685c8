#pragma once

#include <QString>
#include <QStringList>

// The comparison map of a quotation: one row per material of the process's requests, with the
// offer of every participant pivoted into columns named after the participant's position
// (VALOR_TOTAL_3 is the total offered by participant 3).
namespace norva::quotation {

// The map's statement for n participants. Parameters: ano_processo, numero_processo, and when
// n > 0 also data_base (the process's opening date) and converter ("S" when the participants
// quote in more than one currency, "N" otherwise).
QStringList MontarSqlMaterial(int totalFornecedores);

// The per-participant column name: base + "_" + participant number.
inline QString colunaFornecedor(const QString& base, int k)
{
    return base + QLatin1Char('_') + QString::number(k);
}

} // namespace norva::quotation
