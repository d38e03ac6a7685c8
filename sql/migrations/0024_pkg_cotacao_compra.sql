-- NORVA_MAT.PKG_COTACAO_COMPRA: the stage routines of a purchase process (winner
-- determination, purchase orders and their release) and the texts the quotation list shows.
-- Every stage routine locks the quotation's row and re-checks the stored state first (see
-- norva_mat.cotacao_compra_trava).

set local role "NORVA";

-- The payment condition an order's instalments were generated from, so that a later change of
-- the offer's condition can be recognised and the instalments regenerated.
alter table norva_mat.ordem_compra
  add column if not exists id_condicao_pagamento_compra integer
    references norva_mat.condicao_pagamento_compra on delete set null;

-- The offered items of a quotation as the winner rule compares them: the total in cents,
-- converted into one currency when p_converter is "S", the lead time (the item's own, else the
-- participant's) and the participant's position.
create or replace function norva_mat.cotacao_compra_ofertas(p_id_cotacao_compra integer, p_data_base oracle.date,
                                                            p_converter text)
returns table (id_cotacao_compra_material integer, codigo_material integer, total numeric, prazo integer, ordem integer)
language sql stable as $$
  select cm.id_cotacao_compra_material, cm.codigo_material,
         pg_catalog.round(cm.valor_total * case when p_converter = 'N' then 1
                                                else norva_fin.valor_indice(cf.codigo_moeda, p_data_base) end, 2),
         case when cm.prazo_entrega > 0 then cm.prazo_entrega else cf.prazo_entrega end,
         cf.ordem
    from norva_mat.cotacao_compra_material cm
    join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
   where cf.id_cotacao_compra = p_id_cotacao_compra
$$;

-- Determines the winning offer of every material of a quotation. Rule: per material the lowest
-- offered total wins, compared in cents after conversion into one currency (when p_converter
-- is "S", each total times the value of its currency on p_data_base, rounded to 2 places, as
-- the comparison map shows it); totals of zero are no offer. A tie goes to the shorter lead
-- time (the item's own, else the participant's), then to the lower position (ORDEM). Exactly
-- one winner per material: several winners only through the winners dialog.
-- Refused unless every participant closed its quotation, every material has an offer, no
-- winner was determined yet and no order exists.
create or replace function norva_mat.pkg_cotacao_compra__apurar_vencedor(
  p_id_cotacao_compra numeric, p_data_base oracle.date, p_converter text)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  v_converter text := upper(btrim(p_converter));
  v_texto text;
  r record;
begin
  if v_converter is null or v_converter not in ('S', 'N') then
    perform norva.pkg_erro__levantar(20002,
      format('Indicador de conversão de moeda inválido: %s. Use "S" ou "N".', coalesce(p_converter, 'nulo')));
  end if;
  if v_converter = 'S' and p_data_base is null then
    perform norva.pkg_erro__levantar(20002, 'Informe a data base para a conversão das moedas.');
  end if;

  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_coleta(c);

  if not exists (select 1 from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra = c.id_cotacao_compra) then
    perform norva.pkg_erro__levantar(20022, 'A cotação não tem participantes.');
  end if;
  select string_agg(upper(f.razao_social), '; ' order by cf.ordem) into v_texto
    from norva_mat.cotacao_compra_fornecedor cf
    join norva_mat.fornecedor f on f.codigo_fornecedor = cf.codigo_fornecedor
   where cf.id_cotacao_compra = c.id_cotacao_compra and cf.encerrada = 0;
  if v_texto is not null then
    perform norva.pkg_erro__levantar(20022, format('Os participantes (%s) ainda não encerraram a cotação !', v_texto));
  end if;

  if v_converter = 'S' then
    select i.codigo_indice, i.descricao into r
      from norva_mat.cotacao_compra_fornecedor cf
      join norva_fin.indice i on i.codigo_indice = cf.codigo_moeda
     where cf.id_cotacao_compra = c.id_cotacao_compra
       and norva_fin.valor_indice(cf.codigo_moeda, p_data_base) is null
     limit 1;
    if found then
      perform norva.pkg_erro__levantar(20022,
        format('Não há valor da moeda %s - %s até %s para converter as propostas.', r.codigo_indice, r.descricao,
               pg_catalog.to_char(p_data_base::timestamp, 'DD/MM/YYYY')));
    end if;
  end if;

  if not exists (select 1 from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter)) then
    perform norva.pkg_erro__levantar(20022, 'A cotação não tem itens.');
  end if;
  select m.nome into v_texto
    from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter) o
    join norva_mat.material m on m.codigo_material = o.codigo_material
   group by o.codigo_material, m.nome
  having max(o.total) <= 0
   order by m.nome
   limit 1;
  if v_texto is not null then
    perform norva.pkg_erro__levantar(20022,
      format('ATENÇÃO: Não foi digitado valor em nenhuma cotação para o material %s.', v_texto));
  end if;

  update norva_mat.cotacao_compra_material cm
     set vencedor = case when cm.id_cotacao_compra_material = any (v.vencedores) then 1 else 0 end
    from norva_mat.cotacao_compra_fornecedor cf,
         (select array_agg(x.id_cotacao_compra_material) as vencedores
            from (select distinct on (o.codigo_material) o.id_cotacao_compra_material
                    from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter) o
                   where o.total > 0
                   order by o.codigo_material, o.total, o.prazo, o.ordem) x) v
   where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
     and cf.id_cotacao_compra = c.id_cotacao_compra;
