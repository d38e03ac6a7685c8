#pragma once

#include "quotation/U_CotacaoCompraOperacoes.h"

#include <vector>

namespace norva::db {
class Query;
}

// Storing a saved row of the comparison map: the offered items of the participants whose values
// changed on that row, then their offer totals, in one transaction.
namespace norva::quotation::gravacao {

// The per-participant columns of the map a buyer types into.
const std::vector<QString>& colunasEditaveis();
// The per-participant columns whose change is stored (the editable ones and the total).
const std::vector<QString>& colunasGravadas();

// Participant numbers 1..n whose columns on the map's current record differ from the values as
// read (or as last stored).
std::vector<int> participantesAlterados(db::Query& mapa, int n);

// One participant to store: its number in the map and its offer's key.
struct Participante {
    int k = 0;
    double idFornecedor = 0;
    QString nome; // for the refusal when its offer was closed meanwhile
    bool limpaJustificativa = false; // the quantity now agrees with the requests
    QString justificativa;           // the buyer's reason for a quantity that differs, stored with the row
};

// The stored offer total of a participant after the save.
struct TotalOferta {
    int k = 0;
    double valorTotal = 0;
};

// The two statements of a row's save: the offered items of the participants (parameters :itens,
// itensJson's rows; :codigo_material; :codigo_unidade_medida), returning the offers written, and
// their offer totals (:ids, the offers as "{id,...}"), returning each offer's new total.
const QStringList& updateItens();
const QStringList& updateTotais();
// The participants' values on the map's current record, one JSON object each.
QByteArray itensJson(db::Query& mapa, const std::vector<Participante>& participantes);

// Locks the quotation (refusing once winners or orders are stored), writes the participants'
// offered items of the current material from the map's current record in one statement, only
// while each offer is still open (refusing otherwise), with a quantity justification given, and
// stores their offer totals in one statement by the database's routine. All or nothing: on any
// error the transaction is rolled back and the error goes on.
std::vector<TotalOferta> gravaLinha(db::Query& mapa, const operacoes::Processo& processo,
                                    const std::vector<Participante>& participantes);

} // namespace norva::quotation::gravacao
