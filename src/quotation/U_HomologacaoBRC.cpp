/*
 * Answers BRC homologation questions from the database: whether a supplier holds a homologation in
 * force, and whether that homologation covers a material type. It also builds the refusal texts
 * the dialogs show. Callers first get the key from VerificaHologBRCFornecedor and then pass it to
 * Q_TipoMaterialHomologBRC or recusaTipoMaterial. recusaTipoMaterial runs the coverage query and,
 * when the type is not covered, hands its supplier fields to tipoNaoHomologado.
 */
#include "quotation/U_HomologacaoBRC.h"

#include "db/Query.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

namespace norva::quotation::brc {

int VerificaHologBRCFornecedor(double codigoFornecedor)
{
    // A code of 0 or less is answered without a query.
    if (codigoFornecedor <= 0)
        return -1;
    auto h = operacoes::consulta(
        {QStringLiteral("SELECT /*PRG#7131*/ ID_HOMOLOG_FORNECEDOR, UPPER(DESCRICAO_SITUACAO) SITUACAO"),
         QStringLiteral("  FROM NORVA_MAT.V_BRC_HOMOLOG_FORNCEDOR WHERE CODIGO_FORNECEDOR = :codigo_fornecedor"),
         QStringLiteral(" ORDER BY DATA_FINAL DESC")},
        {{"codigo_fornecedor", codigoFornecedor}});
    h->open();
    // Only the first row, the one with the latest DATA_FINAL, decides. An older homologation in
    // force does not count once a newer one has another situation.
    if (h->isEmpty() || h->fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("VIGENTE"))
        return 0;
    return int(h->fieldByName(QStringLiteral("ID_HOMOLOG_FORNECEDOR")).asInteger());
}

TipoMaterialHomolog Q_TipoMaterialHomologBRC(const QVariant& idTipoMaterialBrc, double idHomologFornecedor)
{
    // One row per existing homologation, with the covering row when there is one: a type the
    // homologation does not cover reads as 0, as a missing row would.
    auto q = operacoes::consulta(
        {QStringLiteral("SELECT /*PRG#7128*/ F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL,"),
         QStringLiteral("       NVL(M.ID_HOMOLOG_FORNEC_MATERIAL, 0) ID_HOMOLOG_FORNEC_MATERIAL"),
         QStringLiteral("  FROM NORVA_MAT.BRC_HOMOLOG_FORNECEDOR H"),
         QStringLiteral("  JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = H.CODIGO_FORNECEDOR"),
         QStringLiteral("  LEFT JOIN NORVA_MAT.BRC_HOMOLOG_FORNEC_MATERIAL M"),
         QStringLiteral("    ON M.ID_HOMOLOG_FORNECEDOR = H.ID_HOMOLOG_FORNECEDOR"),
         QStringLiteral("   AND M.ID_TIPO_MATERIAL_BRC = :ID_TIPO_MATERIAL_BRC"),
         QStringLiteral(" WHERE H.ID_HOMOLOG_FORNECEDOR = :ID_HOMOLOG_FORNECEDOR")},
        {{"ID_TIPO_MATERIAL_BRC", idTipoMaterialBrc.isNull() ? QVariant(0) : QVariant(idTipoMaterialBrc.toDouble())},
         {"ID_HOMOLOG_FORNECEDOR", idHomologFornecedor}});
    // A null type is bound as 0. It then joins no covering row, and the NVL turns the missing
    // match into 0.
    q->open();
    TipoMaterialHomolog t;
    // No homologation has that key: existe stays false, cobre() is false, and the supplier fields
    // stay empty.
    if (q->isEmpty())
        return t;
    t.existe = true;
    t.codigoFornecedor = q->fieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value();
    t.razaoSocial = q->fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
    t.idHomologFornecMaterial = q->fieldByName(QStringLiteral("ID_HOMOLOG_FORNEC_MATERIAL")).asFloat();
    return t;
}

QString semHomologacaoVigente()
{
    return QStringLiteral("ATENÇÃO! O Fornecedor não possui homologação BRC vigente. Por favor verifique.");
}

QString tipoNaoHomologado(const QVariant& idTipo, const QString& descricaoTipo, const QVariant& codigoFornecedor,
                          const QString& nomeFornecedor)
{
    return QStringLiteral("ATENÇÃO! O Tipo de Material ") + idTipo.toString() + QStringLiteral(" - ") + descricaoTipo +
           QStringLiteral(" não está homologado para o fornecedor ") + codigoFornecedor.toString() +
           QStringLiteral(" - ") + nomeFornecedor + QStringLiteral(". Por favor verifique.");
}

QString recusaTipoMaterial(const QVariant& idTipo, const QString& descricaoTipo, double idHomologFornecedor)
{
    const TipoMaterialHomolog t = Q_TipoMaterialHomologBRC(idTipo, idHomologFornecedor);
    // The query runs on every call. A key that matches no homologation also yields the refusal,
    // with an empty supplier code and name.
    return t.cobre() ? QString() : tipoNaoHomologado(idTipo, descricaoTipo, t.codigoFornecedor, t.razaoSocial);
}

} // namespace norva::quotation::brc
