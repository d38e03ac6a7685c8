/*
 * Builds and drives the purchase-request dataset: the query text from SqlSolicitacao, the
 * statements that store its cached changes, and the company and situation parameters. The
 * constructor leaves the query closed with every situation flag off, so it yields no row until
 * Situacoes or Estreita turns some on. Estreita is the path to a single request. It closes the
 * query, appends the key conditions to its text, sets company, flags and key, and reopens it.
 */
#include "requests/U_Solicitacao_Compra2_Novo.h"

#include "db/Query.h"
#include "framework/DBControls.h"
#include "framework/U_NORVA.h"

namespace norva::requests {

// Being an SQL comment, this line adds nothing to what the query selects.
const QString TF_Solicitacao_Compra2_Novo::kMarcadorFiltro = QStringLiteral("/*FILTRO*/");

// Every situation test sits inside one parenthesised OR, so each flag set to 'S' adds its branch
// of rows; with all five at 'N' no row qualifies. The company test uses DECODE: a parameter of 0
// compares the column to itself, so any company matches, while any other value, such as 7, keeps
// only company 7.
QStringList TF_Solicitacao_Compra2_Novo::SqlSolicitacao()
{
    return {
        QStringLiteral("SELECT /*PRG# 2073*/ S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO, S.CODIGO_EMPENHO, S.CODIGO_OBJETO_CUSTO,"),
        QStringLiteral("       S.CODIGO_MATERIAL, S.ANO_PROCESSO, S.NUMERO_PROCESSO, S.CODIGO_OBJETO_CUSTO_ORCAMENTO,"),
        QStringLiteral("       TRUNC(S.DATA) DATA, S.QUANTIDADE, S.PREVISAO_ENTREGA, S.APROVADO, S.AUTORIZANTE, S.MARCA,"),
        QStringLiteral("       S.CODIGO_USUARIO, S.TIPO, S.FORMA, S.OBSERVACAO, S.CODIGO_ANTIGO, S.CODIGO_FUNCIONARIO,"),
        QStringLiteral("       S.USO_INTERNO, S.CODIGO_UNIDADE_MEDIDA, S.CODIGO_EMPRESA, S.DATA_APROVACAO, S.PRIORIDADE,"),
        QStringLiteral("       S.DATA_BAIXA, S.USUARIO_BAIXA, S.CODIGO_ALMOXARIFADO, S.USUARIO_REDIRECIONAMENTO,"),
        QStringLiteral("       S.DATA_REDIRECIONAMENTO, S.ID_ITEM_COMPRA, S.BK_USUARIO, S.ID_SOLICITACAO_COMPRA,"),
        QStringLiteral("       S.ID_SOLICITACAO_LOTE, S.SEQUENCIAL_ORDEM_SERVICO, S.EMPENHO, S.CODIGO_GRUPO_EMPENHO,"),
        QStringLiteral("       S.GRUPO_EMPENHO, S.MATERIAL, S.CODIGO_GRUPO, S.UNIDADE_MEDIDA_MATERIAL, S.CODIGO_FAMILIA,"),
        QStringLiteral("       S.FAMILIA, S.GRUPO, S.UNIDADE_MEDIDA, S.ORDEM_COMPRA, S.DESCRICAO_ORDEM_SERVICO"),
        QStringLiteral("  FROM NORVA_MAT.V_SOLICITACAO_COMPRA_ABERTO S"),
        QStringLiteral(" WHERE S.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, S.CODIGO_EMPRESA, :CODIGO_EMPRESA)"),
        QStringLiteral("   AND ((:AGUARDANDO = 'S' AND S.APROVADO = 'P' AND S.DATA_APROVACAO IS NULL)"),
        QStringLiteral("     OR (:APROVADA = 'S' AND S.APROVADO = 'S' AND NVL(S.NUMERO_PROCESSO, 0) = 0 AND S.DATA_APROVACAO IS NOT NULL)"),
        QStringLiteral("     OR (:NAO_APROVADA = 'S' AND S.APROVADO = 'N' AND S.DATA_BAIXA IS NULL)"),
        QStringLiteral("     OR (:EM_COMPRA = 'S' AND NVL(S.NUMERO_PROCESSO, 0) <> 0 AND S.ORDEM_COMPRA = 0)"),
        QStringLiteral("     OR (:COMPRADA = 'S' AND S.ORDEM_COMPRA > 0))"),
        kMarcadorFiltro,
        QString(),
        QString(),
    };
}

TF_Solicitacao_Compra2_Novo::TF_Solicitacao_Compra2_Novo(QObject* parent)
    : QObject(parent)
    , update_(std::make_unique<db::UpdateSql>())
{
    setObjectName(QStringLiteral("F_Solicitacao_Compra2_Novo"));
    Q_Solicitacao_Compra = fw::NewQuery(this, QStringLiteral("Q_Solicitacao_Compra"), SqlSolicitacao());
    // Edits stay in the dataset until they are applied; only then are they written through the
    // statements of UpdateSQL1 attached below.
    Q_Solicitacao_Compra->setCachedUpdates(true);
    DSQ_Solicitacao_Compra = new fw::TDataSource(this, Q_Solicitacao_Compra);
    DSQ_Solicitacao_Compra->setObjectName(QStringLiteral("DSQ_Solicitacao_Compra"));

    // UpdateSQL1 is a non-owning alias; update_ owns the statement object for the holder's whole
    // lifetime.
    UpdateSQL1 = update_.get();
    // The row is located by its OLD_ key values while ANO_SOLICITACAO and NUMERO_SOLICITACAO take
    // the new ones, so an edited key still updates the row it came from.
    UpdateSQL1->modifySql = {
        QStringLiteral("UPDATE /*PRG# 2073*/ NORVA_MAT.SOLICITACAO_COMPRA SET"),
        QStringLiteral("  ANO_SOLICITACAO = :ANO_SOLICITACAO, NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_MATERIAL = :CODIGO_MATERIAL, DATA = :DATA,"),
        QStringLiteral("  QUANTIDADE = :QUANTIDADE, PREVISAO_ENTREGA = :PREVISAO_ENTREGA, APROVADO = :APROVADO, MARCA = :MARCA,"),
        QStringLiteral("  CODIGO_USUARIO = :CODIGO_USUARIO, TIPO = :TIPO, FORMA = :FORMA,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO_ORCAMENTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,"),
        QStringLiteral("  OBSERVACAO = :OBSERVACAO, CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO, USO_INTERNO = :USO_INTERNO,"),
        QStringLiteral("  CODIGO_UNIDADE_MEDIDA = :CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA = :CODIGO_EMPRESA, PRIORIDADE = :PRIORIDADE,"),
        QStringLiteral("  CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO = :SEQUENCIAL_ORDEM_SERVICO"),
        QStringLiteral(" WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"),
    };
    // Inserts also write ANO_PROCESSO, NUMERO_PROCESSO, AUTORIZANTE and DATA_APROVACAO, which the
    // update statement never rewrites.
    UpdateSQL1->insertSql = {
        QStringLiteral("INSERT /*PRG# 2073*/ INTO NORVA_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, ANO_PROCESSO, NUMERO_PROCESSO, DATA, QUANTIDADE, PREVISAO_ENTREGA,"),
        QStringLiteral("  APROVADO, AUTORIZANTE, MARCA, CODIGO_USUARIO, TIPO, FORMA, CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO,"),
        QStringLiteral("  OBSERVACAO, CODIGO_FUNCIONARIO, USO_INTERNO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, DATA_APROVACAO,"),
        QStringLiteral("  PRIORIDADE, CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO)"),
        QStringLiteral("VALUES (:ANO_SOLICITACAO, :NUMERO_SOLICITACAO, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_MATERIAL,"),
        QStringLiteral("  :ANO_PROCESSO, :NUMERO_PROCESSO, :DATA, :QUANTIDADE, :PREVISAO_ENTREGA, :APROVADO, :AUTORIZANTE, :MARCA,"),
        QStringLiteral("  :CODIGO_USUARIO, :TIPO, :FORMA, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_EMPENHO, :OBSERVACAO,"),
        QStringLiteral("  :CODIGO_FUNCIONARIO, :USO_INTERNO, :CODIGO_UNIDADE_MEDIDA, :CODIGO_EMPRESA, :DATA_APROVACAO, :PRIORIDADE,"),
        QStringLiteral("  :CODIGO_ALMOXARIFADO, :SEQUENCIAL_ORDEM_SERVICO)"),
    };
    // The attachments go with their request, in the same statement.
    UpdateSQL1->deleteSql = {
        QStringLiteral("WITH ANEXOS AS (DELETE /*PRG# 2073*/ FROM NORVA_MAT.SOLICITACAO_COMPRA_ANEXOS"),
        QStringLiteral("                WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO)"),
        QStringLiteral("DELETE FROM NORVA_MAT.SOLICITACAO_COMPRA"),
        QStringLiteral(" WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"),
    };
    Q_Solicitacao_Compra->setUpdateObject(UpdateSQL1);

    const QVariant empresa = fw::CurrentCompany();
    Q_Solicitacao_Compra->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa.toDouble());
    // With all flags at 'N' the freshly built query matches no row until a caller enables some
    // situations.
    Situacoes(false, false, false, false, false);
}

