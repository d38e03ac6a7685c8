#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace norva::db {
class Query;
class UpdateSql;
}

// The statements of the quotation editor's datasets: the process-wide ones and the
// per-participant offer header and payment conditions.
namespace norva::quotation::dados {

QStringList Parametros();         // :CODIGO_EMPRESA
QStringList VerificaConversao();  // :id_cotacao_compra
QStringList ExisteVencedor();     // :id_cotacao_compra
QStringList ExisteOrdemCompra();  // :ano_processo, :numero_processo
QStringList TotalFornecedores();  // :ano_processo, :numero_processo
QStringList VerificaSolicitacao(); // :ano_processo, :numero_processo, :codigo_material
QStringList DadosEmpresa();       // :CODIGO_EMPRESA, :USERNAME
QStringList SituacaoParticipantes(); // :id_cotacao_compra

// The checks before the winners are determined, each on :id_cotacao_compra: the open offers'
// participants (UPPER(razao_social) nome, by position), the materials nobody priced
// (nome_material, by name) and, with :id_parametro_materiais, the minimum number of participants
// for the highest offer total (quantidade_participante, participantes).
QStringList ParticipantesAbertos();
QStringList MaterialSemPreco();
QStringList ParticipantesFaltando();
// The stored winners of the quotation :id_cotacao_compra: codigo_material, ordem (the winning
// participant's position), by material and position.
QStringList Vencedores();

// The offer header of the participant at position :ordem of the process.
QStringList Fornecedor();
// Its update object: the editable header columns by key, and the delete.
void atualizacaoFornecedor(db::UpdateSql& u);
// Payment conditions of no supplier or of :codigo_fornecedor.
QStringList PrazoPagamento();

} // namespace norva::quotation::dados
