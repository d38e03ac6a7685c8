-- One routine for each figure of an offer: the item total and the offer total. The screens, the
-- order generation, the demo and the tests all call them, so no copy of the formula can drift.
--
-- Tax type of an offered item. With type "P" the IPI (VALOR_IMPOSTO) and the ICMS
-- (PERCENTUAL_ICMS) are both rates applied to quantity x unit price. With any other type ("V",
-- shown as "$") the IPI is an amount, while the ICMS stays a rate: PERCENTUAL_ICMS is a
-- percentage column (numeric(7,4)) that cannot hold an amount. The order generation reads the
-- two columns the same way.

set local role "NORVA";

-- Total of an offered item in money (2 places): goods, the IPI and ICMS as read above, the ICMS
-- substitution, minus the item discount, plus the item surcharge.
create or replace function norva_mat.cotacao_item_total(p_quantidade numeric, p_valor_unitario numeric,
                                                        p_tipo_imposto text, p_valor_imposto numeric,
                                                        p_percentual_icms numeric, p_valor_icms_st numeric,
                                                        p_valor_desconto numeric, p_valor_acrescimo numeric)
returns numeric
language sql immutable parallel safe as $$
  select pg_catalog.round(
           coalesce(p_quantidade, 0) * coalesce(p_valor_unitario, 0)
           + case when p_tipo_imposto = 'P'
                  then coalesce(p_quantidade, 0) * coalesce(p_valor_unitario, 0)
                       * (coalesce(p_percentual_icms, 0) + coalesce(p_valor_imposto, 0)) / 100
                  else coalesce(p_valor_imposto, 0)
                       + coalesce(p_quantidade, 0) * coalesce(p_valor_unitario, 0) * coalesce(p_percentual_icms, 0) / 100
             end
           + coalesce(p_valor_icms_st, 0) - coalesce(p_valor_desconto, 0)
           + coalesce(p_valor_acrescimo, 0), 2)
$$;

-- Total of a participant's offer for the header values given (the screen passes what is being
-- typed): freight, plus the stored items, plus the surcharge, minus the discount. Discount and
-- surcharge of type "P" are rates on the items, of any other type amounts.
create or replace function norva_mat.cotacao_oferta_total(p_id_cotacao_compra_fornecedor numeric,
                                                          p_valor_frete numeric,
                                                          p_desconto numeric, p_tipo_desconto text,
                                                          p_acrescimo numeric, p_tipo_acrescimo text)
returns numeric
language sql stable as $$
  select pg_catalog.round(coalesce(p_valor_frete, 0) + t.itens
           + case when coalesce(p_acrescimo, 0) = 0 then 0
                  when p_tipo_acrescimo = 'P' then p_acrescimo / 100 * t.itens else p_acrescimo end
           - case when coalesce(p_desconto, 0) = 0 then 0
                  when p_tipo_desconto = 'P' then p_desconto / 100 * t.itens else p_desconto end, 2)
    from (select coalesce(sum(cm.valor_total), 0) as itens
            from norva_mat.cotacao_compra_material cm
           where cm.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer) t
$$;

-- The same for the header as stored.
create or replace function norva_mat.cotacao_oferta_total(p_id_cotacao_compra_fornecedor numeric)
returns numeric
language sql stable as $$
  select norva_mat.cotacao_oferta_total(cf.id_cotacao_compra_fornecedor, cf.valor_frete, cf.desconto, cf.tipo_desconto,
                                        cf.acrescimo, cf.tipo_acrescimo)
    from norva_mat.cotacao_compra_fornecedor cf
   where cf.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer
$$;

-- The order generation with the tax reading above: an item's ICMS is a rate whatever its tax
-- type; the IPI of type "P" a rate, of any other type an amount turned into the line's rate.
create or replace function norva_mat.pkg_cotacao_compra__gerar_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  p norva_mat.processo_compra;
  cf norva_mat.cotacao_compra_fornecedor;
  v_emissao oracle.date := pg_catalog.date_trunc('day', norva.sysdate()::timestamp);
  v_ano integer := extract(year from pg_catalog.date_trunc('day', norva.sysdate()::timestamp));
  v_numero integer;
  v_prazo integer;
  v_subtotal numeric;
  v_ipi numeric;
  v_icms numeric;
  v_st numeric;
  v_linhas numeric;
  v_proporcao numeric;
  v_desconto numeric;
  v_acrescimo numeric;
  v_total numeric;
  r record;