TF_Solicitacao_Compra2_Novo::~TF_Solicitacao_Compra2_Novo()
{
    // Closes the dataset before the holder and its update object go away.
    Q_Solicitacao_Compra->close();
}

void TF_Solicitacao_Compra2_Novo::Situacoes(bool aguardando, bool aprovada, bool naoAprovada, bool emCompra,
                                            bool comprada)
{
    // Each flag is bound as the string 'S' or 'N', which the SQL compares against literally.
    auto flag = [this](const char* nome, bool on) {
        Q_Solicitacao_Compra->paramByName(QString::fromLatin1(nome)).setAsString(on ? QStringLiteral("S") : QStringLiteral("N"));
    };
    flag("AGUARDANDO", aguardando);
    flag("APROVADA", aprovada);
    flag("NAO_APROVADA", naoAprovada);
    flag("EM_COMPRA", emCompra);
    flag("COMPRADA", comprada);
}

void TF_Solicitacao_Compra2_Novo::Estreita(double empresa, double anoSolicitacao, double numeroSolicitacao)
{
    db::Query* q = Q_Solicitacao_Compra;
    // The query is closed before its text and parameters change, so the next open runs the
    // narrowed statement.
    q->close();
    // These conditions join the WHERE with AND after the situation group, so they narrow whatever
    // the enabled branches let through.
    q->addSql(QStringLiteral("AND S.ANO_SOLICITACAO = :CHAVE"));
    q->addSql(QStringLiteral("AND S.NUMERO_SOLICITACAO = :CHAVE2"));
    q->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    // All five situations are enabled so the request is found whatever its state. A request in
    // none of them, such as a non-approved one that already has DATA_BAIXA, still gives an empty
    // result.
    Situacoes(true, true, true, true, true);
    // Example: Estreita(0, year, 15) binds CHAVE to that year and CHAVE2 to 15, with company 0
    // matching any company.
    q->paramByName(QStringLiteral("CHAVE")).setAsFloat(anoSolicitacao);
    q->paramByName(QStringLiteral("CHAVE2")).setAsFloat(numeroSolicitacao);
    q->open();
}

} // namespace norva::requests
