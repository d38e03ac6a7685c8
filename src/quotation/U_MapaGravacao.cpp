#include "quotation/U_MapaGravacao.h"

#include "db/Query.h"
#include "db/TransactionScope.h"
#include "quotation/U_CotacaoCompraMapa.h"

namespace norva::quotation::gravacao {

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
    for (int k = 1; k <= n; ++k) {
        if (mapa.fieldByName(colunaFornecedor(QStringLiteral("ENCERRADA"), k)).isNull())
            continue; // no offered item of this material
        for (const QString& c : colunasGravadas()) {
            const db::Field& f = mapa.fieldByName(colunaFornecedor(c, k));
            if (f.value() != f.oldValue()) {
                out.push_back(k);
                break;
            }
        }
    }
    return out;
}

namespace {

const QStringList& updateItem()
{
    static const QStringList sql = {
        QStringLiteral("UPDATE  /*PRG#7131*/ norva_mat.cotacao_compra_material "),
        QStringLiteral("   SET quantidade = :quantidade, quantidade_compra = :quantidade_compra,"),
        QStringLiteral("       valor_unitario = :valor_unitario, codigo_unidade_medida = :codigo_unidade_medida,"),
        QStringLiteral("       valor_imposto = :valor_imposto, percentual_icms = :percentual_icms,"),
        QStringLiteral("       tipo_imposto = :tipo_imposto, valor_total = :valor_total, prazo_entrega = :prazo_entrega,"),
        QStringLiteral("       marca = :marca, valor_acrescimo = :valor_acrescimo, valor_desconto = :valor_desconto,"),
        QStringLiteral("       valor_icms_st = :valor_icms_st,"),
        QStringLiteral("       justificativa_quantidade = CASE WHEN :limpa_justificativa = 1 THEN NULL"),
        QStringLiteral("                                       ELSE justificativa_quantidade END"),
        QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor"),
        QStringLiteral("   AND codigo_material = :codigo_material"),
        // An offer closed meanwhile (by another buyer or on the portal) keeps its prices.
        QStringLiteral("   AND EXISTS (SELECT 1 FROM norva_mat.cotacao_compra_fornecedor cf"),
        QStringLiteral("                WHERE cf.id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor"),
        QStringLiteral("                  AND cf.encerrada = 0)"),
    };
    return sql;
}

const QStringList& updateTotal()
{
    static const QStringList sql = {
        QStringLiteral("UPDATE /*PRG#7131*/ norva_mat.cotacao_compra_fornecedor"),
        QStringLiteral("   SET valor_total = norva_mat.cotacao_oferta_total(id_cotacao_compra_fornecedor)"),
        QStringLiteral(" WHERE id_cotacao_compra_fornecedor = :id_cotacao_compra_fornecedor"),
        QStringLiteral("RETURNING valor_total"),
    };
    return sql;
}

} // namespace

std::vector<TotalOferta> gravaLinha(db::Query& mapa, const operacoes::Processo& processo,
                                    const std::vector<Participante>& participantes)
{
    std::vector<TotalOferta> totais;
    if (participantes.empty())
        return totais;
    const QVariant material = mapa.fieldByName(QStringLiteral("CODIGO_MATERIAL")).value();
    const QVariant unidade = mapa.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).value();

    db::TransactionScope t(operacoes::conexao());
    operacoes::travaEmColeta(processo);
    auto item = operacoes::consulta(updateItem());
    for (const Participante& p : participantes) {
        auto valor = [&](const char* base) { return mapa.fieldByName(colunaFornecedor(QString::fromLatin1(base), p.k)).value(); };
        auto numero = [&](const char* nome, const char* base) {
            const QVariant v = valor(base);
            item->paramByName(QString::fromLatin1(nome)).setAsFloat(v.isNull() ? 0 : v.toDouble());
        };
        numero("quantidade", "QUANTIDADE");
        numero("quantidade_compra", "QUANTIDADE_COMPRA");
        numero("valor_unitario", "VALOR_UNITARIO");
        numero("valor_imposto", "VALOR_IMPOSTO");
        numero("percentual_icms", "PERCENTUAL_ICMS");
        numero("valor_total", "VALOR_TOTAL");
        numero("prazo_entrega", "PRAZO_ENTREGA");
        numero("valor_acrescimo", "VALOR_ACRESCIMO");
        numero("valor_desconto", "VALOR_DESCONTO");
        numero("valor_icms_st", "VALOR_ICMS_ST");
        item->paramByName(QStringLiteral("codigo_unidade_medida")).setAsString(unidade.toString());
        item->paramByName(QStringLiteral("tipo_imposto"))
            .setAsString(valor("TIPO_IMPOSTO").toString() == QLatin1String("%") ? QStringLiteral("P") : QStringLiteral("V"));
        const QVariant marca = valor("MARCA");
        if (marca.isNull() || marca.toString().isEmpty())
            item->paramByName(QStringLiteral("marca")).setValue(QVariant());
        else
            item->paramByName(QStringLiteral("marca")).setAsString(marca.toString());
        item->paramByName(QStringLiteral("limpa_justificativa")).setAsFloat(p.limpaJustificativa ? 1 : 0);
        item->paramByName(QStringLiteral("id_cotacao_compra_fornecedor")).setAsFloat(p.idFornecedor);
        item->paramByName(QStringLiteral("codigo_material")).setAsFloat(material.toDouble());
        item->execSql();
        if (item->rowsAffected() != 1)
            throw operacoes::Recusa(QStringLiteral("A cotação do fornecedor %1 foi encerrada por outro usuário! Por favor, "
                                                   "saia e entre novamente neste Processo de Compra para Atualizar a sua tela!")
                                        .arg(p.nome));
    }
    auto total = operacoes::consulta(updateTotal());
    for (const Participante& p : participantes) {
        total->close();
        total->paramByName(QStringLiteral("id_cotacao_compra_fornecedor")).setAsFloat(p.idFornecedor);
        total->open();
        totais.push_back({p.k, total->isEmpty() ? 0 : total->fieldByName(QStringLiteral("valor_total")).asFloat()});
    }
    t.commit();
    return totais;
}

} // namespace norva::quotation::gravacao
