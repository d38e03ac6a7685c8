-- The quotation list's figures of one process, written as set functions that PostgreSQL
-- inlines into the list's statement (LANGUAGE sql, STABLE, not strict, no SET clause, one
-- SELECT): the planner drives them from each process of the period through the indexes on
-- the process, quotation, order and item keys, instead of running a routine per row. The
-- day arrives as a parameter, computed once per statement by the caller.
--
-- norva_mat.codigo_situacao_compra stays as the reference of the situation code (tests
-- compare the two on every process).
set local role "NORVA";

-- Situation code of the process (the ordered tests of codigo_situacao_compra, on its orders
-- read once) and its orders as "year/number" by number, joined by "; ".
create or replace function norva_mat.situacao_processo_compra(
  p_ano_processo integer, p_numero_processo integer, p_situacao text, p_hoje oracle.date)
returns table (codigo_situacao_compra integer, ordem_compra text)
language sql stable parallel safe as $$
  select case
           when pg_catalog.bool_or(o.data_baixa is not null and o.item_sem_recebimento) then 9
           when pg_catalog.count(*) > 0
                and not coalesce(pg_catalog.bool_or(o.data_baixa is null and o.item_diferente), false) then 8
           when pg_catalog.bool_or(o.data_baixa is null and o.item_a_receber and o.entregue) then 7
           when pg_catalog.bool_or(o.enviada = 1 and o.previsao < p_hoje::timestamp and not o.entregue) then 6
           when pg_catalog.bool_or(o.enviada = 1 and o.previsao >= p_hoje::timestamp and not o.entregue) then 5
           when pg_catalog.count(*) > 0 and not pg_catalog.bool_or(o.aprovado is distinct from 'N') then 4
           when pg_catalog.bool_or(o.aprovado = 'S' and o.enviada = 0) then 3
           when p_situacao = 'E' and pg_catalog.bool_or(o.aprovado is null) then 2
           when pg_catalog.count(*) = 0 or p_situacao is distinct from 'E' then 1
         end,
         pg_catalog.string_agg(o.ano_ordem_compra || '/' || o.numero_ordem_compra, '; '
                               order by o.numero_ordem_compra, o.ano_ordem_compra)
    from (select oc.ano_ordem_compra, oc.numero_ordem_compra, oc.aprovado, oc.enviada, oc.data_baixa,
                 pg_catalog.date_trunc('day', oc.previsao_entrega::timestamp) as previsao,
                 exists (select 1 from norva_mat.ordem_compra_entregue e
                          where e.ano_ordem_compra = oc.ano_ordem_compra
                            and e.numero_ordem_compra = oc.numero_ordem_compra) as entregue,
                 coalesce(i.item_sem_recebimento, false) as item_sem_recebimento,
                 coalesce(i.item_diferente, false) as item_diferente,
                 coalesce(i.item_a_receber, false) as item_a_receber
            from norva_mat.ordem_compra oc
            left join lateral (
                   select pg_catalog.bool_or(coalesce(ic.quantidade_recebida, 0) = 0) as item_sem_recebimento,
                          pg_catalog.bool_or(coalesce(ic.quantidade_recebida, 0) <> ic.quantidade) as item_diferente,
                          pg_catalog.bool_or(coalesce(ic.quantidade_recebida, 0) < ic.quantidade) as item_a_receber
                     from norva_mat.item_compra ic
                    where ic.ano_ordem_compra = oc.ano_ordem_compra and ic.numero_ordem_compra = oc.numero_ordem_compra
                 ) i on true
           where oc.ano_processo = p_ano_processo and oc.numero_processo = p_numero_processo) o
$$;

-- Progress and contract figures of a quotation: participants and those closed, offered items
-- and those linked to an item of a contract in force for the company on the day p_hoje.
create or replace function norva_mat.resumo_cotacao_compra(
  p_id_cotacao_compra integer, p_codigo_empresa integer, p_hoje oracle.date)
returns table (qtde_encerrada bigint, qtde_total bigint, qtde_itens_cotacao bigint, tem_contrato bigint)
language sql stable parallel safe as $$
  select pg_catalog.sum(cf.encerrada),
         pg_catalog.count(cf.id_cotacao_compra_fornecedor),
         coalesce(pg_catalog.sum(m.itens), 0)::bigint,
         coalesce(pg_catalog.sum(m.contrato), 0)::bigint
    from norva_mat.cotacao_compra_fornecedor cf
    cross join lateral (
           select pg_catalog.count(*) as itens,
                  pg_catalog.count(*) filter (where ct.codigo_empresa = p_codigo_empresa
                                                and ct.data_validade >= p_hoje
                                                and ct.situacao = 'A' and ct.data_baixa is null) as contrato
             from norva_mat.cotacao_compra_material cm
             left join norva_mat.contrato_fornecedor_item ci on ci.id_contrato_fornecedor_item = cm.id_contrato_fornecedor_item
             left join norva_mat.contrato_fornecedor ct on ct.id_contrato_fornecedor = ci.id_contrato_fornecedor
            where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor
         ) m
   where cf.id_cotacao_compra = p_id_cotacao_compra
$$;

grant execute on function
  norva_mat.situacao_processo_compra(integer, integer, text, oracle.date),
  norva_mat.resumo_cotacao_compra(integer, integer, oracle.date)
  to norva_user;

reset role;