end $$;

-- Clears every winner flag of a quotation. Refused once orders exist, or when no winner is
-- stored any more (another buyer cleared them meanwhile).
create or replace function norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(p_id_cotacao_compra numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
begin
  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_vencedor(c);
  update norva_mat.cotacao_compra_material cm
     set vencedor = 0
    from norva_mat.cotacao_compra_fornecedor cf
   where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
     and cf.id_cotacao_compra = c.id_cotacao_compra
     and cm.vencedor = 1;
end $$;

-- Lead time of an order, in days: the participant's lead time when it has one, else the longest
-- lead time of the order's items.
create or replace function norva_mat.ordem_compra_prazo(p_prazo_participante integer, p_ano_ordem_compra integer,
                                                        p_numero_ordem_compra integer)
returns integer
language sql stable as $$
  select case when coalesce(p_prazo_participante, 0) > 0 then p_prazo_participante
              else coalesce((select max(cm.prazo_entrega)
                                          from norva_mat.item_compra ic
                                          join norva_mat.cotacao_compra_material cm
                                            on cm.id_cotacao_compra_material = ic.id_cotacao_compra_material
                                         where ic.ano_ordem_compra = p_ano_ordem_compra
                                           and ic.numero_ordem_compra = p_numero_ordem_compra), 0)
         end
$$;

-- (Re)generates the instalments of an order's supplier in its process from the order's payment
-- condition: one instalment per payment form of the condition, due the form's days after the
-- expected delivery (or on the parcel's own date for forms that carry one), postponed to a
-- business day of the company; values are the parcels' shares of the order total in cents,
-- the last instalment taking the remainder so that they add up to the total exactly. Without a
-- condition the order has no instalments (and cannot be released).
create or replace function norva_mat.ordem_compra_gera_parcelas(p_ano_ordem_compra integer, p_numero_ordem_compra integer)
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  o norva_mat.ordem_compra;
  v_condicao text;
  v_soma numeric;
  v_acumulado numeric := 0;
  v_valor numeric;
  r record;
begin
  select * into o from norva_mat.ordem_compra
   where ano_ordem_compra = p_ano_ordem_compra and numero_ordem_compra = p_numero_ordem_compra;
  delete from norva_mat.pagamento_compra pc
   where pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
     and pc.codigo_fornecedor = o.codigo_fornecedor;
  if o.id_condicao_pagamento_compra is null then
    return;
  end if;

  select cp.id_condicao_pagamento_compra || ' - ' || cp.descricao, sum(i.percentual_pagamento)
    into v_condicao, v_soma
    from norva_mat.condicao_pagamento_compra cp
    left join norva_mat.condicao_pagamento_compra_item i on i.id_condicao_pagamento_compra = cp.id_condicao_pagamento_compra
   where cp.id_condicao_pagamento_compra = o.id_condicao_pagamento_compra
   group by cp.id_condicao_pagamento_compra, cp.descricao;
  if v_soma is null then
    perform norva.pkg_erro__levantar(20023, format('A condição de pagamento %s não tem parcelas.', v_condicao));
  end if;
  if v_soma <> 100 then
    perform norva.pkg_erro__levantar(20023,
      format('As parcelas da condição de pagamento %s somam %s%%; devem somar 100%%.', v_condicao, v_soma));
  end if;
  if exists (select 1 from norva_mat.condicao_pagamento_compra_item i
              where i.id_condicao_pagamento_compra = o.id_condicao_pagamento_compra
              group by i.codigo_forma_pagamento
             having count(distinct i.data) > 1 or (count(i.data) > 0 and count(i.data) < count(*))) then
    perform norva.pkg_erro__levantar(20023,
      format('A condição de pagamento %s tem parcelas da mesma forma de pagamento com datas diferentes.', v_condicao));
  end if;

  for r in
    select p.codigo_forma_pagamento, p.percentual,
           row_number() over (order by p.vencimento, p.codigo_forma_pagamento) as n,
           count(*) over () as total_parcelas, p.vencimento
      from (select i.codigo_forma_pagamento, sum(i.percentual_pagamento) as percentual,
                   case when fp.data = 1 and max(i.data) is not null
                        then pg_catalog.date_trunc('day', max(i.data)::timestamp)::oracle.date
                        else norva_fin.pkg_financeiro__vencimento_prorrogado(
                               o.codigo_empresa, (pg_catalog.date_trunc('day', o.previsao_entrega::timestamp)
                                                  + make_interval(days => fp.dias))::oracle.date)
                   end as vencimento
              from norva_mat.condicao_pagamento_compra_item i
              join norva_mat.forma_pagamento fp on fp.codigo_forma_pagamento = i.codigo_forma_pagamento
             where i.id_condicao_pagamento_compra = o.id_condicao_pagamento_compra
             group by i.codigo_forma_pagamento, fp.data, fp.dias) p
     order by n
  loop
    if r.n = r.total_parcelas then
      v_valor := o.valor_total - v_acumulado;
    else
      v_valor := pg_catalog.round(o.valor_total * r.percentual / 100, 2);
    end if;
    v_acumulado := v_acumulado + v_valor;
    insert into norva_mat.pagamento_compra
           (ano_processo, numero_processo, codigo_fornecedor, codigo_forma_pagamento, data_vencimento, valor_parcela)
    values (o.ano_processo, o.numero_processo, o.codigo_fornecedor, r.codigo_forma_pagamento, r.vencimento, v_valor);
  end loop;
end $$;

-- Generates the purchase orders of a process whose winners were determined: one order per
-- winning participant, issued today, numbered from NORVA_MAT.SQ_NUMERO_ORDEM_COMPRA within the
-- year, in the participant's currency, freight, delivery place (else the process's) and
-- payment condition. Its items are the participant's winning offered items: the available
-- quantity, or, where a material has several winners, the quantity the buyer assigned to each;
-- goods value in VALOR_TOTAL (quantity times unit price, less item discount, plus item
-- surcharge), IPI and ICMS as rates, ICMS substitution as amount. The header discount and
-- surcharge apply to the order's value: percentages as such, amounts in proportion to the
-- share of the offer the participant won. Lead time and expected delivery: the participant's
-- lead time (else the longest item lead time) counted from the issue date; where the company
-- counts from approval or sending, that is the provisional forecast until then. Instalments:
-- see norva_mat.ordem_compra_gera_parcelas. The requests of each material point at the item
-- that serves them (the winner with the largest quantity). The process records its closing
-- date. Refused when orders exist already or no winner is stored.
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
           case when cm.tipo_imposto = 'P' then cm.percentual_icms
                when cm.quantidade_compra * cm.valor_unitario > 0
                then pg_catalog.round(cm.percentual_icms * 100 / (cm.quantidade_compra * cm.valor_unitario), 4)
                else 0 end,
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

-- Brings the orders of a process in line with their participants' offer headers after a
-- change of lead time or payment condition (an extension granted after closing): a new lead
-- time moves the expected delivery (counted from the issue date, or from the approval or
-- sending date where the company counts from those and they exist) and shifts the dated-by-term
-- instalments by the same number of days, postponed to business days; a new payment condition
-- regenerates the instalments. Orders already written off are not changed (refused).
create or replace function norva_mat.pkg_cotacao_compra__alterar_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  o norva_mat.ordem_compra;
  cf norva_mat.cotacao_compra_fornecedor;
  v_metodo text;
  v_prazo integer;
  v_base timestamp;
  v_previsao timestamp;
  v_deslocamento integer;
  v_muda_prazo boolean;
  v_muda_condicao boolean;
begin
  c := norva_mat.cotacao_compra_trava_processo(p_ano_processo, p_numero_processo);
  if not exists (select 1 from norva_mat.ordem_compra x
                  where x.ano_processo = c.ano_processo and x.numero_processo = c.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi reaberta por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  select coalesce(pm.metodo_calc_prazo_entrega_oc, 'E') into v_metodo
    from norva_mat.processo_compra p
    left join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa
   where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo;

  for o in
    select * from norva_mat.ordem_compra x
     where x.ano_processo = c.ano_processo and x.numero_processo = c.numero_processo
     order by x.ano_ordem_compra, x.numero_ordem_compra
  loop
    select * into cf from norva_mat.cotacao_compra_fornecedor f
     where f.id_cotacao_compra = c.id_cotacao_compra and f.codigo_fornecedor = o.codigo_fornecedor;
    if cf.id_cotacao_compra_fornecedor is null then
      perform norva.pkg_erro__levantar(20001,
        format('O fornecedor %s da ordem de compra %s/%s não participa mais da cotação.',
               o.codigo_fornecedor, o.ano_ordem_compra, o.numero_ordem_compra));
    end if;
    v_prazo := norva_mat.ordem_compra_prazo(cf.prazo_entrega, o.ano_ordem_compra, o.numero_ordem_compra);
    v_muda_prazo := v_prazo <> o.prazo_entrega;
    v_muda_condicao := cf.id_condicao_pagamento_compra is distinct from o.id_condicao_pagamento_compra;
    continue when not v_muda_prazo and not v_muda_condicao;

    if o.data_baixa is not null then
      perform norva.pkg_erro__levantar(20025,
        format('A ordem de compra %s/%s já foi baixada e não pode ser alterada.', o.ano_ordem_compra, o.numero_ordem_compra));
    end if;

    if v_muda_prazo then
      v_base := pg_catalog.date_trunc('day', case
                  when v_metodo = 'A' and o.data_aprovado is not null then o.data_aprovado
                  when v_metodo = 'V' and o.data_envio is not null then o.data_envio
                  else o.data_emissao end::timestamp);
      v_previsao := v_base + make_interval(days => v_prazo);
      v_deslocamento := v_previsao::pg_catalog.date
                      - coalesce(o.previsao_entrega, o.data_emissao)::timestamp::pg_catalog.date;
      update norva_mat.ordem_compra x
         set prazo_entrega = v_prazo, previsao_entrega = v_previsao::oracle.date
       where x.ano_ordem_compra = o.ano_ordem_compra and x.numero_ordem_compra = o.numero_ordem_compra;
      if not v_muda_condicao and v_deslocamento <> 0 then
        update norva_mat.pagamento_compra pc
           set data_vencimento = norva_fin.pkg_financeiro__vencimento_prorrogado(
                 o.codigo_empresa, (pc.data_vencimento::timestamp + make_interval(days => v_deslocamento))::oracle.date)
          from norva_mat.forma_pagamento fp
         where fp.codigo_forma_pagamento = pc.codigo_forma_pagamento and fp.data = 0
           and pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
           and pc.codigo_fornecedor = o.codigo_fornecedor;
      end if;
    end if;

    if v_muda_condicao then
      if cf.id_condicao_pagamento_compra is null then
        perform norva.pkg_erro__levantar(20024,
          format('Informe a condição de pagamento do fornecedor %s.', o.codigo_fornecedor));
      end if;
      update norva_mat.ordem_compra x
         set id_condicao_pagamento_compra = cf.id_condicao_pagamento_compra
       where x.ano_ordem_compra = o.ano_ordem_compra and x.numero_ordem_compra = o.numero_ordem_compra;
      perform norva_mat.ordem_compra_gera_parcelas(o.ano_ordem_compra, o.numero_ordem_compra);
    end if;
  end loop;
end $$;

-- Releases the orders of a process for approval: the process's situation becomes "E" (the
-- list then reads "Liberado Aprovação" while approvals are pending). Refused when the process
-- has no orders, was already released, or an order's instalments do not add up to its total.
create or replace function norva_mat.pkg_cotacao_compra__liberar_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  r record;
begin
  c := norva_mat.cotacao_compra_trava_processo(p_ano_processo, p_numero_processo);
  if not exists (select 1 from norva_mat.ordem_compra o
                  where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi reaberta por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  if exists (select 1 from norva_mat.processo_compra p
              where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo and p.situacao = 'E') then
    perform norva.pkg_erro__levantar(20011,
      'As ordens de compra deste processo já foram enviadas para aprovação por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;

  for r in
    select o.ano_ordem_compra, o.numero_ordem_compra, o.valor_total,
           coalesce((select sum(pc.valor_parcela) from norva_mat.pagamento_compra pc
                      where pc.ano_processo = o.ano_processo and pc.numero_processo = o.numero_processo
                        and pc.codigo_fornecedor = o.codigo_fornecedor), 0) as parcelas
      from norva_mat.ordem_compra o
     where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo
     order by o.numero_ordem_compra
  loop
    if r.parcelas <> r.valor_total then
      perform norva.pkg_erro__levantar(20026,
        format('Atenção! Ordem de Compra (%s/%s), não confere os valores das parcelas com os valores da compra, total das parcelas (%s), total da compra (%s).',
               r.ano_ordem_compra, r.numero_ordem_compra, r.parcelas, r.valor_total));
    end if;
  end loop;

  update norva_mat.processo_compra
     set situacao = 'E'
   where ano_processo = c.ano_processo and numero_processo = c.numero_processo;
end $$;

-- Deletes the orders of a process (undoing its closing): their items, instalments and manual
-- approvals go with them, the requests no longer point at their items, and the process is
-- back in situation "D" with its winners kept. Refused when the process has no orders, or when
-- an order was already approved, sent, delivered, received in part or written off.
create or replace function norva_mat.pkg_cotacao_compra__excluir_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  r record;
begin
  c := norva_mat.cotacao_compra_trava_processo(p_ano_processo, p_numero_processo);
  if not exists (select 1 from norva_mat.ordem_compra o
                  where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi reaberta por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;

  select o.ano_ordem_compra, o.numero_ordem_compra,
         case when o.data_baixa is not null then 'baixada'
              when exists (select 1 from norva_mat.ordem_compra_entregue e
                            where e.ano_ordem_compra = o.ano_ordem_compra and e.numero_ordem_compra = o.numero_ordem_compra)
                or exists (select 1 from norva_mat.item_compra ic
                            where ic.ano_ordem_compra = o.ano_ordem_compra and ic.numero_ordem_compra = o.numero_ordem_compra
                              and ic.quantidade_recebida > 0) then 'recebida'
              when o.enviada = 1 then 'enviada ao fornecedor'
              else 'aprovada' end as estado
    into r
    from norva_mat.ordem_compra o
   where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo
     and (o.aprovado = 'S' or o.enviada = 1 or o.data_baixa is not null
          or exists (select 1 from norva_mat.ordem_compra_entregue e
                      where e.ano_ordem_compra = o.ano_ordem_compra and e.numero_ordem_compra = o.numero_ordem_compra)
          or exists (select 1 from norva_mat.item_compra ic
                      where ic.ano_ordem_compra = o.ano_ordem_compra and ic.numero_ordem_compra = o.numero_ordem_compra
                        and ic.quantidade_recebida > 0))
   order by o.numero_ordem_compra
   limit 1;
  if found then
    perform norva.pkg_erro__levantar(20027,
      format('A ordem de compra %s/%s já foi %s e não pode ser excluída.', r.ano_ordem_compra, r.numero_ordem_compra, r.estado));
  end if;

  update norva_mat.solicitacao_compra s
     set id_item_compra = null
    from norva_mat.item_compra ic
    join norva_mat.ordem_compra o
      on o.ano_ordem_compra = ic.ano_ordem_compra and o.numero_ordem_compra = ic.numero_ordem_compra
   where s.id_item_compra = ic.id_item_compra
     and o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo;
  delete from norva_mat.pagamento_compra pc
   where pc.ano_processo = c.ano_processo and pc.numero_processo = c.numero_processo;
  delete from norva_mat.ordem_compra o
   where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo;
  update norva_mat.processo_compra
     set situacao = 'D', data_encerramento = null
   where ano_processo = c.ano_processo and numero_processo = c.numero_processo;
end $$;

-- The orders of a process as "year/number", by number, joined by "; "; null without orders.
create or replace function norva_mat.pkg_cotacao_compra__concatena_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns text
language sql stable parallel safe as $$
  select pg_catalog.string_agg(o.ano_ordem_compra || '/' || o.numero_ordem_compra, '; '
                               order by o.numero_ordem_compra, o.ano_ordem_compra)
    from norva_mat.ordem_compra o
   where o.ano_processo = p_ano_processo::integer and o.numero_processo = p_numero_processo::integer
$$;

-- Situation code of a process as the quotation list shows it: the tests below in this order,
-- the first that holds giving the code; null when none holds. "Today" is the server date;
-- a received quantity not filled in counts as 0.
--   9 Baixadas: an order written off that has an item with nothing received
--   8 Recebimento Integral: orders exist, each written off or fully received
--   7 Recebimento Parcial: an open order with an item received short and some delivery
--   6 Recebimento em Atraso: a sent order due before today without delivery
--   5 Aguardando Recebimento: a sent order due today or later without delivery
--   4 Reprovado: orders exist and all were rejected
--   3 Aprovado: an approved order not sent yet
--   2 Liberado Aprovação: released (situation E) with an order awaiting approval
--   1 Pendente: no order, or orders not released
create or replace function norva_mat.codigo_situacao_compra(p_ano_processo numeric, p_numero_processo numeric)
returns integer
language sql stable parallel safe as $$
  with p as (
    select pr.situacao from norva_mat.processo_compra pr
     where pr.ano_processo = p_ano_processo::integer and pr.numero_processo = p_numero_processo::integer),
  o as (
    select oc.aprovado, oc.enviada, oc.data_baixa,
           pg_catalog.date_trunc('day', oc.previsao_entrega::timestamp) as previsao,
           exists (select 1 from norva_mat.ordem_compra_entregue e
                    where e.ano_ordem_compra = oc.ano_ordem_compra and e.numero_ordem_compra = oc.numero_ordem_compra) as entregue,
           exists (select 1 from norva_mat.item_compra ic
                    where ic.ano_ordem_compra = oc.ano_ordem_compra and ic.numero_ordem_compra = oc.numero_ordem_compra
                      and coalesce(ic.quantidade_recebida, 0) = 0) as item_sem_recebimento,
           exists (select 1 from norva_mat.item_compra ic
                    where ic.ano_ordem_compra = oc.ano_ordem_compra and ic.numero_ordem_compra = oc.numero_ordem_compra
                      and coalesce(ic.quantidade_recebida, 0) <> ic.quantidade) as item_diferente,
           exists (select 1 from norva_mat.item_compra ic
                    where ic.ano_ordem_compra = oc.ano_ordem_compra and ic.numero_ordem_compra = oc.numero_ordem_compra
                      and coalesce(ic.quantidade_recebida, 0) < ic.quantidade) as item_a_receber
      from norva_mat.ordem_compra oc
     where oc.ano_processo = p_ano_processo::integer and oc.numero_processo = p_numero_processo::integer),
  hoje as (select pg_catalog.date_trunc('day', norva.sysdate()::timestamp) as d)
  select case
           when not exists (select 1 from p) then null
           when exists (select 1 from o where o.data_baixa is not null and o.item_sem_recebimento) then 9
           when exists (select 1 from o) and not exists (select 1 from o where o.data_baixa is null and o.item_diferente) then 8
           when exists (select 1 from o where o.data_baixa is null and o.item_a_receber and o.entregue) then 7
           when exists (select 1 from o, hoje where o.enviada = 1 and o.previsao < hoje.d and not o.entregue) then 6
           when exists (select 1 from o, hoje where o.enviada = 1 and o.previsao >= hoje.d and not o.entregue) then 5
           when exists (select 1 from o) and not exists (select 1 from o where o.aprovado is distinct from 'N') then 4
           when exists (select 1 from o where o.aprovado = 'S' and o.enviada = 0) then 3
           when (select p.situacao from p) = 'E' and exists (select 1 from o where o.aprovado is null) then 2
           when not exists (select 1 from o) or (select p.situacao from p) is distinct from 'E' then 1
         end
$$;

revoke execute on function
  norva_mat.cotacao_compra_ofertas(integer, oracle.date, text),
  norva_mat.pkg_cotacao_compra__apurar_vencedor(numeric, oracle.date, text),
  norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(numeric),
  norva_mat.ordem_compra_gera_parcelas(integer, integer),
  norva_mat.pkg_cotacao_compra__gerar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__alterar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__liberar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__excluir_ordem_compra(numeric, numeric)
  from public;
grant execute on function
  norva_mat.pkg_cotacao_compra__apurar_vencedor(numeric, oracle.date, text),
  norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor(numeric),
  norva_mat.pkg_cotacao_compra__gerar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__alterar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__liberar_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__excluir_ordem_compra(numeric, numeric),
  norva_mat.pkg_cotacao_compra__concatena_ordem_compra(numeric, numeric),
  norva_mat.codigo_situacao_compra(numeric, numeric),
  norva_mat.ordem_compra_prazo(integer, integer, integer)
  to norva_user;

reset role;
