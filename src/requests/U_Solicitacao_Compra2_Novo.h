#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace norva::db {
class Query;
class UpdateSql;
}

namespace norva::fw {
class TDataSource;
}

namespace norva::requests {

// Holder of the purchase-request dataset: the request query over the open-requests view with
// its company condition (0 = every company) and the five situation flags, and the statements
// that store its cached changes. It has no window of its own: the request dialog of the
// quotation narrows it to one request and shows it in the request viewer.
class TF_Solicitacao_Compra2_Novo : public QObject {
    Q_OBJECT
public:
    explicit TF_Solicitacao_Compra2_Novo(QObject* parent = nullptr);
    ~TF_Solicitacao_Compra2_Novo() override;

    db::Query* Q_Solicitacao_Compra = nullptr;
    fw::TDataSource* DSQ_Solicitacao_Compra = nullptr;
    db::UpdateSql* UpdateSQL1 = nullptr;

    // 'N' while a new request is entered, 'A' while one is changed; empty when only viewing.
    QString situacao;

    // The request query's text: select list, company and situation conditions, the filter marker.
    static QStringList SqlSolicitacao();
    static const QString kMarcadorFiltro;

    // Narrows the query to one request of the company (0: any company) in any of the five
    // situations and opens it: no row when the request is in none of them.
    void Estreita(double empresa, double anoSolicitacao, double numeroSolicitacao);
    // Sets the five situation flags ('S' includes the situation).
    void Situacoes(bool aguardando, bool aprovada, bool naoAprovada, bool emCompra, bool comprada);

private:
    std::unique_ptr<db::UpdateSql> update_;
};

} // namespace norva::requests
