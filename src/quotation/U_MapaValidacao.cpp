/*
 * Checks one row of the comparison map before it is saved. Each check reads participant columns
 * 1..n of the map's current record through valor. The unit, conversion and contract checks also
 * run small read-only queries built by operacoes::consulta. A check that fails returns a message
 * text or a participant number; an empty string or 0 means the row passes.
 */
#include "quotation/U_MapaValidacao.h"

#include "db/Query.h"
#include "quotation/U_CotacaoCompraMapa.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

namespace norva::quotation::validacao {

namespace {

// Participant k's value of the column base, under the name colunaFornecedor builds for it. It is
// returned as a QVariant so that an empty cell stays null.
QVariant valor(db::Query& mapa, const char* base, int k)
{
    return mapa.fieldByName(colunaFornecedor(QString::fromLatin1(base), k)).value();
}

} // namespace

QString tipoImpostoInvalido(db::Query& mapa, int n)
{
    // Participants are numbered from 1, so n of 0 checks nothing and passes.
    for (int k = 1; k <= n; ++k) {
        const QVariant tipo = valor(mapa, "TIPO_IMPOSTO", k);
        // A null tax type passes. The first set value that is not exactly "%" or "$" ends the
        // loop, so only one message is returned however many participants are wrong.
        if (!tipo.isNull() && tipo.toString() != QLatin1String("%") && tipo.toString() != QLatin1String("$"))
            return QStringLiteral("Tipo imposto inválido. Os valores permitidos são \"%\" e \"$\" !");
    }
    return {};
}

int unidadeSemConversao(db::Query& mapa, int n)
{
    const QVariant material = mapa.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    const QString cotacao = mapa.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asString();
    for (int k = 1; k <= n; ++k) {
        const QVariant unidade = valor(mapa, "UNIDADE_COMPRA", k);
        // No query is run for an empty unit or for one equal to the row's quoting unit. For
        // example, with n = 3 and participant 2 on the quoting unit, only participants 1 and 3 are
        // looked up.
        if (unidade.isNull() || unidade.toString().isEmpty() || unidade.toString() == cotacao)
            continue;
        auto q = operacoes::consulta({QStringLiteral("SELECT /*PRG#7131*/ 1 existe FROM NORVA_MAT.V_CONVERSAO_UNIDADE"),
                                      QStringLiteral(" WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL"),
                                      QStringLiteral("   AND UNIDADE_MEDIDA_CONVERSAO = :UNIDADE_MEDIDA_CONVERSAO")},
                                     {{"CODIGO_MATERIAL", material}, {"UNIDADE_MEDIDA_CONVERSAO", unidade.toString()}});
        q->open();
        // When the material has no conversion for this unit, the participant number is returned at
        // once and the later participants are not looked at.
        if (q->isEmpty())
            return k;
    }
    return 0;
}

QString mensagemUnidade(const QString& codigoMaterial)
{
    return QStringLiteral("A unidade de medida informada não está cadastrada para o material ") + codigoMaterial +
           QStringLiteral("!") + QLatin1Char('\n') +
           QStringLiteral("Por favor informe uma unidade válida ou cadastre-a no Cadastro de Materiais, aba Compras , grupo "
                          "Conversão de Unidades!");
}

QString regraBRC(db::Query& mapa, int itensRastreados)
{
    // A row counts as tracked when its ID_TIPO_MATERIAL_BRC is set.
    const bool rastreado = !mapa.fieldByName(QStringLiteral("ID_TIPO_MATERIAL_BRC")).isNull();
    if (itensRastreados > 0 && !rastreado)
        return QStringLiteral("ATENÇÃO! Já existe(m) item(s) rastreado(s) e não é permitido inserir um item não rastreado. "
                              "Por favor verifique.");
    // A negative count such as -1 matches neither test, so the row passes.
    if (itensRastreados == 0 && rastreado)
        return QStringLiteral("ATENÇÃO! Já existe(m) item(s) não rastreado(s) e não é permitido inserir um item rastreado. "
                              "Por favor verifique.");
    return {};
}

double quantidadeConvertida(const QVariant& material, const QVariant& unidade, double quantidade)
{
    // With a factor of 1 the quantity comes back unchanged; otherwise it is multiplied by the
    // factor. Both results are rounded to two decimals, so 2.5 with a factor of 12 gives 30.00. A
    // null unit is sent as a null parameter.
    auto q = operacoes::consulta(
        {QStringLiteral("SELECT /*PRG#7131*/ ROUND( DECODE( NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,:unidade_medida),"
                        "1,:quantidade,(:quantidade * NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,:unidade_medida)) ) ,2)"
                        "  quantidade_convertida from dual ")},
        {{"codigo_material", material}, {"unidade_medida", unidade.isNull() ? QVariant() : QVariant(unidade.toString())},
         {"quantidade", quantidade}});
    q->open();
    // The single row of dual carries the result, read as a float.
    return q->fieldByName(QStringLiteral("quantidade_convertida")).asFloat();
}

bool itemDeContrato(double idFornecedor, const QVariant& material, double empresa)
{
    // A row exists when the participant's quoted item of this material links to a contract item of
    // the same material. That contract must belong to the participant's supplier and the given
    // company, and its validity date must not be before today.
    auto q = operacoes::consulta(
        {QStringLiteral("SELECT /*PRG#7131*/ 1 existe FROM norva_mat.cotacao_compra_material cm"),
         QStringLiteral("  JOIN norva_mat.cotacao_compra_fornecedor cf"),
         QStringLiteral("    ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"),
         QStringLiteral("  JOIN norva_mat.contrato_fornecedor_item ci ON ci.id_contrato_fornecedor_item = cm.id_contrato_fornecedor_item"),
         QStringLiteral("  JOIN norva_mat.contrato_fornecedor c ON c.id_contrato_fornecedor = ci.id_contrato_fornecedor"),
         QStringLiteral(" WHERE cm.id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor"),
         QStringLiteral("   AND cm.codigo_material = :codigo_material AND ci.codigo_material = cm.codigo_material"),
         QStringLiteral("   AND c.codigo_fornecedor = cf.codigo_fornecedor AND c.codigo_empresa = :codigo_empresa"),
         QStringLiteral("   AND c.data_validade >= TRUNC(SYSDATE)")},
        {{"id_cotacao_compra_fornecedor", idFornecedor}, {"codigo_material", material}, {"codigo_empresa", empresa}});
    q->open();
    // One matching row is enough.
    return !q->isEmpty();
}

QString mensagemContrato()
{
    return QStringLiteral("Não é possível alterar o valor do item, pois o mesmo é de origem de um contrato!");
}

} // namespace norva::quotation::validacao
