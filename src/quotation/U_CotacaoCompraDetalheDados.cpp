/*
 * Supplies the SQL texts of the purchase editor's datasets, each query function returning one
 * statement as a list of lines. Every statement takes named parameters (":id_cotacao_compra",
 * ":ano_processo" and so on) that the caller binds before opening it. Some statements answer a
 * yes/no check by whether a row comes back, others by a value in a row that is always returned, so
 * callers must test each one in its own way. atualizacaoFornecedor fills the statements that save
 * a participant's header.
 */
#include "quotation/U_CotacaoCompraDetalheDados.h"

#include "db/Query.h"

namespace norva::quotation::dados {

// The company's materials parameters. The DECODE turns the delivery-term method into the text
// shown after the day count: a null method counts as 'E', and any code other than E, A or V gives
// plain "dias". A null payment validation flag reads as 0.
QStringList Parametros()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ PERMITE_VARIOS_VENCEDORES, ID_PARAMETRO_MATERIAIS, UTILIZA_PROCESSO_WEB,"),
        QStringLiteral("       URL_PROCESSO_WEB, TIPO_TOLERANCIA_PRAZO_PAGTO, VALOR_TOLERANCIA_PRAZO_PAGTO,"),
        QStringLiteral("       DECODE(NVL(METODO_CALC_PRAZO_ENTREGA_OC, 'E'), 'E', 'dias a contar da Data Emissão da O.C.',"),
        QStringLiteral("              'A', 'dias a contar da Data Aprovação da O.C.', 'V', 'dias a contar da Data Envio da O.C.',"),
        QStringLiteral("              'dias') descricao_prazo_entrega,"),
        QStringLiteral("       UTILIZA_NORMATIVA_BRC, NVL(ATIVA_VALIDACAO_PAGAMENTO_OC, 0) ATIVA_VALIDACAO_PAGAMENTO_OC"),
        QStringLiteral("  FROM NORVA_MAT.PARAMETRO_MATERIAIS"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

// 'S' when the quotation's participants offer in more than one currency, otherwise 'N'. That
// includes a quotation with no participants, since COUNT(DISTINCT) over no rows is 0. Null
// currency codes are not counted.
QStringList VerificaConversao()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ CASE WHEN COUNT(DISTINCT codigo_moeda) > 1 THEN 'S' ELSE 'N' END converter"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor"),
        QStringLiteral(" WHERE id_cotacao_compra = :id_cotacao_compra"),
    };
}

// Returns one row holding 1 when any material of any participant is marked as winner, and no row
// otherwise. Callers must test for an empty result, not for the value.
QStringList ExisteVencedor()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM dual"),
        QStringLiteral(" WHERE EXISTS (SELECT 1 FROM norva_mat.cotacao_compra_material cm"),
        QStringLiteral("                 JOIN norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("                   ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"),
        QStringLiteral("                WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cm.vencedor = 1)"),
    };
}

// Each purchase order of the process as "year/number", ordered by number. The result is empty when
// the process has none.
QStringList ExisteOrdemCompra()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ ano_ordem_compra || '/' || numero_ordem_compra ordem_compra"),
        QStringLiteral("  FROM norva_mat.ordem_compra"),
        QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
        QStringLiteral(" ORDER BY numero_ordem_compra"),
    };
}

// Counts participants by joining through the quotation with the process year and number. It always
// returns one row, with 0 when the process has no quotation or no participants.
QStringList TotalFornecedores()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ COUNT(*) total_fornecedor"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("  JOIN norva_mat.cotacao_compra c ON c.id_cotacao_compra = cf.id_cotacao_compra"),
        QStringLiteral(" WHERE c.ano_processo = :ano_processo AND c.numero_processo = :numero_processo"),
    };
}

// Returns a row only when more than one request of the process asks for the same material. A
// single request or none gives no row.
QStringList VerificaSolicitacao()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM dual"),
        QStringLiteral(" WHERE (SELECT COUNT(*) FROM norva_mat.solicitacao_compra"),
        QStringLiteral("         WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
        QStringLiteral("           AND codigo_material = :codigo_material) > 1"),
    };
}

