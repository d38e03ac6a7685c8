#include "quotation/U_CotacaoCompraMapa.h"

namespace norva::quotation {

namespace {

// A participant's column of the innermost select: the offered item's value when the item belongs
// to participant k, the filler otherwise.
struct ColunaV {
    const char* nome;
    const char* valor;
    const char* filler;
};

const ColunaV kColunas[] = {
    {"unidade_compra", "CM.codigo_unidade_medida", "NULL"},
    {"quantidade", "CM.quantidade", "0"},
    {"quantidade_compra", "CM.quantidade_compra", "0"},
    {"valor_unitario", "CM.valor_unitario", "0"},
    {"tipo_imposto", "CASE WHEN CM.tipo_imposto = 'P' THEN '%' ELSE '$' END", "NULL"},
    {"valor_imposto", "CM.valor_imposto", "0"},
    {"percentual_icms", "CM.percentual_icms", "0"},
    {"valor_acrescimo", "CM.valor_acrescimo", "0"},
    {"valor_desconto", "CM.valor_desconto", "0"},
    {"valor_icms_st", "CM.valor_icms_st", "0"},
    {"valor_total", "CM.valor_total", "0"},
    {"valor_total_convertido",
     "CASE WHEN :converter = 'N' THEN CM.valor_total"
     " ELSE ROUND(CM.valor_total * NORVA_FIN.VALOR_INDICE(CF.codigo_moeda, :data_base), 2) END",
     "0"},
    {"vencedor", "CM.vencedor", "0"},
    {"encerrada", "CF.encerrada", "NULL"},
    {"prazo_entrega", "CM.prazo_entrega", "0"},
    {"marca", "CM.marca", "NULL"},
    {"codigo_moeda", "CF.codigo_moeda", "NULL"},
};

QString col(const char* base, int k)
{
    return colunaFornecedor(QString::fromLatin1(base), k);
}

} // namespace

QStringList MontarSqlMaterial(int n)
{
    QStringList s;
    const QString processo = QStringLiteral("ano_processo = :ano_processo AND %1numero_processo = :numero_processo");

    // The lowest non-zero converted total of the material and the first participant that won it.
    const QString convertido2 = n > 0
        ? QStringLiteral("CASE WHEN :converter = 'N' THEN CM2.valor_total"
                         " ELSE ROUND(CM2.valor_total * NORVA_FIN.VALOR_INDICE(CF2.codigo_moeda, :data_base), 2) END")
        : QString();

    s << QStringLiteral("SELECT /*PRG#7131*/ Y.*,")
      << QStringLiteral("       SUM(Y.menor_valor) OVER () total_menor_valor,")
      << QStringLiteral("       COUNT(Y.id_tipo_material_brc) OVER () itens_brc_rastreado");
    for (int k = 1; k <= n; ++k) {
        const QString v = QStringLiteral("Y.") + col("valor_total_convertido", k);
        s << QStringLiteral("      ,CASE WHEN %1 = 0 THEN NULL WHEN %1 = Y.menor_valor THEN 0"
                            " WHEN %1 > Y.menor_valor THEN (%1 - Y.menor_valor) * 100 / Y.menor_valor"
                            " ELSE -(100 - %1 * 100 / Y.menor_valor) END %2")
                 .arg(v, col("percentual_menor_valor", k));
    }
    s << QStringLiteral("  FROM (SELECT X.codigo_material, MAX(X.nome_material) nome_material,")
      << QStringLiteral("               SUM(X.quantidade_solicitacao) quantidade_solicitacao,")
      << QStringLiteral("               SUM(X.qtde_convertida_solicitacao) qtde_convertida_solicitacao,")
      << QStringLiteral("               MAX(X.marca_solicitacao) marca_solicitacao,")
      << QStringLiteral("               MAX(X.codigo_unidade_medida) codigo_unidade_medida,")
      << QStringLiteral("               MAX(X.id_tipo_material_brc) id_tipo_material_brc,")
      << QStringLiteral("               MAX(X.desc_tipo_material_brc) desc_tipo_material_brc,")
      << QStringLiteral("               MAX(UC.razao_social) fornecedor_ultima_compra,")
      << QStringLiteral("               MAX(UC.valor_unitario) valor_ultima_compra,")
      << QStringLiteral("               MAX(UC.data_entrada) data_ultima_compra,")
      << QStringLiteral("               MAX(X.vencedor) vencedor, MAX(X.menor_valor) menor_valor");
    for (int k = 1; k <= n; ++k)
        for (const ColunaV& c : kColunas)
            s << QStringLiteral("              ,MAX(X.%1) %1").arg(col(c.nome, k));

    // One row per request of the process.
    s << QStringLiteral("          FROM (SELECT S.ano_solicitacao, S.numero_solicitacao, S.codigo_material,")
      << QStringLiteral("                       SUBSTR(M.nome, 1, 250) nome_material,")
      << QStringLiteral("                       S.quantidade quantidade_solicitacao,")
      << QStringLiteral("                       NORVA_MAT.PKG_COTACAO_COMPRA_MATERIAL.RETORNA_UNIDADE_COTACAO(C.id_cotacao_compra,"
                        " S.codigo_material, S.codigo_unidade_medida) codigo_unidade_medida,")
      << QStringLiteral("                       M.id_tipo_material_brc, B.descricao desc_tipo_material_brc,")
      << QStringLiteral("                       CASE WHEN NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(S.codigo_material, S.codigo_unidade_medida) = 1"
                        " THEN S.quantidade ELSE S.quantidade / NORVA_MAT.F_FATOR_CONVERSAO_COMPRA(S.codigo_material,"
                        " S.codigo_unidade_medida) END qtde_convertida_solicitacao,")
      << QStringLiteral("                       S.marca marca_solicitacao,");
    if (n > 0) {
        s << QStringLiteral("                       NVL((SELECT MIN(CF2.ordem)")
          << QStringLiteral("                              FROM norva_mat.cotacao_compra_material CM2")
          << QStringLiteral("                              JOIN norva_mat.cotacao_compra_fornecedor CF2"
                            " ON CF2.id_cotacao_compra_fornecedor = CM2.id_cotacao_compra_fornecedor")
          << QStringLiteral("                             WHERE CF2.id_cotacao_compra = C.id_cotacao_compra")
          << QStringLiteral("                               AND CM2.codigo_material = S.codigo_material AND CM2.vencedor = 1), 0) vencedor,")
          << QStringLiteral("                       NVL((SELECT MIN(%1)").arg(convertido2)
          << QStringLiteral("                              FROM norva_mat.cotacao_compra_material CM2")
          << QStringLiteral("                              JOIN norva_mat.cotacao_compra_fornecedor CF2"
                            " ON CF2.id_cotacao_compra_fornecedor = CM2.id_cotacao_compra_fornecedor")
          << QStringLiteral("                             WHERE CF2.id_cotacao_compra = C.id_cotacao_compra")
          << QStringLiteral("                               AND CM2.codigo_material = S.codigo_material")
          << QStringLiteral("                               AND %1 <> 0), 0) menor_valor").arg(convertido2);
    } else {
        s << QStringLiteral("                       0 vencedor, 0 menor_valor");
    }
    for (int k = 1; k <= n; ++k)
        for (const ColunaV& c : kColunas)
            s << QStringLiteral("                      ,MAX(V.%1) %1").arg(col(c.nome, k));
    s << QStringLiteral("                  FROM norva_mat.solicitacao_compra S")
      << QStringLiteral("                  JOIN norva_mat.material M ON M.codigo_material = S.codigo_material")
      << QStringLiteral("                  JOIN norva_mat.cotacao_compra C ON C.ano_processo = S.ano_processo"
                        " AND C.numero_processo = S.numero_processo")
      << QStringLiteral("                  LEFT JOIN norva_mat.brc_tipo_material B ON B.id_tipo_material_brc = M.id_tipo_material_brc");
    if (n > 0) {
        // One row per offered item of the process, its values in the columns of its participant.
        s << QStringLiteral("                  LEFT JOIN (SELECT CM.codigo_material");
        for (int k = 1; k <= n; ++k)
            for (const ColunaV& c : kColunas)
                s << QStringLiteral("                                   ,CASE WHEN CF.ordem = %1 THEN %2 ELSE %3 END %4")
                         .arg(QString::number(k), QString::fromLatin1(c.valor), QString::fromLatin1(c.filler),
                              col(c.nome, k));
        s << QStringLiteral("                               FROM norva_mat.cotacao_compra_material CM")
          << QStringLiteral("                               JOIN norva_mat.cotacao_compra_fornecedor CF"
                            " ON CF.id_cotacao_compra_fornecedor = CM.id_cotacao_compra_fornecedor")
          << QStringLiteral("                               JOIN norva_mat.cotacao_compra C ON C.id_cotacao_compra = CF.id_cotacao_compra")
          << QStringLiteral("                              WHERE C.") + processo.arg(QStringLiteral("C."))
          << QStringLiteral("                            ) V ON V.codigo_material = S.codigo_material");
    }
    s << QStringLiteral("                 WHERE S.") + processo.arg(QStringLiteral("S."))
      << QStringLiteral("                 GROUP BY S.ano_solicitacao, S.numero_solicitacao, S.codigo_material, M.nome,")
      << QStringLiteral("                          S.quantidade, S.codigo_unidade_medida, M.id_tipo_material_brc,")
      << QStringLiteral("                          B.descricao, S.marca, C.id_cotacao_compra) X");

    // The material's last receipt, kept only when its supplier takes part in this quotation: per
    // material of the process, its newest entry-note item, read through the item's material index.
    s << QStringLiteral("          LEFT JOIN (SELECT U.codigo_material, U.razao_social, U.data_entrada, U.valor_unitario")
      << QStringLiteral("                       FROM (SELECT DISTINCT S2.codigo_material FROM norva_mat.solicitacao_compra S2")
      << QStringLiteral("                              WHERE S2.") + processo.arg(QStringLiteral("S2.")) + QStringLiteral(") M2")
      << QStringLiteral("                      CROSS JOIN LATERAL (")
      << QStringLiteral("                             SELECT I.codigo_material, F.razao_social, N.data_entrada, N.codigo_fornecedor,")
      << QStringLiteral("                                    I.valor_total / CASE WHEN I.quantidade = 0 THEN 1 ELSE I.quantidade END valor_unitario")
      << QStringLiteral("                               FROM norva_mat.item_entrada I")
      << QStringLiteral("                               JOIN norva_mat.nota_entrada N ON N.sequencial_nota_entrada = I.sequencial_nota_entrada")
      << QStringLiteral("                               JOIN norva_mat.fornecedor F ON F.codigo_fornecedor = N.codigo_fornecedor")
      << QStringLiteral("                              WHERE I.codigo_material = M2.codigo_material")
      << QStringLiteral("                              ORDER BY N.data_entrada DESC, N.nota_entrada DESC, I.sequencial_item_entrada DESC")
      << QStringLiteral("                              LIMIT 1) U")
      << QStringLiteral("                      WHERE U.codigo_fornecedor IN (SELECT CF3.codigo_fornecedor")
      << QStringLiteral("                                                      FROM norva_mat.cotacao_compra_fornecedor CF3")
      << QStringLiteral("                                                      JOIN norva_mat.cotacao_compra C3 ON C3.id_cotacao_compra = CF3.id_cotacao_compra")
      << QStringLiteral("                                                     WHERE C3.") + processo.arg(QStringLiteral("C3.")) + QStringLiteral(")")
      << QStringLiteral("                    ) UC ON UC.codigo_material = X.codigo_material")
      << QStringLiteral("         GROUP BY X.codigo_material) Y")
      << QStringLiteral(" ORDER BY Y.nome_material");
    return s;
}

} // namespace norva::quotation
