#pragma once

// Shared by the tests of the suite database's routines: a raw libpq session with the error
// text as the data layer hands it to the error dialog, and small fixtures (a company with its
// registers, purchase processes, requests, participants and prices) that each test builds for
// itself on top of the program's cloned database.

#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

namespace routines {

using Params = std::vector<std::optional<std::string>>;

struct Result {
    std::string sqlstate; // empty on success
    std::string message;  // primary message, then the detail on a second line (as DbError::what())
    std::vector<std::vector<std::optional<std::string>>> rows;

    bool ok() const { return sqlstate.empty(); }
    std::string at(size_t row = 0, size_t col = 0) const
    {
        if (row >= rows.size() || col >= rows[row].size() || !rows[row][col])
            return "<null>";
        return *rows[row][col];
    }
};

inline Result collect(PGresult* r)
{
    Result out;
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        out.sqlstate = code ? code : "?????";
        out.message = primary ? primary : PQresultErrorMessage(r);
        if (detail)
            out.message += std::string("\n") + detail;
    } else {
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::optional<std::string>> row;
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? std::nullopt : std::optional<std::string>(PQgetvalue(r, i, j)));
            out.rows.push_back(std::move(row));
        }
    }
    PQclear(r);
    return out;
}

// One database session (the administrator's unless a suite user is named).
class Db {
public:
    explicit Db(const QString& user = {}) : conn_(norva::test::openRawConnection(user)) {}
    ~Db() { PQfinish(conn_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    PGconn* raw() const { return conn_; }

    Result run(const std::string& sql, const Params& params = {})
    {
        if (params.empty())
            return collect(PQexec(conn_, sql.c_str()));
        std::vector<const char*> values;
        for (const auto& p : params)
            values.push_back(p ? p->c_str() : nullptr);
        return collect(PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }

    // A statement that must succeed; its first value ("<null>" for null or no row).
    std::string value(const std::string& sql, const Params& params = {})
    {
        const Result r = run(sql, params);
        EXPECT_TRUE(r.ok()) << sql << "\n" << r.message;
        return r.at();
    }

    std::vector<std::string> column(const std::string& sql, const Params& params = {})
    {
        const Result r = run(sql, params);
        EXPECT_TRUE(r.ok()) << sql << "\n" << r.message;
        std::vector<std::string> out;
        for (size_t i = 0; i < r.rows.size(); ++i)
            out.push_back(r.at(i));
        return out;
    }

    // A statement that must fail; the error text as the error dialog receives it.
    std::string error(const std::string& sql, const Params& params = {})
    {
        const Result r = run(sql, params);
        EXPECT_FALSE(r.ok()) << sql << " succeeded";
        return r.message;
    }

    // The readable text the suite gives for a failing statement.
    std::string translatedError(const std::string& sql, const Params& params = {})
    {
        return value("select norva.pkg_erro__mensagem_erro($1)", {error(sql, params)});
    }

private:
    PGconn* conn_;
};

// Registers every test builds on, created once per database: company 91 (several winners
// allowed, permitted to COMPRADOR and COMPRADOR2), units T_UN and T_CX (a box of 12 for material 9101), materials 9101..9103,
// suppliers 9101..9104, currencies 91 (worth 5 from 2020 on) and 92 (worth 6 from 2020 on), a
// delivery place, payment forms at sight / 30 / 60 days and the conditions 9101 (30/60, half
// each) and 9102 (at sight).
inline void ensureReferenceData(Db& db)
{
    if (db.value("select count(*) from norva_fis.empresa where codigo_empresa = 91") == "1")
        return;
    db.value(R"SQL(
insert into norva_fin.indice values (1, 'Real', 'R$') on conflict do nothing;
insert into norva_fin.indice values (91, 'Dólar (teste)', 'US$'), (92, 'Euro (teste)', 'EU$');
insert into norva_fin.indice_valor values (91, '2020-01-01', 5), (92, '2020-01-01', 6);
insert into norva_fis.empresa (codigo_empresa, razao_social) values (91, 'EMPRESA TESTE ROTINAS');
insert into norva_mat.parametro_materiais (codigo_empresa, permite_varios_vencedores) values (91, 1);
insert into norva.usuario_empresa (username, codigo_empresa) values ('COMPRADOR', 91), ('COMPRADOR2', 91);
insert into norva_mat.unidade_medida values ('T_UN', 'Unidade (teste)'), ('T_CX', 'Caixa (teste)');
insert into norva_mat.familia values (91, 'FAMILIA TESTE');
insert into norva_mat.grupo (codigo_familia, codigo_grupo, nome) values (91, 1, 'GRUPO TESTE');
insert into norva_mat.material (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida) values
  (9101, 'PARAFUSO TESTE', 91, 1, 'T_UN'), (9102, 'PORCA TESTE', 91, 1, 'T_UN'), (9103, 'ARRUELA TESTE', 91, 1, 'T_UN');
insert into norva_mat.conversao_unidade values (9101, 'T_CX', 12, 0);
insert into norva_ven.entidade (id_entidade, codigo_entidade, nome) values
  (9101, 9101, 'FORNECEDOR A'), (9102, 9102, 'FORNECEDOR B'), (9103, 9103, 'FORNECEDOR C'), (9104, 9104, 'FORNECEDOR D');
insert into norva_mat.fornecedor (codigo_fornecedor, id_entidade, razao_social) values
  (9101, 9101, 'FORNECEDOR A'), (9102, 9102, 'FORNECEDOR B'), (9103, 9103, 'FORNECEDOR C'), (9104, 9104, 'FORNECEDOR D');
insert into norva_mat.local_entrega (sequencial_local_entrega, descricao_local) values (91, 'LOCAL TESTE');
insert into norva_mat.forma_pagamento values (9100, 'A VISTA TESTE', 0, 'VI', 0), (9130, '30 DIAS TESTE', 30, 'PR', 0),
  (9160, '60 DIAS TESTE', 60, 'PR', 0);
insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao) values
  (9101, '30/60 TESTE'), (9102, 'A VISTA TESTE');
insert into norva_mat.condicao_pagamento_compra_item (id_condicao_pagamento_compra, codigo_forma_pagamento, percentual_pagamento)
  values (9101, 9130, 50), (9101, 9160, 50), (9102, 9100, 100);
select 1
)SQL");
}

// A purchase process of company 91 opened today, with its quotation.
struct Processo {
    std::string ano;
    std::string numero;
    std::string cotacao; // ID_COTACAO_COMPRA
};

inline Processo novoProcesso(Db& db)
{
    ensureReferenceData(db);
    Processo p;
    p.ano = db.value("select extract(year from norva.sysdate())::integer");
    p.numero = db.value("select coalesce(max(numero_processo), 0) + 1 from norva_mat.processo_compra where ano_processo = $1",
                        {p.ano});
    db.value("insert into norva_mat.processo_compra (ano_processo, numero_processo, data_abertura, codigo_empresa,"
             " sequencial_local_entrega) values ($1, $2, trunc(norva.sysdate()), 91, 91) returning 1",
             {p.ano, p.numero});
    p.cotacao = db.value("insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values ($1, $2)"
                         " returning id_cotacao_compra",
                         {p.ano, p.numero});
    return p;
}

// An approved request of the material attached to the process.
inline void solicitar(Db& db, const Processo& p, int material, const std::string& quantidade,
                      const std::string& unidade = "T_UN")
{
    db.value("insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_empresa, codigo_material,"
             " quantidade, codigo_unidade_medida, aprovado, data_aprovacao, ano_processo, numero_processo)"
             " select $1, coalesce(max(numero_solicitacao), 0) + 1, 91, $2, $3, $4, 'S', norva.sysdate(), $1, $5"
             "   from norva_mat.solicitacao_compra returning numero_solicitacao",
             {p.ano, std::to_string(material), quantidade, unidade, p.numero});
}

// A participant at a position; returns its ID_COTACAO_COMPRA_FORNECEDOR.
inline std::string participante(Db& db, const Processo& p, int fornecedor, int ordem, int moeda = 1, int prazo = 0,
                                int condicao = 9101)
{
    return db.value("insert into norva_mat.cotacao_compra_fornecedor (id_cotacao_compra, codigo_fornecedor, ordem,"
                    " codigo_moeda, prazo_entrega, id_condicao_pagamento_compra) values ($1, $2, $3, $4, $5, $6)"
                    " returning id_cotacao_compra_fornecedor",
                    {p.cotacao, std::to_string(fornecedor), std::to_string(ordem), std::to_string(moeda),
                     std::to_string(prazo), std::to_string(condicao)});
}

inline void gerarItens(Db& db, const Processo& p, int material)
{
    db.value("select norva_mat.pkg_cotacao_compra_material__gera_cotacao_material($1, 'M', $2)",
             {p.cotacao, std::to_string(material)});
}

// Prices an offered item (tax type "P": IPI and ICMS rates) and stores its total as the map does.
inline void precificar(Db& db, const std::string& participanteId, int material, const std::string& valorUnitario,
                       const std::string& ipi = "0", const std::string& icms = "0", const std::string& prazo = "0")
{
    db.value("update norva_mat.cotacao_compra_material set valor_unitario = $3, tipo_imposto = 'P', valor_imposto = $4,"
             " percentual_icms = $5, prazo_entrega = $6,"
             " valor_total = norva_mat.cotacao_item_total(quantidade_compra, $3, 'P', $4, $5, valor_icms_st, valor_desconto,"
             "                                            valor_acrescimo)"
             " where id_cotacao_compra_fornecedor = $1 and codigo_material = $2 returning 1",
             {participanteId, std::to_string(material), valorUnitario, ipi, icms, prazo});
}

inline void encerrarTodos(Db& db, const Processo& p)
{
    db.value("update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where id_cotacao_compra = $1 returning 1",
             {p.cotacao});
}

inline void apurar(Db& db, const Processo& p, const std::string& converter = "N")
{
    db.value("select norva_mat.pkg_cotacao_compra__apurar_vencedor($1, trunc(norva.sysdate()), $2)", {p.cotacao, converter});
}

// The winning participants' positions of a material, in position order, joined by ",".
inline std::string vencedores(Db& db, const Processo& p, int material)
{
    return db.value("select coalesce(string_agg(cf.ordem::text, ',' order by cf.ordem), '') "
                    "  from norva_mat.cotacao_compra_material cm"
                    "  join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)"
                    " where cf.id_cotacao_compra = $1 and cm.codigo_material = $2 and cm.vencedor = 1",
                    {p.cotacao, std::to_string(material)});
}

} // namespace routines
