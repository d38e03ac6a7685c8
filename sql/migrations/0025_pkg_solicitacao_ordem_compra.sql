-- NORVA_MAT.PKG_SOLICITACAO_COMPRA and NORVA_MAT.PKG_ORDEM_COMPRA: the figures the request
-- viewer and the proposal document show for a material. Quantities are in the material's own
-- unit; each function answers 0 when there is nothing to count (the note: null).

set local role "NORVA";

-- Notes of the requests of a material in a purchase process, in request order, one per line
-- (blank notes left out). Null when none has a note.
create or replace function norva_mat.pkg_solicitacao_compra__observacao(p_ano_processo numeric, p_numero_processo numeric,
                                                                        p_codigo_material numeric)
returns text
language sql stable parallel safe as $$
  select pg_catalog.string_agg(pg_catalog.btrim(s.observacao), E'\n' order by s.ano_solicitacao, s.numero_solicitacao)
    from norva_mat.solicitacao_compra s
   where s.ano_processo = p_ano_processo::integer and s.numero_processo = p_numero_processo::integer
     and s.codigo_material = p_codigo_material::integer
     and pg_catalog.btrim(s.observacao) <> ''
$$;

-- Unit price of the material's latest receipt up to a date, for a company (0: any company):
-- the receipt line's value over its quantity in the material's unit (the value itself when
-- that quantity is 0).
create or replace function norva_mat.pkg_solicitacao_compra__valor_ultima_compra(p_codigo_material numeric, p_data oracle.date,
                                                                                 p_codigo_empresa numeric)
returns numeric
language sql stable parallel safe as $$
  select coalesce(
           (select i.valor_total / case when i.quantidade_conversao = 0 then 1 else i.quantidade_conversao end
              from norva_mat.item_entrada i
              join norva_mat.nota_entrada n on n.sequencial_nota_entrada = i.sequencial_nota_entrada
             where i.codigo_material = p_codigo_material::integer
               and (coalesce(p_codigo_empresa, 0) = 0 or n.codigo_empresa = p_codigo_empresa::integer)
               and n.data_entrada < pg_catalog.date_trunc('day', p_data::timestamp) + interval '1 day'
             order by n.data_entrada desc, n.nota_entrada desc, i.sequencial_item_entrada desc
             limit 1), 0)
$$;

-- Quantity of the material still waiting to be bought in other requests of a company (0: any)
-- for a storeroom (0: any; a request without storeroom counts for the material's standard
-- one): requests entered up to the date, awaiting approval or approved, not written off and
-- not yet served by an order. The request being viewed (p_ano/p_numero) is left out.
create or replace function norva_mat.pkg_solicitacao_compra__quantidade_solicitacao(
  p_codigo_material numeric, p_codigo_almoxarifado numeric, p_codigo_empresa numeric, p_data oracle.date,
  p_ano_solicitacao numeric, p_numero_solicitacao numeric)
returns numeric
language sql stable parallel safe as $$
  select coalesce(sum(s.quantidade * norva_mat.f_fator_conversao_compra(s.codigo_material, s.codigo_unidade_medida)), 0)
    from norva_mat.solicitacao_compra s
    join norva_mat.material m on m.codigo_material = s.codigo_material
   where s.codigo_material = p_codigo_material::integer
     and (coalesce(p_codigo_empresa, 0) = 0 or s.codigo_empresa = p_codigo_empresa::integer)
     and (coalesce(p_codigo_almoxarifado, 0) = 0
          or coalesce(s.codigo_almoxarifado, m.codigo_almoxarifado) = p_codigo_almoxarifado::integer)
     and s.data < pg_catalog.date_trunc('day', p_data::timestamp) + interval '1 day'
     and s.aprovado in ('P', 'S')
     and s.data_baixa is null
     and s.id_item_compra is null
     and not (s.ano_solicitacao = coalesce(p_ano_solicitacao, -1)
              and s.numero_solicitacao = coalesce(p_numero_solicitacao, -1))
$$;

-- Average monthly consumption of the material in a company (0: any) over the three whole
-- months before the month of the date.
create or replace function norva_mat.pkg_solicitacao_compra__consumo_medio_trimestre(p_codigo_material numeric,
                                                                                    p_data oracle.date,
                                                                                    p_codigo_empresa numeric)
returns numeric
language sql stable parallel safe as $$
  select pg_catalog.round(
           norva_mat.saidas(p_codigo_material,
                            (pg_catalog.date_trunc('month', p_data::timestamp) - interval '3 months')::oracle.date,
                            (pg_catalog.date_trunc('month', p_data::timestamp) - interval '1 day')::oracle.date,
                            p_codigo_empresa) / 3, 4)
$$;

-- Quantity of the material ordered from suppliers and not received yet, in the open orders of
-- a company (0: any): orders neither rejected nor written off, approved items only.
create or replace function norva_mat.pkg_ordem_compra__quantidade_pendente(p_codigo_material numeric, p_codigo_empresa numeric)
returns numeric
language sql stable parallel safe as $$
  select coalesce(sum((ic.quantidade - coalesce(ic.quantidade_recebida, 0))
                                 * norva_mat.f_fator_conversao_compra(ic.codigo_material, ic.codigo_unidade_medida)), 0)
    from norva_mat.item_compra ic
    join norva_mat.ordem_compra o
      on o.ano_ordem_compra = ic.ano_ordem_compra and o.numero_ordem_compra = ic.numero_ordem_compra
   where ic.codigo_material = p_codigo_material::integer
     and (coalesce(p_codigo_empresa, 0) = 0 or o.codigo_empresa = p_codigo_empresa::integer)
     and o.data_baixa is null
     and o.aprovado is distinct from 'N'
     and ic.aprovado = 1
     and coalesce(ic.quantidade_recebida, 0) < ic.quantidade
$$;

grant execute on function
  norva_mat.pkg_solicitacao_compra__observacao(numeric, numeric, numeric),
  norva_mat.pkg_solicitacao_compra__valor_ultima_compra(numeric, oracle.date, numeric),
  norva_mat.pkg_solicitacao_compra__quantidade_solicitacao(numeric, numeric, numeric, oracle.date, numeric, numeric),
  norva_mat.pkg_solicitacao_compra__consumo_medio_trimestre(numeric, oracle.date, numeric),
  norva_mat.pkg_ordem_compra__quantidade_pendente(numeric, numeric)
  to norva_user;

reset role;
