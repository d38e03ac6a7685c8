/*
 * Saves one row of the comparison map. participantesAlterados finds whose columns changed, and
 * itensJson packs those participants' values into a JSON array. gravaLinha then locks the process
 * and runs updateItens and updateTotais inside one transaction. Both participantesAlterados and
 * itensJson read columns through Campos, a name index built over the map query for the call.
 * gravaLinha compares the offer ids the item update returns with the ids it sent, to detect offers
 * closed in the meantime. It hands back totals keyed by participant number k.
 */
#include "quotation/U_MapaGravacao.h"

#include "db/Query.h"
#include "db/TransactionScope.h"
#include "quotation/U_CotacaoCompraMapa.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace norva::quotation::gravacao {

namespace {

// The map's fields by name, indexed once per use: the map holds dozens of columns per
// participant, and a look-up by name walks all of them.
class Campos {
public:
    // Holds pointers to mapa's fields, so an instance must not outlive the query it indexes; each
    // caller builds a fresh one.
    explicit Campos(db::Query& mapa)
        : mapa_(mapa)
    {
        porNome_.reserve(mapa.fieldCount());
        // Names are stored and looked up in upper case, so the match ignores case.
        for (int i = 0; i < mapa.fieldCount(); ++i)
            porNome_.insert(mapa.field(i).fieldName().toUpper(), &mapa.field(i));
    }
    // Participant k's column `base`.
    db::Field& operator()(const QString& base, int k) const
    {
        const QString nome = colunaFornecedor(base, k);
        db::Field* f = porNome_.value(nome.toUpper());
        return f ? *f : mapa_.fieldByName(nome); // an unknown name fails as the map reports it
    }

private:
    db::Query& mapa_;
    QHash<QString, db::Field*> porNome_;
};

} // namespace

const std::vector<QString>& colunasEditaveis()
{
    static const std::vector<QString> c = {
        QStringLiteral("QUANTIDADE_COMPRA"), QStringLiteral("UNIDADE_COMPRA"),  QStringLiteral("VALOR_UNITARIO"),
        QStringLiteral("VALOR_IMPOSTO"),     QStringLiteral("PERCENTUAL_ICMS"), QStringLiteral("TIPO_IMPOSTO"),
        QStringLiteral("MARCA"),             QStringLiteral("PRAZO_ENTREGA"),   QStringLiteral("VALOR_ACRESCIMO"),
        QStringLiteral("VALOR_DESCONTO"),    QStringLiteral("VALOR_ICMS_ST"),   QStringLiteral("CODIGO_MOEDA"),
    };
    return c;
}

const std::vector<QString>& colunasGravadas()
{
    static const std::vector<QString> c = [] {
        // Starts from the twelve editable columns and adds the two the map computes, so a change
        // to either shows up in participantesAlterados.
        std::vector<QString> v = colunasEditaveis();
        v.push_back(QStringLiteral("QUANTIDADE"));
        v.push_back(QStringLiteral("VALOR_TOTAL"));
        return v;
    }();
    return c;
}

std::vector<int> participantesAlterados(db::Query& mapa, int n)
{
    std::vector<int> out;
    const Campos campo(mapa);
    // Participants are numbered from 1, matching the column suffixes. An n of 0 returns an empty
    // list.
    for (int k = 1; k <= n; ++k) {
        if (campo(QStringLiteral("ENCERRADA"), k).isNull())
            continue; // no offered item of this material
        for (const QString& c : colunasGravadas()) {
            const db::Field& f = campo(c, k);
            // One differing column is enough, so the scan stops there. A value typed back to what
            // was read counts as unchanged.
            if (f.value() != f.oldValue()) {
                out.push_back(k);
                break;
            }
        }
    }
    return out;
}

