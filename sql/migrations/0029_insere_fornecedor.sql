-- NORVA_MAT.PKG_COTACAO_COMPRA_FORNECEDOR.INSERE_FORNECEDOR: the participant header that the
-- quotation editor adds for a supplier, as one routine (the editor's block holds a cursor, a
-- merge and a copy loop, which an anonymous block of plain calls cannot carry).

set local role "NORVA";

-- Adds a supplier to a quotation at position p_ordem (the next free position when that one was
-- taken meanwhile) under the key p_id_cotacao_compra_fornecedor (a new key when null), unless
-- the quotation holds the supplier already. The offer header starts from the supplier's most
-- recent offer still valid today in any quotation (currency, discount, surcharge, freight,
-- lead time, delivery place, payment condition, validity, and its offered payment terms),
-- else currency 1, no discount, freight "C" without value, lead time 0, no place, no
-- condition. A contract of the company in force for the supplier and p_codigo_material (the
-- earliest to expire first) sets freight type, lead time, payment condition, delivery place and
-- validity. The offered items are created afterwards by GERA_COTACAO_MATERIAL with "F", which
-- applies the contract prices. Refused once the quotation has winners or orders.
create or replace function norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor(
  p_codigo_fornecedor numeric, p_codigo_empresa numeric, p_codigo_material numeric,
  p_id_cotacao_compra_fornecedor numeric, p_id_cotacao_compra numeric, p_ordem numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  ant norva_mat.cotacao_compra_fornecedor;
  k norva_mat.contrato_fornecedor;
  v_hoje timestamp := pg_catalog.date_trunc('day', norva.sysdate()::timestamp);
  v_id integer;
  v_ordem integer;
  v_tipo_frete text;
begin
  if p_codigo_fornecedor is null
     or not exists (select 1 from norva_mat.fornecedor f where f.codigo_fornecedor = p_codigo_fornecedor::integer) then
    perform norva.pkg_erro__levantar(20001, format('Fornecedor %s não cadastrado.', coalesce(p_codigo_fornecedor::text, 'nulo')));
  end if;
  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_coleta(c);
  if exists (select 1 from norva_mat.cotacao_compra_fornecedor f
              where f.id_cotacao_compra = c.id_cotacao_compra and f.codigo_fornecedor = p_codigo_fornecedor::integer) then
    return;
  end if;

  select f.* into ant
    from norva_mat.cotacao_compra_fornecedor f
   where f.codigo_fornecedor = p_codigo_fornecedor::integer
     and pg_catalog.date_trunc('day', f.data_validade::timestamp) >= v_hoje
   order by f.data_validade desc, f.id_cotacao_compra_fornecedor desc
   limit 1;

  select kf.* into k
    from norva_mat.contrato_fornecedor kf
   where kf.codigo_fornecedor = p_codigo_fornecedor::integer
     and kf.codigo_empresa = p_codigo_empresa::integer
     and kf.situacao = 'A' and kf.data_baixa is null
     and pg_catalog.date_trunc('day', kf.data_validade::timestamp) >= v_hoje
     and exists (select 1 from norva_mat.contrato_fornecedor_item i
                  where i.id_contrato_fornecedor = kf.id_contrato_fornecedor
                    and i.codigo_material = p_codigo_material::integer)
   order by kf.data_validade, kf.id_contrato_fornecedor
   limit 1;

  v_id := coalesce(p_id_cotacao_compra_fornecedor::integer, nextval('norva_mat.sq_cotacao_compra_fornecedor')::integer);
  select case when p_ordem is not null
                   and not exists (select 1 from norva_mat.cotacao_compra_fornecedor f
                                    where f.id_cotacao_compra = c.id_cotacao_compra and f.ordem = p_ordem::integer)
              then p_ordem::integer
              else coalesce(max(f.ordem), 0) + 1 end
    into v_ordem
    from norva_mat.cotacao_compra_fornecedor f
   where f.id_cotacao_compra = c.id_cotacao_compra;
  v_tipo_frete := coalesce(k.tipo_frete, ant.tipo_frete, 'C');

  insert into norva_mat.cotacao_compra_fornecedor
         (id_cotacao_compra_fornecedor, id_cotacao_compra, codigo_fornecedor, ordem, codigo_moeda, tipo_frete, valor_frete,
          desconto, tipo_desconto, acrescimo, tipo_acrescimo, prazo_entrega, valor_total, encerrada, encerrada_web,
          data_validade, enviou_proposta, sequencial_local_entrega, id_condicao_pagamento_compra)
  values (v_id, c.id_cotacao_compra, p_codigo_fornecedor::integer, v_ordem, coalesce(ant.codigo_moeda, 1), v_tipo_frete,
          case when v_tipo_frete = 'F' then coalesce(ant.valor_frete, 0) else 0 end,
          coalesce(ant.desconto, 0), coalesce(ant.tipo_desconto, 'P'), coalesce(ant.acrescimo, 0),
          coalesce(ant.tipo_acrescimo, 'P'),
          case when k.id_contrato_fornecedor is not null then k.prazo_entrega else coalesce(ant.prazo_entrega, 0) end,
          0, 0, 0,
          case when k.id_contrato_fornecedor is not null then k.data_validade else ant.data_validade end,
          0,
          case when k.id_contrato_fornecedor is not null then k.sequencial_local_entrega else ant.sequencial_local_entrega end,
          case when k.id_contrato_fornecedor is not null then k.id_condicao_pagamento_compra
               else ant.id_condicao_pagamento_compra end);

  insert into norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_forma_pagar, id_cotacao_compra_fornecedor,
                                                    id_condicao_pagamento_compra)
  select nextval('norva_mat.sq_cotacao_compra_forma_pagar'), v_id, fp.id_condicao_pagamento_compra
    from norva_mat.cotacao_compra_forma_pagar fp
   where fp.id_cotacao_compra_fornecedor = ant.id_cotacao_compra_fornecedor
   order by fp.id_cotacao_compra_forma_pagar;
end $$;

revoke execute on function
  norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor(numeric, numeric, numeric, numeric, numeric, numeric)
  from public;
grant execute on function
  norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor(numeric, numeric, numeric, numeric, numeric, numeric)
  to norva_user;

reset role;
