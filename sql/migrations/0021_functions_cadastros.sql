-- Stand-alone functions over the registers that the screens call inside select lists:
-- currency values, unit conversion, material and supplier names, stock and consumption
-- figures, and the payment-condition text of an order. They are read-only and called once per
-- row, so they are plain SQL with every name qualified (no search_path of their own).

set local role "NORVA";

-- Value of a currency (index) on a date: the national currency is 1; any other takes its
-- latest value on or before that day (no quote on a weekend or holiday means the last known
-- one). Null when the index has no value up to that day.
create or replace function norva_fin.valor_indice(p_codigo_indice numeric, p_data oracle.date)
returns numeric
language sql stable parallel safe as $$
  select case
           when p_codigo_indice is null or p_data is null then null
           when p_codigo_indice = (select c.moeda_nacional from norva.config_norva c) then 1::numeric
           else (select v.valor
                   from norva_fin.indice_valor v
                  where v.codigo_indice = p_codigo_indice::integer
                    and v.data <= pg_catalog.date_trunc('day', p_data::timestamp)
                  order by v.data desc
                  limit 1)
         end
$$;

-- How many of the material's own units one unit p_unidade holds (12 for a box of 12). The
-- material's own unit, and a unit not registered for the material, count as 1.
create or replace function norva_mat.f_fator_conversao_compra(p_codigo_material numeric, p_unidade text)
returns numeric
language sql stable parallel safe as $$
  select coalesce(
           (select c.fator_conversao
              from norva_mat.conversao_unidade c
             where c.codigo_material = p_codigo_material::integer
               and c.unidade_medida_conversao = p_unidade),
           1::numeric)
$$;

-- Name of a material as a supplier reads it: the material's name, followed by the supplier's
-- own name for it when one is registered. Null for an unknown material.
create or replace function norva_mat.nome_material(p_codigo_material numeric, p_codigo_fornecedor numeric)
returns text
language sql stable parallel safe as $$
  select m.nome || coalesce(
           ' / ' || (select mf.descricao_fornecedor
                       from norva_mat.material_fornecedor mf
                      where mf.codigo_material = m.codigo_material
                        and mf.codigo_fornecedor = p_codigo_fornecedor::integer), '')
    from norva_mat.material m
   where m.codigo_material = p_codigo_material::integer
$$;

-- Situation of a supplier: A active, B blocked, I inactive; null for an unknown code.
create or replace function norva_mat.situacao_fornecedor(p_codigo_fornecedor numeric)
returns text
language sql stable parallel safe as $$
  select f.situacao::text from norva_mat.fornecedor f where f.codigo_fornecedor = p_codigo_fornecedor::integer
$$;

-- Payment terms of an order as printed on it: its supplier's instalments in the order's process,
-- by due date, each as "À VISTA", "<n> DIAS" or its fixed date. Null when it has none.
create or replace function norva_mat.f_condicao_pagamento(p_ano_ordem_compra numeric, p_numero_ordem_compra numeric)
returns text
language sql stable parallel safe as $$
  select pg_catalog.string_agg(
           case
             when fp.data = 1 then pg_catalog.to_char(pc.data_vencimento::timestamp, 'DD/MM/YYYY')
             when fp.dias = 0 then 'À VISTA'
             else fp.dias::text || ' DIAS'
           end, ' / ' order by pc.data_vencimento, fp.dias)
    from norva_mat.ordem_compra oc
    join norva_mat.pagamento_compra pc
      on pc.ano_processo = oc.ano_processo and pc.numero_processo = oc.numero_processo
     and pc.codigo_fornecedor = oc.codigo_fornecedor
    join norva_mat.forma_pagamento fp on fp.codigo_forma_pagamento = pc.codigo_forma_pagamento
   where oc.ano_ordem_compra = p_ano_ordem_compra::integer
     and oc.numero_ordem_compra = p_numero_ordem_compra::integer
$$;

-- Stock of a material in a storeroom at the end of a day: entries minus exits of the daily
-- movement up to that day. 0 when there is no movement.
create or replace function norva_mat.estoque_atual_almoxarifado(p_codigo_material numeric, p_codigo_almoxarifado numeric,
                                                                p_data oracle.date)
returns numeric
language sql stable parallel safe as $$
  select coalesce(sum(s.quantidade_entrada - s.quantidade_saida), 0)
    from norva_mat.saldo_estoque s
   where s.codigo_material = p_codigo_material::integer
     and s.codigo_almoxarifado = p_codigo_almoxarifado::integer
     and s.data_saldo <= pg_catalog.date_trunc('day', p_data::timestamp)
$$;

-- Stock of a material over the storerooms of a company (0: of every company) at a day's end.
create or replace function norva_mat.estoque_atual(p_codigo_material numeric, p_data oracle.date, p_codigo_empresa numeric)
returns numeric
language sql stable parallel safe as $$
  select coalesce(sum(s.quantidade_entrada - s.quantidade_saida), 0)
    from norva_mat.saldo_estoque s
    join norva_mat.almoxarifado a on a.codigo_almoxarifado = s.codigo_almoxarifado
   where s.codigo_material = p_codigo_material::integer
     and (coalesce(p_codigo_empresa, 0) = 0 or a.codigo_empresa = p_codigo_empresa::integer)
     and s.data_saldo <= pg_catalog.date_trunc('day', p_data::timestamp)
$$;

-- Exits (consumption) of a material from the storerooms of a company (0: every company) on the
-- days from p_data_inicial to p_data_final, both included.
create or replace function norva_mat.saidas(p_codigo_material numeric, p_data_inicial oracle.date, p_data_final oracle.date,
                                            p_codigo_empresa numeric)
returns numeric
language sql stable parallel safe as $$
  select coalesce(sum(s.quantidade_saida), 0)
    from norva_mat.saldo_estoque s
    join norva_mat.almoxarifado a on a.codigo_almoxarifado = s.codigo_almoxarifado
   where s.codigo_material = p_codigo_material::integer
     and (coalesce(p_codigo_empresa, 0) = 0 or a.codigo_empresa = p_codigo_empresa::integer)
     and s.data_saldo >= pg_catalog.date_trunc('day', p_data_inicial::timestamp)
     and s.data_saldo <= pg_catalog.date_trunc('day', p_data_final::timestamp)
$$;

grant execute on function
  norva_fin.valor_indice(numeric, oracle.date),
  norva_mat.f_fator_conversao_compra(numeric, text),
  norva_mat.nome_material(numeric, numeric),
  norva_mat.situacao_fornecedor(numeric),
  norva_mat.f_condicao_pagamento(numeric, numeric),
  norva_mat.estoque_atual_almoxarifado(numeric, numeric, oracle.date),
  norva_mat.estoque_atual(numeric, oracle.date, numeric),
  norva_mat.saidas(numeric, oracle.date, oracle.date, numeric)
  to norva_user;

reset role;