// Mail, buyer and auto-text settings of the company. The joins are left joins, so missing
// parameters, an unknown :USERNAME or unset auto-texts give null columns instead of dropping the
// row. The address is built as "street, number".
QStringList DadosEmpresa()
{
    return {
        QStringLiteral("SELECT /*PRG#7131*/ E.CODIGO_EMPRESA, E.HOST_SMTP, E.PORTA_SMTP, E.E_MAIL, E.HOST_POP3, E.PORTA_POP3,"),
        QStringLiteral("       E.POSSUI_CONEXAO_SEGURA_SSL, E.UTILIZA_AUTENTICACAO_SERVIDOR, E.SENHA_AUTENTICACAO,"),
        QStringLiteral("       E.GRAVAR_SENHA_AUTENTICACAO, E.FONE FONE_EMPRESA, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA,"),
        QStringLiteral("       E.ENDERECO || ', ' || E.NUMERO ENDERECO_EMPRESA,"),
        QStringLiteral("       ENT.ID_ENTIDADE, ENT.NOME NOME_COMPRADOR, E.E_MAIL_COMPRADOR,"),
        QStringLiteral("       P.FORMATO_ASSUNTO_MAIL, P.FORMATO_MENSAGEM_MAIL, P.FORMATO_ASSUNTO_WEB, P.FORMATO_MENSAGEM_WEB,"),
        QStringLiteral("       P.LINK_COTACAO_WEB, P.ASSUNTO_MAIL_ORDEM_COMPRA, P.MENSAGEM_MAIL_ORDEM_COMPRA,"),
        QStringLiteral("       P.ID_AUTO_TEXTO_COTACAO, P.ID_AUTO_TEXTO_ORDEM_COMPRA,"),
        QStringLiteral("       AC.NOME NOME_AT_COTACAO, AC.ASSUNTO ASSUNTO_AT_COTACAO, AC.MENSAGEM MENSAGEM_AT_COTACAO,"),
        QStringLiteral("       AO.NOME NOME_AT_ORDEM_COMPRA, AO.ASSUNTO ASSUNTO_AT_ORDEM_COMPRA, AO.MENSAGEM MENSAGEM_AT_ORDEM_COMPRA,"),
        QStringLiteral("       AW.NOME NOME_AT_PROCESSO_WEB, AW.ASSUNTO ASSUNTO_AT_PROCESSO_WEB, AW.MENSAGEM MENSAGEM_AT_PROCESSO_WEB"),
        QStringLiteral("  FROM NORVA_FIS.EMPRESA E"),
        QStringLiteral("  LEFT JOIN NORVA_MAT.PARAMETRO_MATERIAIS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
        QStringLiteral("  LEFT JOIN NORVA_RH.FUNCIONARIO F ON F.USERNAME = :USERNAME"),
        QStringLiteral("  LEFT JOIN NORVA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE"),
        QStringLiteral("  LEFT JOIN NORVA.AUTO_TEXTO AC ON AC.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_COTACAO"),
        QStringLiteral("  LEFT JOIN NORVA.AUTO_TEXTO AO ON AO.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_ORDEM_COMPRA"),
        QStringLiteral("  LEFT JOIN NORVA.AUTO_TEXTO AW ON AW.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_PROCESSO_WEB"),
        QStringLiteral(" WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

// Always returns one row. The NVL makes "encerrados" 0 when there are no participants, because SUM
// over no rows is null. If the flag is 1 for a closed offer, three participants with two closed
// give 3 and 2.
QStringList SituacaoParticipantes()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ COUNT(*) participantes, NVL(SUM(encerrada), 0) encerrados"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor WHERE id_cotacao_compra = :id_cotacao_compra"),
    };
}

// Names, in upper case and in participant order, of the participants whose offer is still open
// (encerrada = 0).
QStringList ParticipantesAbertos()
{
    return {
        QStringLiteral("SELECT /*PRG#7131*/ UPPER(f.razao_social) nome"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("  JOIN norva_mat.fornecedor f ON f.codigo_fornecedor = cf.codigo_fornecedor"),
        QStringLiteral(" WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cf.encerrada = 0"),
        QStringLiteral(" ORDER BY cf.ordem"),
    };
}

// Materials that no participant priced: the summed total over all participants is 0. A material
// whose totals are all null sums to null and is not listed. Rows are sorted by material name
// (column 2).
QStringList MaterialSemPreco()
{
    return {
        QStringLiteral("select  /*PRG#7131*/ M.codigo_material, MAX(MT.nome) nome_material"),
        QStringLiteral("  from norva_mat.cotacao_compra_material m"),
        QStringLiteral("  join norva_mat.cotacao_compra_fornecedor f"),
        QStringLiteral("    on f.id_cotacao_compra_fornecedor = m.id_cotacao_compra_fornecedor"),
        QStringLiteral("  join norva_mat.material mt on mt.codigo_material = m.codigo_material"),
        QStringLiteral(" where f.id_cotacao_compra = :id_cotacao_compra"),
        QStringLiteral(" group by m.codigo_material"),
        QStringLiteral("having sum(m.valor_total) = 0"),
        QStringLiteral(" order by 2"),
    };
}

// COUNT(cf.valor_total) counts only participants whose total is not null, so a zero total still
// counts. Example: totals 500 and null with a range 0–1000 needing 3 give 3 and 1. With
// overlapping ranges, the one with the lowest valor_inicial wins. When no range holds the total,
// no row comes back.
QStringList ParticipantesFaltando()
{
    // The range that holds the highest offer total (0 when no participant has one) decides how
    // many participants with a total the quotation needs.
    return {
        QStringLiteral("SELECT /*PRG#7131*/ p.quantidade_participante,"),
        QStringLiteral("       (SELECT COUNT(cf.valor_total) FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("         WHERE cf.id_cotacao_compra = :id_cotacao_compra) participantes"),
        QStringLiteral("  FROM norva_mat.parametro_cotacao_participante p"),
        QStringLiteral(" WHERE p.id_parametro_materiais = :id_parametro_materiais"),
        QStringLiteral("   AND (SELECT NVL(MAX(cf.valor_total), 0) FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("         WHERE cf.id_cotacao_compra = :id_cotacao_compra)"),
        QStringLiteral("       BETWEEN p.valor_inicial AND p.valor_final"),
        QStringLiteral(" ORDER BY p.valor_inicial"),
        QStringLiteral(" FETCH FIRST 1 ROWS ONLY"),
    };
}

// One row per winning material and participant position, sorted by material and then position. A
// material with several winners gives several rows.
QStringList Vencedores()
{
    return {
        QStringLiteral("SELECT /*PRG# 7131*/ cm.codigo_material, cf.ordem"),
        QStringLiteral("  FROM norva_mat.cotacao_compra_material cm"),
        QStringLiteral("  JOIN norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("    ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"),
        QStringLiteral(" WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cm.vencedor = 1"),
        QStringLiteral(" ORDER BY cm.codigo_material, cf.ordem"),
    };
}

// One participant's header, found by process and position (:ordem). The inner joins on currency
// and supplier drop the row when either is missing. Payment condition and delivery place are
// optional. A discount or increase type 'P' shows as '%' and any other type as '$'. TEM_CREDITO
// counts the supplier's credits with no identification date. The seller text adds " - " only when
// a seller name exists. ORDEM_COMPRA is fixed at 0.
QStringList Fornecedor()
{
    return {
        QStringLiteral("SELECT /*PRG#7131*/ CF.*, I.DESCRICAO DESCRICAO_MOEDA, I.CIFRA CIFRA_MOEDA,"),
        QStringLiteral("       CP.DESCRICAO DESCRICAO_CONDICAO_PAGAMENTO,"),
        QStringLiteral("       NVL(F.NOME_FANTASIA, F.RAZAO_SOCIAL) RAZAO_SOCIAL_FORNECEDOR, F.E_MAIL E_MAIL_FORNECEDOR,"),
        QStringLiteral("       DECODE(CF.TIPO_DESCONTO, 'P', '%', '$') DESCRICAO_TIPO_DESCONTO,"),
        QStringLiteral("       DECODE(CF.TIPO_ACRESCIMO, 'P', '%', '$') DESCRICAO_TIPO_ACRESCIMO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM NORVA_FIN.CREDITO_PAGAR CR"),
        QStringLiteral("         WHERE CR.CODIGO_FORNECEDOR = CF.CODIGO_FORNECEDOR AND CR.DATA_IDENTIFICACAO IS NULL) TEM_CREDITO,"),
        QStringLiteral("       F.NOME_VENDEDOR || CASE WHEN F.NOME_VENDEDOR IS NOT NULL THEN ' - ' END || F.FONE VENDEDOR,"),
        QStringLiteral("       F.NOME_VENDEDOR, NVL(CF.FORMATO_ENVIO, 'W') TIPO_ENVIO_PROPOSTA, L.DESCRICAO_LOCAL,"),
        QStringLiteral("       0 ORDEM_COMPRA, F.ID_ENTIDADE"),
        QStringLiteral("  FROM NORVA_MAT.COTACAO_COMPRA_FORNECEDOR CF"),
        QStringLiteral("  JOIN NORVA_MAT.COTACAO_COMPRA C ON C.ID_COTACAO_COMPRA = CF.ID_COTACAO_COMPRA"),
        QStringLiteral("  JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = CF.CODIGO_MOEDA"),
        QStringLiteral("  JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = CF.CODIGO_FORNECEDOR"),
        QStringLiteral("  LEFT JOIN NORVA_MAT.CONDICAO_PAGAMENTO_COMPRA CP"),
        QStringLiteral("    ON CP.ID_CONDICAO_PAGAMENTO_COMPRA = CF.ID_CONDICAO_PAGAMENTO_COMPRA"),
        QStringLiteral("  LEFT JOIN NORVA_MAT.LOCAL_ENTREGA L ON L.SEQUENCIAL_LOCAL_ENTREGA = CF.SEQUENCIAL_LOCAL_ENTREGA"),
        QStringLiteral(" WHERE C.ANO_PROCESSO = :ano_processo AND C.NUMERO_PROCESSO = :numero_processo AND CF.ORDEM = :ordem"),
    };
}

// Saving a header updates or deletes the participant by its old key. Columns outside the SET list,
// such as supplier, position and quotation, are never changed by a save.
void atualizacaoFornecedor(db::UpdateSql& u)
{
    u.modifySql = {
        QStringLiteral("UPDATE /*PRG#7131*/ NORVA_MAT.COTACAO_COMPRA_FORNECEDOR SET"),
        QStringLiteral("  CODIGO_MOEDA = :CODIGO_MOEDA, TIPO_FRETE = :TIPO_FRETE, VALOR_FRETE = :VALOR_FRETE,"),
        QStringLiteral("  DESCONTO = :DESCONTO, ACRESCIMO = :ACRESCIMO, TIPO_ACRESCIMO = :TIPO_ACRESCIMO,"),
        QStringLiteral("  PRAZO_ENTREGA = :PRAZO_ENTREGA, VALOR_TOTAL = :VALOR_TOTAL, ENCERRADA = :ENCERRADA,"),
        QStringLiteral("  TIPO_DESCONTO = :TIPO_DESCONTO, DATA_VALIDADE = :DATA_VALIDADE, OBSERVACAO = :OBSERVACAO,"),
        QStringLiteral("  ENVIOU_PROPOSTA = :ENVIOU_PROPOSTA, SEQUENCIAL_LOCAL_ENTREGA = :SEQUENCIAL_LOCAL_ENTREGA,"),
        QStringLiteral("  ID_CONDICAO_PAGAMENTO_COMPRA = :ID_CONDICAO_PAGAMENTO_COMPRA, NOME_ANEXO = :NOME_ANEXO,"),
        QStringLiteral("  FORMATO_ENVIO = :FORMATO_ENVIO, OBSERVACAO_FORNECEDOR = :OBSERVACAO_FORNECEDOR"),
        QStringLiteral(" WHERE ID_COTACAO_COMPRA_FORNECEDOR = :OLD_ID_COTACAO_COMPRA_FORNECEDOR"),
    };
    u.deleteSql = {
        QStringLiteral("DELETE /*PRG#7131*/ FROM NORVA_MAT.COTACAO_COMPRA_FORNECEDOR"),
        QStringLiteral(" WHERE ID_COTACAO_COMPRA_FORNECEDOR = :OLD_ID_COTACAO_COMPRA_FORNECEDOR"),
    };
    // The statement is only an SQL comment, so this dataset has no insert of its own.
    u.insertSql = {QStringLiteral("/* participants are added by the database's routine */")};
}

// Payment conditions with no supplier, plus the supplier's own, with their discount, ordered by
// description.
QStringList PrazoPagamento()
{
    return {
        QStringLiteral("SELECT /*PRG#7131*/ ID_CONDICAO_PAGAMENTO_COMPRA, DESCRICAO, DESCONTO"),
        QStringLiteral("  FROM NORVA_MAT.CONDICAO_PAGAMENTO_COMPRA"),
        QStringLiteral(" WHERE CODIGO_FORNECEDOR IS NULL OR CODIGO_FORNECEDOR = :codigo_fornecedor"),
        QStringLiteral(" ORDER BY DESCRICAO"),
    };
}

} // namespace norva::quotation::dados