// Every participant's item in one statement: the rows arrive as one JSON array, so the statement
// is the same whatever the number of participants. An offer closed meanwhile (by another buyer
// or on the portal) keeps its prices: its item is not among the rows returned.
const QStringList& updateItens()
{
    // The justification is cleared when limpa_justificativa is 1. Otherwise a non-null
    // justification replaces it and a null one keeps the stored text. The unit of measure and the
    // material are single parameters shared by every row, and RETURNING lists only the rows
    // actually updated.
    static const QStringList sql = {
        QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_material cm"),
        QStringLiteral("   SET quantidade = v.quantidade, quantidade_compra = v.quantidade_compra,"),
        QStringLiteral("       valor_unitario = v.valor_unitario, codigo_unidade_medida = :codigo_unidade_medida,"),
        QStringLiteral("       valor_imposto = v.valor_imposto, percentual_icms = v.percentual_icms,"),
        QStringLiteral("       tipo_imposto = v.tipo_imposto, valor_total = v.valor_total, prazo_entrega = v.prazo_entrega,"),
        QStringLiteral("       marca = v.marca, valor_acrescimo = v.valor_acrescimo, valor_desconto = v.valor_desconto,"),
        QStringLiteral("       valor_icms_st = v.valor_icms_st,"),
        QStringLiteral("       justificativa_quantidade = CASE WHEN v.limpa_justificativa = 1 THEN NULL"),
        QStringLiteral("                                       ELSE COALESCE(v.justificativa, cm.justificativa_quantidade) END"),
        QStringLiteral("  FROM jsonb_to_recordset(CAST(:itens AS jsonb)) AS v(id_cotacao_compra_fornecedor integer,"),
        QStringLiteral("         quantidade numeric, quantidade_compra numeric, valor_unitario numeric, valor_imposto numeric,"),
        QStringLiteral("         percentual_icms numeric, tipo_imposto text, valor_total numeric, prazo_entrega numeric,"),
        QStringLiteral("         marca text, valor_acrescimo numeric, valor_desconto numeric, valor_icms_st numeric,"),
        QStringLiteral("         limpa_justificativa integer, justificativa text)"),
        QStringLiteral(" WHERE cm.id_cotacao_compra_fornecedor = v.id_cotacao_compra_fornecedor"),
        QStringLiteral("   AND cm.codigo_material = :codigo_material"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("                WHERE cf.id_cotacao_compra_fornecedor = v.id_cotacao_compra_fornecedor"),
        QStringLiteral("                  AND cf.encerrada = 0)"),
        QStringLiteral("RETURNING cm.id_cotacao_compra_fornecedor"),
    };
    return sql;
}

// The offer totals of those participants, worked out together by the database's routine.
const QStringList& updateTotais()
{
    // The routine receives the ids as a PostgreSQL array literal such as {12,15} and returns one
    // total per offer.
    static const QStringList sql = {
        QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("   SET valor_total = t.valor_total"),
        QStringLiteral("  FROM norva_mat.cotacao_ofertas_totais(CAST(:ids AS integer[])) t"),
        QStringLiteral(" WHERE cf.id_cotacao_compra_fornecedor = t.id_cotacao_compra_fornecedor"),
        QStringLiteral("RETURNING cf.id_cotacao_compra_fornecedor, cf.valor_total"),
    };
    return sql;
}

namespace {

qint64 chave(double id)
{
    // Truncates toward zero, so ids read back as floats and ids sent compare equal as hash keys;
    // 42.0 and 42 both give 42.
    return qint64(id);
}

} // namespace

QByteArray itensJson(db::Query& mapa, const std::vector<Participante>& participantes)
{
    QJsonArray linhas;
    const Campos campo(mapa);
    for (const Participante& p : participantes) {
        auto valor = [&](const char* base) { return campo(QString::fromLatin1(base), p.k).value(); };
        QJsonObject o;
        for (const char* c : {"QUANTIDADE", "QUANTIDADE_COMPRA", "VALOR_UNITARIO", "VALOR_IMPOSTO", "PERCENTUAL_ICMS",
                              "VALOR_TOTAL", "PRAZO_ENTREGA", "VALOR_ACRESCIMO", "VALOR_DESCONTO", "VALOR_ICMS_ST"}) {
            const QVariant v = valor(c);
            // Null numbers go as 0, so these numeric columns are never written as null. The keys
            // are the lower-case names the recordset declares.
            o.insert(QString::fromLatin1(c).toLower(), v.isNull() ? 0.0 : v.toDouble());
        }
        o.insert(QStringLiteral("tipo_imposto"),
                 valor("TIPO_IMPOSTO").toString() == QLatin1String("%") ? QStringLiteral("P") : QStringLiteral("V"));
        const QString marca = valor("MARCA").toString();
        // An empty brand is stored as null.
        o.insert(QStringLiteral("marca"), marca.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(marca));
        o.insert(QStringLiteral("limpa_justificativa"), p.limpaJustificativa ? 1 : 0);
        // A null here lets the COALESCE in updateItens keep the stored justification, unless
        // limpa_justificativa clears it.
        o.insert(QStringLiteral("justificativa"),
                 p.justificativa.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p.justificativa));
        o.insert(QStringLiteral("id_cotacao_compra_fornecedor"), chave(p.idFornecedor));
        linhas.append(o);
    }
    return QJsonDocument(linhas).toJson(QJsonDocument::Compact);
}

