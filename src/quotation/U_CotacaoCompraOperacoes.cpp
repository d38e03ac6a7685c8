/*
 * Carries out the quotation editor's database work. Every statement is built by consulta on the
 * module's named session, which binds named parameters by the QVariant's type; the statement is
 * then either opened and read or run through executa. Operations that change several rows open a
 * TransactionScope on conexao(), call travaEmColeta first to lock the quotation's row and refuse
 * once winners or orders exist, and commit as their last step. Winner-stage operations run their
 * transaction inside mudancaDeEstagio, which turns the database's stage refusals, lock time-outs
 * and deadlocks into a Recusa. Attachment and single-figure operations run one statement without a
 * transaction of their own.
 */
#include "quotation/U_CotacaoCompraOperacoes.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/TransactionScope.h"
#include "quotation/U_CotacaoCompraDetalheDados.h"
#include "framework/U_NORVA.h"

#include <QDateTime>
#include <QRegularExpression>

namespace norva::quotation::operacoes {

namespace {
// The session name shared by conexao and consulta: queries reach the connection by this name, not
// by holding the Connection.
const QString kDataBase = QStringLiteral("Data_Base");
}

QString cotacaoEncerrada()
{
    return QStringLiteral("Não é possível alterar os dados, a cotação está encerrada!");
}

db::Connection& conexao()
{
    // When no connection is registered under the name, this raises fw::Error, so callers never get
    // a null reference.
    db::Connection* c = db::Connection::byName(kDataBase);
    if (!c)
        throw fw::Error(QStringLiteral("Sem conexão com o banco de dados."));
    return *c;
}

// The query is returned unopened, and the caller decides whether to open it or execSql it. Each
// parameter is bound by the variant's type id: QString as text, QByteArray as blob, QDateTime as
// date-time. Every other type, including int, double and bool, is bound as a float. For example
// {"ordem", 3} binds 3.0.
std::unique_ptr<db::Query> consulta(const QStringList& sql, Parametros parametros)
{
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(kDataBase);
    q->setSql(sql);
    for (const auto& [nome, valor] : parametros) {
        // The keys are const char* literals, so they are turned into a QString before being looked
        // up among the statement's named parameters.
        db::Param& p = q->paramByName(QString::fromLatin1(nome));
        switch (valor.typeId()) {
        case QMetaType::QString:
            p.setAsString(valor.toString());
            break;
        case QMetaType::QByteArray:
            p.setAsBlob(valor.toByteArray());
            break;
        case QMetaType::QDateTime:
            p.setAsDateTime(valor.toDateTime());
            break;
        default:
            // Only types other than the three above reach this test. A null QString still goes
            // through setAsString, and only a null numeric or invalid variant binds SQL null.
            if (valor.isNull())
                p.setValue(QVariant());
            else
                p.setAsFloat(valor.toDouble());
        }
    }
    return q;
}

// For statements whose result is not read: the query is destroyed as soon as it has run.
void executa(const QStringList& sql, Parametros parametros)
{
    consulta(sql, parametros)->execSql();
}

namespace {

// True when the statement yields at least one row. Both callers add FETCH FIRST 1 ROWS ONLY, so at
// most one row is fetched.
bool temLinha(const QStringList& sql, Parametros parametros)
{
    auto q = consulta(sql, parametros);
    q->open();
    return !q->isEmpty();
}

} // namespace

// True when any item of any participant of the quotation is marked vencedor = 1.
bool existeVencedor(double idCotacao)
{
    return temLinha({QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM norva_mat.cotacao_compra_material cm"),
                     QStringLiteral("  JOIN norva_mat.cotacao_compra_fornecedor cf"),
                     QStringLiteral("    ON cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor"),
                     QStringLiteral(" WHERE cf.id_cotacao_compra = :id_cotacao_compra AND cm.vencedor = 1"),
                     QStringLiteral(" FETCH FIRST 1 ROWS ONLY")},
                    {{"id_cotacao_compra", idCotacao}});
}

// True when the process (year and number) already has any purchase order.
bool existeOrdemCompra(double ano, double numero)
{
    return temLinha({QStringLiteral("SELECT /*PRG# 7131*/ 1 existe FROM norva_mat.ordem_compra"),
                     QStringLiteral(" WHERE ano_processo = :ano_processo AND numero_processo = :numero_processo"),
                     QStringLiteral(" FETCH FIRST 1 ROWS ONLY")},
                    {{"ano_processo", ano}, {"numero_processo", numero}});
}

// The lock is taken before the two checks, so the checks read a state that other buyers' stage
// changes cannot alter until this transaction ends. It must run inside the caller's open
// transaction.
void travaEmColeta(const Processo& p)
{
    // The row lock the database's stage routines take: winners and orders stored by another buyer
    // are either visible now or wait until this transaction ends.
    auto trava = consulta({QStringLiteral("SELECT /*PRG# 7131*/ id_cotacao_compra FROM norva_mat.cotacao_compra"),
                           QStringLiteral(" WHERE id_cotacao_compra = :id_cotacao_compra FOR NO KEY UPDATE")},
                          {{"id_cotacao_compra", p.idCotacao}});
    trava->open();
    // A missing quotation raises a plain fw::Error, while stored winners or orders raise a Recusa.
    if (trava->isEmpty())
        throw fw::Error(QStringLiteral("A cotação do processo %1/%2 não foi encontrada.").arg(p.ano).arg(p.numero));
    if (existeVencedor(p.idCotacao) || existeOrdemCompra(p.ano, p.numero))
        throw Recusa(cotacaoEncerrada());
}

// All of the quotation's participant keys go to the routine as one array. The UPDATE … FROM join
// only touches participants whose key the routine returns. It opens no transaction; the callers
// run it inside theirs.
void atualizaTotaisOfertas(double idCotacao)
{
    // Every participant's total worked out by one call of the routine.
    executa({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_fornecedor cf"),
             QStringLiteral("   SET valor_total = t.valor_total"),
             QStringLiteral("  FROM norva_mat.cotacao_ofertas_totais(ARRAY(SELECT x.id_cotacao_compra_fornecedor"),
             QStringLiteral("         FROM norva_mat.cotacao_compra_fornecedor x WHERE x.id_cotacao_compra = :id_cotacao_compra)) t"),
             QStringLiteral(" WHERE cf.id_cotacao_compra_fornecedor = t.id_cotacao_compra_fornecedor")},
            {{"id_cotacao_compra", idCotacao}});
}

// Order inside one transaction: lock and check, detach the material's requests from the process,
// delete every participant's item of the material, then recompute totals. The totals come last so
// that they no longer count the deleted items.
void excluiSolicitacoesMaterial(const Processo& p, double material)
{
    db::TransactionScope t(conexao());
    travaEmColeta(p);
    // Nulling the process year and number detaches the requests from the process but leaves the
    // requests themselves stored.
    executa({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null "),
             QStringLiteral(" where ano_processo = :ano_processo and numero_processo = :numero_processo and codigo_material = :codigo_material ")},
            {{"ano_processo", p.ano}, {"numero_processo", p.numero}, {"codigo_material", material}});
    executa({QStringLiteral("DELETE /*PRG#7131*/ from norva_mat.cotacao_compra_material "),
             QStringLiteral(" where codigo_material = :codigo_material"),
             QStringLiteral("   and id_cotacao_compra_fornecedor in (select id_cotacao_compra_fornecedor"),
             QStringLiteral("         from norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = :id_cotacao_compra)")},
            {{"codigo_material", material}, {"id_cotacao_compra", p.idCotacao}});
    atualizaTotaisOfertas(p.idCotacao);
    t.commit();
}

void excluiSolicitacao(const Processo& p, double material, double anoSolicitacao, double numeroSolicitacao)
{
    db::TransactionScope t(conexao());
    travaEmColeta(p);
    // Only this request is detached; the material filters the next statement. Detaching first
    // matters because cotacao_quantidade_solicitada reads the requests still attached to the
    // quotation, so the new quantity no longer includes the removed one.
    executa({QStringLiteral("UPDATE  /*PRG#7131*/ norva_mat.solicitacao_compra set ano_processo = null, numero_processo = null "),
             QStringLiteral(" where ano_solicitacao = :ano_solicitacao and numero_solicitacao = :numero_solicitacao ")},
            {{"ano_solicitacao", anoSolicitacao}, {"numero_solicitacao", numeroSolicitacao}});
    // The remaining requests decide the quantity each participant is asked for, in the unit it
    // quotes in; the prices stay and the item totals follow the new quantity.
    executa({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_material cm"),
             QStringLiteral("   SET quantidade = q.qtde, quantidade_compra = q.qtde,"),
             QStringLiteral("       justificativa_quantidade = NULL, data_justificativa_qtd = NULL,"),
             QStringLiteral("       usuario_justificativa_qtd = NULL,"),
             QStringLiteral("       valor_total = norva_mat.cotacao_item_total(q.qtde, cm.valor_unitario, cm.tipo_imposto,"),
             QStringLiteral("                     cm.valor_imposto, cm.percentual_icms, cm.valor_icms_st, cm.valor_desconto,"),
             QStringLiteral("                     cm.valor_acrescimo)"),
             QStringLiteral("  FROM (SELECT x.id_cotacao_compra_material,"),
             QStringLiteral("               norva_mat.cotacao_quantidade_solicitada(:id_cotacao_compra, x.codigo_material,"),
             QStringLiteral("                                                       x.codigo_unidade_medida) qtde"),
             QStringLiteral("          FROM norva_mat.cotacao_compra_material x"),
             QStringLiteral("          JOIN norva_mat.cotacao_compra_fornecedor f"),
             QStringLiteral("            ON f.id_cotacao_compra_fornecedor = x.id_cotacao_compra_fornecedor"),
             QStringLiteral("         WHERE f.id_cotacao_compra = :id_cotacao_compra AND x.codigo_material = :codigo_material) q"),
             QStringLiteral(" WHERE cm.id_cotacao_compra_material = q.id_cotacao_compra_material")},
            {{"id_cotacao_compra", p.idCotacao}, {"codigo_material", material}});
    atualizaTotaisOfertas(p.idCotacao);
    t.commit();
}

// Nothing is stored. The header figures are passed straight to the routine as it stands in the
// database, with no transaction or lock, and its single result is read as a float.
double totalOferta(double idFornecedor, double valorFrete, double desconto, const QString& tipoDesconto,
                   double acrescimo, const QString& tipoAcrescimo)
{
    auto q = consulta({QStringLiteral("SELECT /*PRG#7131*/ norva_mat.cotacao_oferta_total(:id, :frete, :desconto,"),
                       QStringLiteral("       :tipo_desconto, :acrescimo, :tipo_acrescimo) valor_total FROM dual")},
                      {{"id", idFornecedor},
                       {"frete", valorFrete},
                       {"desconto", desconto},
                       {"tipo_desconto", tipoDesconto},
                       {"acrescimo", acrescimo},
                       {"tipo_acrescimo", tipoAcrescimo}});
    q->open();
    return q->fieldByName(QStringLiteral("valor_total")).asFloat();
}

// Flow: a supplier already in the quotation returns 0 without committing. The next position is the
// highest stored plus one (NVL makes the first participant 1; positions 1, 2 and 3 give 4). The
// key is taken from the sequence beforehand, so the same value can be passed to the routine,
// checked afterwards, used for the items and returned.
double insereFornecedor(const Processo& p, double material, double fornecedor)
{
    db::TransactionScope t(conexao());
    auto ja = consulta({QStringLiteral("SELECT /*PRG#7131*/ id_cotacao_compra_fornecedor FROM norva_mat.cotacao_compra_fornecedor"),
                        QStringLiteral(" WHERE id_cotacao_compra = :id_cotacao_compra AND codigo_fornecedor = :codigo_fornecedor")},
                       {{"id_cotacao_compra", p.idCotacao}, {"codigo_fornecedor", fornecedor}});
    ja->open();
    if (!ja->isEmpty())
        return 0;
    auto ordem = consulta({QStringLiteral("SELECT /*PRG#7131*/ NVL(MAX(ordem), 0) + 1 ordem FROM norva_mat.cotacao_compra_fornecedor"),
                           QStringLiteral(" WHERE id_cotacao_compra = :id_cotacao_compra")},
                          {{"id_cotacao_compra", p.idCotacao}});
    ordem->open();
    auto chave = consulta({QStringLiteral("SELECT norva_mat.sq_cotacao_compra_fornecedor.NEXTVAL id FROM dual")});
    chave->open();
    const double id = chave->fieldByName(QStringLiteral("id")).asFloat();
    executa({QStringLiteral("BEGIN"),
             QStringLiteral("  norva_mat.pkg_cotacao_compra_fornecedor.insere_fornecedor(:codigo_fornecedor, :codigo_empresa,"),
             QStringLiteral("    :codigo_material, :id_cotacao_compra_fornecedor, :id_cotacao_compra, :ordem);"),
             QStringLiteral("END;")},
            {{"codigo_fornecedor", fornecedor},
             {"codigo_empresa", p.empresa},
             {"codigo_material", material},
             {"id_cotacao_compra_fornecedor", id},
             {"id_cotacao_compra", p.idCotacao},
             {"ordem", ordem->fieldByName(QStringLiteral("ordem")).asFloat()}});
    // The routine adds nothing when another buyer put the supplier in meanwhile.
    if (encerradaArmazenada(id) < 0)
        return 0;
    // Generates the new participant's offered items, keyed by the participant's id. This has to
    // follow the insert, because the items hang off that participant row.
    executa({QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra_material.gera_cotacao_material(:id_cotacao_compra, :tipo, :chave); END;")},
            {{"id_cotacao_compra", p.idCotacao}, {"tipo", QStringLiteral("F")}, {"chave", id}});
    // The total is stored only after the items exist, since the offer-total routine works it out
    // from the stored items.
    executa({QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_fornecedor"),
             QStringLiteral("   SET valor_total = norva_mat.cotacao_oferta_total(id_cotacao_compra_fornecedor)"),
             QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id")},
            {{"id", id}});
    t.commit();
    return id;
}

void excluiParticipante(const Processo& p, double idFornecedor)
{
    // A gap in the positions would shift the comparison map's columns: the delete and the
    // renumbering succeed or fail together.
    db::TransactionScope t(conexao());
    travaEmColeta(p);
    // The delete and reorganiza_ordem both run after travaEmColeta, so neither can happen once
    // winners or orders are stored.
    executa({QStringLiteral("DELETE /*PRG#7131*/ FROM norva_mat.cotacao_compra_fornecedor"),
             QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor")},
            {{"id_cotacao_compra_fornecedor", idFornecedor}});
    executa({QStringLiteral("BEGIN "), QStringLiteral(" norva_mat.pkg_cotacao_compra_fornecedor.reorganiza_ordem(:id_cotacao_compra); "),
             QStringLiteral("END; ")},
            {{"id_cotacao_compra", p.idCotacao}});
    t.commit();
}

// Returns the stored flag as an integer, or -1 when no row has the key. insereFornecedor uses the
// -1 to tell that its insert routine added nothing.
int encerradaArmazenada(double idFornecedor)
{
    auto q = consulta({QStringLiteral("SELECT /*PRG#7131*/ encerrada FROM norva_mat.cotacao_compra_fornecedor"),
                       QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id")},
                      {{"id", idFornecedor}});
    q->open();
    return q->isEmpty() ? -1 : int(q->fieldByName(QStringLiteral("encerrada")).asInteger());
}

// ---- winners ------------------------------------------------------------------------------

QString textoCodigo(const QVariant& codigo)
{
    // Goes through double so a code held as a floating value prints as a whole number: 1234.0
    // gives "1234". Any fraction is cut off, not rounded.
    return codigo.isNull() ? QString() : QString::number(qlonglong(codigo.toDouble()));
}

// Only db::DbError is inspected, and any other exception passes through untouched. The callers'
// lambdas capture by reference, which is fine because trabalho runs before this returns.
void mudancaDeEstagio(const std::function<void()>& trabalho)
{
    try {
        trabalho();
    } catch (const db::DbError& e) {
        // 20010: the quotation is held by another buyer's change; 20011: another buyer moved it.
        static const QRegularExpression estagio(QStringLiteral("NORVA-200(?:10|11): ([^\n]*)"));
        const QRegularExpressionMatch m = estagio.match(e.message());
        if (m.hasMatch())
            throw Recusa(m.captured(1).trimmed());
        // PostgreSQL SQLSTATE 55P03 is lock_not_available and 40P01 is deadlock_detected. Both
        // mean another buyer's change held the process, so the buyer is told to re-enter it.
        if (e.sqlState() == QLatin1String("55P03") || e.sqlState() == QLatin1String("40P01"))
            throw Recusa(QStringLiteral("Este processo de compra está sendo alterado por outro usuário! Por favor, saia e "
                                        "entre novamente neste Processo de Compra para Atualizar sua tela!"));
        // Database errors that are neither a stage refusal nor a lock conflict are rethrown
        // unchanged.
        throw;
    }
}

// Names appear in the statement's row order, for example "A; B". When there are no rows the join
// gives an empty string.
QString participantesAbertos(double idCotacao)
{
    auto q = consulta(dados::ParticipantesAbertos(), {{"id_cotacao_compra", idCotacao}});
    q->open();
    QStringList nomes;
    for (q->first(); !q->eof(); q->next())
        nomes << q->fieldByName(QStringLiteral("nome")).asString();
    return nomes.join(QStringLiteral("; "));
}

// Only the first row's name is used. An empty result gives an empty string, which is how callers
// tell that every material has a price.
QString materialSemPreco(const Processo& p)
{
    auto q = consulta(dados::MaterialSemPreco(), {{"id_cotacao_compra", p.idCotacao}});
    q->open();
    return q->isEmpty() ? QString() : q->fieldByName(QStringLiteral("nome_material")).asString();
}

// Returns the required minimum, not the shortfall. With 3 required and 2 participants it gives 3;
// with 3 participants, or no parameter row, it gives 0.
int participantesFaltando(double idParametroMateriais, double idCotacao)
{
    auto q = consulta(dados::ParticipantesFaltando(),
                      {{"id_parametro_materiais", idParametroMateriais}, {"id_cotacao_compra", idCotacao}});
    q->open();
    if (q->isEmpty())
        return 0;
    const int exigidos = int(q->fieldByName(QStringLiteral("quantidade_participante")).asInteger());
    return q->fieldByName(QStringLiteral("participantes")).asInteger() < exigidos ? exigidos : 0;
}

// `dentro` runs after the cancelling routine and before the commit, in the same transaction. A
// throw from it stops the commit, and a null function is skipped. Because everything runs inside
// mudancaDeEstagio, a stage refusal from either part becomes a Recusa.
void cancelaApuracao(double idCotacao, const std::function<void()>& dentro)
{
    mudancaDeEstagio([&] {
        db::TransactionScope t(conexao());
        executa({QStringLiteral("BEGIN"),
                 QStringLiteral("  norva_mat.pkg_cotacao_compra.cancelar_apuracao_vencedor( :id_cotacao_compra ); "),
                 QStringLiteral("END;")},
                {{"id_cotacao_compra", idCotacao}});
        if (dentro)
            dentro();
        t.commit();
    });
}

// The audit entry is written inside the same transaction as the winner change and before the
// commit, so the entry is committed together with the change.
void mudaVencedor(double idCotacao, double idFornecedor, double material, const QString& justificativa,
                  const QString& auditoria)
{
    mudancaDeEstagio([&] {
        db::TransactionScope t(conexao());
        executa({QStringLiteral("BEGIN norva_mat.pkg_cotacao_compra_material.mudar_vencedor(:id_cotacao_compra, "
                                ":id_cotacao_compra_fornecedor, :codigo_material, :justificativa); END;")},
                {{"id_cotacao_compra", idCotacao},
                 {"id_cotacao_compra_fornecedor", idFornecedor},
                 {"codigo_material", material},
                 {"justificativa", justificativa}});
        fw::WriteAuditLog(auditoria, QStringLiteral("UPDATE"), QStringLiteral("F_CotacaoCompraDetalheJustificativa"));
        t.commit();
    });
}

// With a justification, the winner routine applies the chosen winners and the audit entry is
// written. Without one, only the winners lock is taken, so the quantity justification below is
// stored under the same lock the winner routines use.
void adicionaVencedor(double idCotacao, double material, const QString& justificativa, const QString& auditoria,
                      const QString& justificativaQuantidade)
{
    mudancaDeEstagio([&] {
        db::TransactionScope t(conexao());
        if (!justificativa.isEmpty()) {
            executa({QStringLiteral("BEGIN /*PRG# 8007*/ norva_mat.pkg_cotacao_compra_material.adicionar_vencedor("
                                    ":id_cotacao_compra, :codigo_material, :justificativa); END;")},
                    {{"id_cotacao_compra", idCotacao}, {"codigo_material", material}, {"justificativa", justificativa}});
            fw::WriteAuditLog(auditoria, QStringLiteral("UPDATE"),
                              QStringLiteral("F_CotacaoCompraDetalheVencedoresJustificativa"));
        } else {
            executa({QStringLiteral("SELECT norva_mat.cotacao_compra_trava_vencedores(:id_cotacao_compra) FROM dual")},
                    {{"id_cotacao_compra", idCotacao}});
        }
        if (!justificativaQuantidade.isEmpty())
            executa({QStringLiteral("UPDATE /*PRG# 8007*/ norva_mat.cotacao_compra_material SET justificativa_quantidade = "
                                    ":justificativa, data_justificativa_qtd = trunc(SYSDATE), usuario_justificativa_qtd = "
                                    "TRIM(USER) WHERE id_cotacao_compra_fornecedor in (select numero from "
                                    "norva.clausula_in where chave = 0) AND codigo_material in (select numero from "
                                    "norva.clausula_in where chave = 1)")},
                    {{"justificativa", justificativaQuantidade}});
        t.commit();
    });
}

// The winners lock is taken before the update, so the quantity cannot change while another buyer
// alters the winners. The update touches only this offer's item of the material.
void gravaQuantidadeVencedor(double idCotacao, double idFornecedor, double material, double quantidade)
{
    mudancaDeEstagio([&] {
        db::TransactionScope t(conexao());
        executa({QStringLiteral("SELECT norva_mat.cotacao_compra_trava_vencedores(:id_cotacao_compra) FROM dual")},
                {{"id_cotacao_compra", idCotacao}});
        executa({QStringLiteral("UPDATE /*PRG# 8006*/ norva_mat.cotacao_compra_material SET quantidade = :quantidade "),
                 QStringLiteral("WHERE id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor AND codigo_material = "
                                ":codigo_material")},
                {{"quantidade", quantidade}, {"id_cotacao_compra_fornecedor", idFornecedor}, {"codigo_material", material}});
        t.commit();
    });
}

// Runs one UPDATE with no transaction or lock of its own, stamping the day and the session user
// beside the text.
void gravaJustificativaQuantidade(double idFornecedor, double material, const QString& justificativa)
{
    executa({QStringLiteral("UPDATE /*PRG#7126*/ norva_mat.cotacao_compra_material SET justificativa_quantidade = "
                            ":justificativa, data_justificativa_qtd = trunc(SYSDATE), usuario_justificativa_qtd = "
                            "TRIM(USER) WHERE id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor AND "
                            "codigo_material = :codigo_material")},
            {{"justificativa", justificativa}, {"id_cotacao_compra_fornecedor", idFornecedor}, {"codigo_material", material}});
}

// When the conversion factor is 1 the quantity passes through unchanged; otherwise it is
// multiplied by the factor and rounded to 2 places. A factor of 12 and a quantity of 2.5 give
// 30.00.
double quantidadeConvertida(double material, const QString& unidade, double quantidade)
{
    auto q = consulta({QStringLiteral("SELECT /*PRG#8006*/ ROUND( DECODE( NORVA_MAT.F_Fator_Conversao_Compra(:codigo_material,"
                                      ":unidade_medida),1,:quantidade,(:quantidade * NORVA_MAT.F_Fator_Conversao_Compra("
                                      ":codigo_material,:unidade_medida)) ) ,2) quantidade_convertida from dual")},
                      {{"codigo_material", material}, {"unidade_medida", unidade}, {"quantidade", quantidade}});
    q->open();
    return q->fieldByName(QStringLiteral("quantidade_convertida")).asFloat();
}

// The content is a QByteArray, so consulta binds it as a blob; the name is bound as text.
void gravaAnexo(double idFornecedor, const QString& nome, const QByteArray& conteudo)
{
    executa({QStringLiteral("UPDATE NORVA_MAT.COTACAO_COMPRA_FORNECEDOR"), QStringLiteral(" SET  ANEXO = :ANEXO"),
             QStringLiteral("     ,NOME_ANEXO = :NOME_ANEXO"),
             QStringLiteral("WHERE ID_COTACAO_COMPRA_FORNECEDOR = :ID_COTACAO_COMPRA_FORNECEDOR")},
            {{"ANEXO", conteudo}, {"NOME_ANEXO", nome}, {"ID_COTACAO_COMPRA_FORNECEDOR", idFornecedor}});
}

// Clears the bytes and the name together, so leAnexo never finds a name without content.
void limpaAnexo(double idFornecedor)
{
    executa({QStringLiteral("UPDATE NORVA_MAT.COTACAO_COMPRA_FORNECEDOR SET ANEXO = NULL, NOME_ANEXO = NULL"),
             QStringLiteral("WHERE ID_COTACAO_COMPRA_FORNECEDOR = :ID_COTACAO_COMPRA_FORNECEDOR")},
            {{"ID_COTACAO_COMPRA_FORNECEDOR", idFornecedor}});
}

// Returns an empty pair when no participant row has the key; otherwise the name and the raw bytes
// as stored.
std::pair<QString, QByteArray> leAnexo(double idFornecedor)
{
    auto q = consulta({QStringLiteral("select anexo, nome_anexo from norva_mat.cotacao_compra_fornecedor"),
                       QStringLiteral(" where id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor")},
                      {{"id_cotacao_compra_fornecedor", idFornecedor}});
    q->open();
    if (q->isEmpty())
        return {};
    return {q->fieldByName(QStringLiteral("nome_anexo")).asString(),
            q->fieldByName(QStringLiteral("anexo")).value().toByteArray()};
}

} // namespace norva::quotation::operacoes