begin
  c := norva_mat.cotacao_compra_trava_processo(p_ano_processo, p_numero_processo);
  select * into p from norva_mat.processo_compra
   where ano_processo = c.ano_processo and numero_processo = c.numero_processo;
  if exists (select 1 from norva_mat.ordem_compra o
              where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi fechada por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  if not exists (select 1 from norva_mat.cotacao_compra_material cm
                   join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)
                  where f.id_cotacao_compra = c.id_cotacao_compra and cm.vencedor = 1) then
    perform norva.pkg_erro__levantar(20011,
      'Não é possível Fechar a Compra sem antes Apurar o Vencedor! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;

  -- A winning item with nothing to buy cannot become an order line.
  select f.codigo_fornecedor, m.nome into r
    from norva_mat.cotacao_compra_material cm
    join norva_mat.cotacao_compra_fornecedor f using (id_cotacao_compra_fornecedor)
    join norva_mat.material m on m.codigo_material = cm.codigo_material
   where f.id_cotacao_compra = c.id_cotacao_compra and cm.vencedor = 1
     and case when (select count(*) from norva_mat.cotacao_compra_material w
                      join norva_mat.cotacao_compra_fornecedor wf using (id_cotacao_compra_fornecedor)
                     where wf.id_cotacao_compra = c.id_cotacao_compra and w.codigo_material = cm.codigo_material
                       and w.vencedor = 1) > 1
              then cm.quantidade else cm.quantidade_compra end <= 0
   limit 1;
  if found then
    perform norva.pkg_erro__levantar(20022,
      format('O vencedor %s do material %s não tem quantidade a comprar.', r.codigo_fornecedor, r.nome));
  end if;

  for cf in
    select f.* from norva_mat.cotacao_compra_fornecedor f
     where f.id_cotacao_compra = c.id_cotacao_compra
       and exists (select 1 from norva_mat.cotacao_compra_material cm
                    where cm.id_cotacao_compra_fornecedor = f.id_cotacao_compra_fornecedor and cm.vencedor = 1)
     order by f.ordem
  loop
    v_numero := nextval('norva_mat.sq_numero_ordem_compra');
    insert into norva_mat.ordem_compra
           (ano_ordem_compra, numero_ordem_compra, ano_processo, numero_processo, codigo_fornecedor, codigo_empresa,
            codigo_indice, sequencial_local_entrega, tipo_frete, data_emissao, prazo_entrega, previsao_entrega,
            enviada, frete, id_condicao_pagamento_compra, usuario_criacao)
    values (v_ano, v_numero, c.ano_processo, c.numero_processo, cf.codigo_fornecedor, p.codigo_empresa,
            cf.codigo_moeda, coalesce(cf.sequencial_local_entrega, p.sequencial_local_entrega), cf.tipo_frete,
            v_emissao, 0, v_emissao, 0, coalesce(cf.valor_frete, 0), cf.id_condicao_pagamento_compra,
            upper(session_user));

    insert into norva_mat.item_compra
           (ano_ordem_compra, numero_ordem_compra, codigo_material, codigo_unidade_medida, quantidade,
            quantidade_recebida, valor_unitario, valor_total, percentual_ipi, percentual_icms, valor_icms_st, marca,
            aprovado, id_cotacao_compra_material)
    select v_ano, v_numero, cm.codigo_material,
           coalesce(cm.codigo_unidade_medida,
                    norva_mat.pkg_cotacao_compra_material__retorna_unidade_cotacao(c.id_cotacao_compra, cm.codigo_material, null)),
           q.qtd, 0, cm.valor_unitario,
           pg_catalog.round(q.qtd * cm.valor_unitario - (cm.valor_desconto - cm.valor_acrescimo) * q.proporcao, 2),
           case when cm.tipo_imposto = 'P' then cm.valor_imposto
                when cm.quantidade_compra * cm.valor_unitario > 0
                then pg_catalog.round(cm.valor_imposto * 100 / (cm.quantidade_compra * cm.valor_unitario), 4)
                else 0 end,
           cm.percentual_icms,
           pg_catalog.round(cm.valor_icms_st * q.proporcao, 2), cm.marca, 1, cm.id_cotacao_compra_material
      from norva_mat.cotacao_compra_material cm
      cross join lateral (
        select x.qtd, case when cm.quantidade_compra > 0 then x.qtd / cm.quantidade_compra else 1 end as proporcao
          from (select case when (select count(*) from norva_mat.cotacao_compra_material w
                                    join norva_mat.cotacao_compra_fornecedor wf using (id_cotacao_compra_fornecedor)
                                   where wf.id_cotacao_compra = c.id_cotacao_compra
                                     and w.codigo_material = cm.codigo_material and w.vencedor = 1) > 1
                            then cm.quantidade else cm.quantidade_compra end as qtd) x) q
     where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor and cm.vencedor = 1
     order by cm.codigo_material;

    -- The order's figures, computed from its stored lines the way the closing dialog and the
    -- printed order compute them.
    select sum(pg_catalog.round(ic.valor_total, 2)),
           sum(pg_catalog.round(ic.quantidade * ic.valor_unitario * ic.percentual_ipi / 100, 2)),
           sum(pg_catalog.round(ic.quantidade * ic.valor_unitario * ic.percentual_icms / 100, 2)),
           sum(ic.valor_icms_st)
      into v_subtotal, v_ipi, v_icms, v_st
      from norva_mat.item_compra ic
     where ic.ano_ordem_compra = v_ano and ic.numero_ordem_compra = v_numero;
    v_linhas := v_subtotal + v_ipi + v_icms + v_st;

    select case when sum(cm.valor_total) > 0
                then sum(cm.valor_total) filter (where cm.vencedor = 1) / sum(cm.valor_total) else 1 end
      into v_proporcao
      from norva_mat.cotacao_compra_material cm
     where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor and cm.valor_total > 0;
    v_proporcao := coalesce(v_proporcao, 1);
    v_desconto := case when cf.desconto = 0 then 0
                       when cf.tipo_desconto = 'P' then pg_catalog.round(cf.desconto / 100 * v_linhas, 2)
                       else pg_catalog.round(cf.desconto * v_proporcao, 2) end;
    v_acrescimo := case when cf.acrescimo = 0 then 0
                        when cf.tipo_acrescimo = 'P' then pg_catalog.round(cf.acrescimo / 100 * v_linhas, 2)
                        else pg_catalog.round(cf.acrescimo * v_proporcao, 2) end;
    v_total := pg_catalog.round(v_linhas + coalesce(cf.valor_frete, 0) - v_desconto + v_acrescimo, 2);
    if v_total < 0 then
      perform norva.pkg_erro__levantar(20022,
        format('O desconto do fornecedor %s é maior que o valor da compra.', cf.codigo_fornecedor));
    end if;

    v_prazo := norva_mat.ordem_compra_prazo(cf.prazo_entrega, v_ano, v_numero);
    update norva_mat.ordem_compra o
       set prazo_entrega = v_prazo,
           previsao_entrega = (v_emissao::timestamp + make_interval(days => v_prazo))::oracle.date,
           ipi = v_ipi,
           desconto = case when cf.tipo_desconto = 'P' then cf.desconto
                           when v_linhas > 0 then pg_catalog.round(v_desconto * 100 / v_linhas, 4) else 0 end,
           acrescimos = case when cf.tipo_acrescimo = 'P' then cf.acrescimo
                             when v_linhas > 0 then pg_catalog.round(v_acrescimo * 100 / v_linhas, 4) else 0 end,
           valor_descontos = v_desconto,
           valor_acrescimos = v_acrescimo,
           valor_total = v_total
     where o.ano_ordem_compra = v_ano and o.numero_ordem_compra = v_numero;

    perform norva_mat.ordem_compra_gera_parcelas(v_ano, v_numero);
  end loop;

  update norva_mat.solicitacao_compra s
     set id_item_compra = w.id_item_compra
    from (select distinct on (ic.codigo_material) ic.codigo_material, ic.id_item_compra
            from norva_mat.item_compra ic
            join norva_mat.ordem_compra o
              on o.ano_ordem_compra = ic.ano_ordem_compra and o.numero_ordem_compra = ic.numero_ordem_compra
            join norva_mat.cotacao_compra_material cm on cm.id_cotacao_compra_material = ic.id_cotacao_compra_material
            join norva_mat.cotacao_compra_fornecedor f on f.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
           where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo
           order by ic.codigo_material, ic.quantidade desc, f.ordem) w
   where s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
     and s.codigo_material = w.codigo_material;

  update norva_mat.processo_compra
     set data_encerramento = v_emissao
   where ano_processo = c.ano_processo and numero_processo = c.numero_processo;
end $$;

grant execute on function
  norva_mat.cotacao_oferta_total(numeric, numeric, numeric, text, numeric, text),
  norva_mat.cotacao_oferta_total(numeric)
  to norva_user;

reset role;
