#pragma once

#include "framework/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace norva::db {
class Connection;
class Query;
}

// What the quotation editor does to the database besides showing it: removing requests, adding
// and removing participants, reading and storing offer figures and attachments. No screen code:
// each operation takes the keys it works on and raises when the stored state forbids it.
namespace norva::quotation::operacoes {

// A refusal the user should read as information (the stored state forbids the change); the
// screen shows it and stops.
class Recusa : public fw::Error {
public:
    using fw::Error::Error;
};

// "Não é possível alterar os dados, a cotação está encerrada!"
QString cotacaoEncerrada();

// The process the editor works on.
struct Processo {
    double idCotacao = 0;
    double ano = 0;
    double numero = 0;
    double empresa = 0;
};

// The module's session connection.
db::Connection& conexao();

// A statement on the module's session with its parameters bound (numbers as numbers, texts as
// texts, byte arrays as binary data).
using Parametros = std::initializer_list<std::pair<const char*, QVariant>>;
std::unique_ptr<db::Query> consulta(const QStringList& sql, Parametros parametros = {});
void executa(const QStringList& sql, Parametros parametros = {});

bool existeVencedor(double idCotacao);
bool existeOrdemCompra(double ano, double numero);

// Locks the quotation's row for the open transaction, so that stage changes of other buyers wait
// for it, and refuses with cotacaoEncerrada() once winners or orders are stored.
void travaEmColeta(const Processo& p);

// Removes every request of the material from the process with the material's offered items.
void excluiSolicitacoesMaterial(const Processo& p, double material);
// Removes one request of a material that keeps others: the offered items ask for what the
// remaining requests need, in each participant's unit, and their totals follow.
void excluiSolicitacao(const Processo& p, double material, double anoSolicitacao, double numeroSolicitacao);
// Stores every participant's offer total again from its stored items.
void atualizaTotaisOfertas(double idCotacao);

// The offer total for the header values given, by the database's offer-total routine.
double totalOferta(double idFornecedor, double valorFrete, double desconto, const QString& tipoDesconto,
                   double acrescimo, const QString& tipoAcrescimo);

// Adds the supplier as the quotation's next participant with its offered items. Returns the
// participant's key, 0 when the quotation held the supplier already.
double insereFornecedor(const Processo& p, double material, double fornecedor);
// Removes a participant and closes the gap in the positions, in one transaction.
void excluiParticipante(const Processo& p, double idFornecedor);
// The participant's stored closing flag; -1 when the participant is gone.
int encerradaArmazenada(double idFornecedor);

// ---- winners ----

// A code as the audit texts write it: the whole number, no separators; empty for null.
QString textoCodigo(const QVariant& codigo);

// Runs a stage change. The database's refusals of the stage (another buyer moved the process on,
// or holds it in a change of its own past the lock's time-out) become a Recusa with the text the
// buyer reads, so that the buyer is asked to leave and re-enter the process.
void mudancaDeEstagio(const std::function<void()>& trabalho);

// Names of the participants with a row whose offer is still open, in upper case, joined by "; ";
// empty when every participant closed.
QString participantesAbertos(double idCotacao);
// Name of the first material (by name) that no participant priced; empty when there is none.
QString materialSemPreco(const Processo& p);
// The minimum number of participants the company's table asks for, given the highest offer total
// of the quotation, when fewer participants priced it; 0 when the rule is met or not set.
int participantesFaltando(double idParametroMateriais, double idCotacao);

// Clears every winner of the quotation (the database's routine), in a transaction of its own
// joined by `dentro` (the map rebuilt before the commit).
void cancelaApuracao(double idCotacao, const std::function<void()>& dentro);

// Makes the offer the material's only winner, with the buyer's justification and the audit
// entry, in one transaction.
void mudaVencedor(double idCotacao, double idFornecedor, double material, const QString& justificativa,
                  const QString& auditoria);

// The winners the buyer chose for a material: the session's key lists 0 (winning offers),
// 1 (the material) and 2 (offers left out), filled by the caller.
constexpr int kListaVencedores = 0;
constexpr int kListaMaterialVencedor = 1;
constexpr int kListaNaoVencedores = 2;
// Applies the chosen winners (justificativa not empty) and/or stores the justification of a
// quantity above the requested one on the winning offers (justificativaQuantidade not empty),
// with the audit entry, in one transaction.
void adicionaVencedor(double idCotacao, double material, const QString& justificativa, const QString& auditoria,
                      const QString& justificativaQuantidade);

// Stores the quantity to buy from one offer of a material while winners exist.
void gravaQuantidadeVencedor(double idCotacao, double idFornecedor, double material, double quantidade);
// Stores the justification of a purchase quantity different from the requested one.
void gravaJustificativaQuantidade(double idFornecedor, double material, const QString& justificativa);
// A purchase quantity in the material's unit (the requested unit), rounded to 2 places.
double quantidadeConvertida(double material, const QString& unidade, double quantidade);

void gravaAnexo(double idFornecedor, const QString& nome, const QByteArray& conteudo);
void limpaAnexo(double idFornecedor);
// The stored name and bytes of the participant's attachment (empty name when none).
std::pair<QString, QByteArray> leAnexo(double idFornecedor);

} // namespace norva::quotation::operacoes