std::vector<TotalOferta> gravaLinha(db::Query& mapa, const operacoes::Processo& processo,
                                    const std::vector<Participante>& participantes)
{
    std::vector<TotalOferta> totais;
    // With nothing to store there is no transaction, no lock and an empty result.
    if (participantes.empty())
        return totais;
    // Read once from the current record; every participant's item shares this material and unit.
    const QVariant material = mapa.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    const QVariant unidade = mapa.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).value();

    db::TransactionScope t(operacoes::conexao());
    // The lock is taken before any write, so a refusal there leaves nothing written.
    operacoes::travaEmColeta(processo);
    auto itens = operacoes::consulta(updateItens(), {{"itens", QString::fromUtf8(itensJson(mapa, participantes))},
                                                     {"codigo_unidade_medida", unidade.toString()},
                                                     {"codigo_material", material.toDouble()}});
    itens->open();
    QSet<qint64> gravados;
    // An offer closed meanwhile fails the encerrada = 0 test, so its id is missing from this set.
    for (itens->first(); !itens->eof(); itens->next())
        gravados.insert(chave(itens->fieldByName(QStringLiteral("id_cotacao_compra_fornecedor")).asFloat()));
    QStringList ids;
    for (const Participante& p : participantes) {
        // Say offers 12 and 15 are sent and only 12 comes back. The save is refused naming 15's
        // participant, and the throw leaves the scope without reaching commit, along with 12's
        // written item.
        if (!gravados.contains(chave(p.idFornecedor)))
            throw operacoes::Recusa(QStringLiteral("A cotação do fornecedor %1 foi encerrada por outro usuário! Por favor, "
                                                   "saia e entre novamente neste Processo de Compra para Atualizar a sua tela!")
                                        .arg(p.nome));
        ids.append(QString::number(chave(p.idFornecedor)));
    }
    // With ids 12 and 15, the parameter reads "{12,15}".
    auto total = operacoes::consulta(updateTotais(), {{"ids", QStringLiteral("{%1}").arg(ids.join(u','))}});
    total->open();
    QHash<qint64, double> porOferta;
    for (total->first(); !total->eof(); total->next())
        porOferta.insert(chave(total->fieldByName(QStringLiteral("id_cotacao_compra_fornecedor")).asFloat()),
                         total->fieldByName(QStringLiteral("valor_total")).asFloat());
    // Reached only after both statements and the closed-offer check succeed.
    t.commit();
    for (const Participante& p : participantes)
        totais.push_back({p.k, porOferta.value(chave(p.idFornecedor), 0)});
    return totais;
}

} // namespace norva::quotation::gravacao
