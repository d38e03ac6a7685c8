-- NORVA_MAT.PKG_COTACAO_COMPRA_MATERIAL: the offered items of a quotation (generation, quoting
-- unit, winners set by hand), and the helpers every stage routine of the quotation shares.
--
-- Stage routines run with the owner's rights (buyers may not write winner flags, positions or
-- generated rows directly) and lock the quotation's row first, then re-check the stored state
-- inside the transaction: two buyers racing the same stage change serialise on that lock, and
-- the second one finds the state moved and gets a clear refusal. A lock held by another
-- buyer's open transaction is waited for a few seconds, then refused as "in use".

set local role "NORVA";

-- Locks the quotation's row for the rest of the transaction and returns it.
create or replace function norva_mat.cotacao_compra_trava(p_id_cotacao_compra numeric)
returns norva_mat.cotacao_compra
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp
set lock_timeout = '3s' as $$
declare
  c norva_mat.cotacao_compra;
begin
  if p_id_cotacao_compra is null then
    perform norva.pkg_erro__levantar(20002, 'Cotação de compra não informada.');
  end if;
  begin
    select * into c from norva_mat.cotacao_compra
     where id_cotacao_compra = p_id_cotacao_compra::integer
       for update;
  exception when lock_not_available then
    perform norva.pkg_erro__levantar(20010,
      'Este processo de compra está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente.');
  end;
  if c.id_cotacao_compra is null then
    perform norva.pkg_erro__levantar(20001, format('Cotação de compra %s não encontrada.', p_id_cotacao_compra));
  end if;
  return c;
end $$;

-- The same, found through its process.
create or replace function norva_mat.cotacao_compra_trava_processo(p_ano_processo numeric, p_numero_processo numeric)
returns norva_mat.cotacao_compra
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  v_id integer;
begin
  select id_cotacao_compra into v_id from norva_mat.cotacao_compra
   where ano_processo = p_ano_processo::integer and numero_processo = p_numero_processo::integer;
  if v_id is null then
    perform norva.pkg_erro__levantar(20001,
      format('Processo de compra %s/%s não encontrado ou sem cotação.', p_ano_processo, p_numero_processo));
  end if;
  return norva_mat.cotacao_compra_trava(v_id);
end $$;

-- Total of an offered item, the way the comparison map computes it: goods, plus the tax (with
-- type "P" the IPI and ICMS rates applied to the goods, otherwise both taken as amounts), plus
-- the ICMS substitution, minus the item discount, plus the item surcharge.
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
                  else coalesce(p_percentual_icms, 0) + coalesce(p_valor_imposto, 0)
             end
           + coalesce(p_valor_icms_st, 0) - coalesce(p_valor_desconto, 0)
           + coalesce(p_valor_acrescimo, 0), 6)
$$;

-- Unit in which a material is quoted in a quotation. One unit per material and quotation, so
-- the map's row and every participant's default agree: the unit of the earliest request of the
-- material in the quotation's process; before any request joined, the unit asked for when the
-- material knows it, else the material's default purchase unit, else its own unit.
create or replace function norva_mat.pkg_cotacao_compra_material__retorna_unidade_cotacao(
  p_id_cotacao_compra numeric, p_codigo_material numeric, p_unidade text)
returns text
language sql stable parallel safe as $$
  select coalesce(
           (select s.codigo_unidade_medida::text
              from norva_mat.cotacao_compra c
              join norva_mat.solicitacao_compra s
                on s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
             where c.id_cotacao_compra = p_id_cotacao_compra::integer
               and s.codigo_material = p_codigo_material::integer
               and s.codigo_unidade_medida is not null
             order by s.ano_solicitacao, s.numero_solicitacao
             limit 1),
           (select v.unidade_medida_conversao::text
              from norva_mat.v_conversao_unidade v
             where v.codigo_material = p_codigo_material::integer and v.unidade_medida_conversao = p_unidade
             limit 1),
           (select c.unidade_medida_conversao::text
              from norva_mat.conversao_unidade c
             where c.codigo_material = p_codigo_material::integer and c.unidade_default = 1),
           (select m.codigo_unidade_medida::text from norva_mat.material m
             where m.codigo_material = p_codigo_material::integer))
$$;

-- Requested quantity of a material in a process, converted to the quoting unit: every request
-- brought to the material's own unit, the sum divided by the quoting unit's factor.
create or replace function norva_mat.cotacao_quantidade_solicitada(p_id_cotacao_compra integer, p_codigo_material integer,
                                                                   p_unidade text)
returns numeric
language sql stable as $$
  select pg_catalog.round(
           coalesce(sum(s.quantidade * norva_mat.f_fator_conversao_compra(s.codigo_material, s.codigo_unidade_medida)), 0)
           / norva_mat.f_fator_conversao_compra(p_codigo_material, p_unidade), 4)
    from norva_mat.cotacao_compra c
    join norva_mat.solicitacao_compra s
      on s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
   where c.id_cotacao_compra = p_id_cotacao_compra and s.codigo_material = p_codigo_material
$$;

-- Refuses a change of items or participants once the quotation has winners or orders.
create or replace function norva_mat.cotacao_compra_exige_coleta(p_cotacao norva_mat.cotacao_compra)
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
begin
  if exists (select 1 from norva_mat.ordem_compra o
              where o.ano_processo = p_cotacao.ano_processo and o.numero_processo = p_cotacao.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi fechada por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  if exists (select 1 from norva_mat.cotacao_compra_material cm
               join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)
              where cf.id_cotacao_compra = p_cotacao.id_cotacao_compra and cm.vencedor = 1) then
    perform norva.pkg_erro__levantar(20011,
      'O Vencedor já foi apurado por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
end $$;

-- Refuses a change of winners unless winners were determined and no order exists yet.
create or replace function norva_mat.cotacao_compra_exige_vencedor(p_cotacao norva_mat.cotacao_compra)
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
begin
  if exists (select 1 from norva_mat.ordem_compra o
              where o.ano_processo = p_cotacao.ano_processo and o.numero_processo = p_cotacao.numero_processo) then
    perform norva.pkg_erro__levantar(20011,
      'Esta Compra já foi fechada por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  if not exists (select 1 from norva_mat.cotacao_compra_material cm
                   join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)
                  where cf.id_cotacao_compra = p_cotacao.id_cotacao_compra and cm.vencedor = 1) then
    perform norva.pkg_erro__levantar(20011,
      'O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
end $$;

-- Creates the offered items of a quotation. p_tipo "M": the material p_chave for every
-- participant; "F": every material of the process's requests for the participant p_chave
-- (its ID_COTACAO_COMPRA_FORNECEDOR). A new item asks for the requested quantity in the
-- quoting unit, offers it all (available quantity = requested) and has no price; when the
-- supplier holds a contract in force of the process's company for the material (the earliest
-- to expire first), the contract's price, tax and lead time are applied and the item is tied to
-- the contract item. Items that already exist keep their prices; with "M" their requested
-- quantity follows the process's requests, and so does the available quantity unless the buyer
-- had changed it. Refused once the quotation has winners or orders.
create or replace function norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(
  p_id_cotacao_compra numeric, p_tipo text, p_chave numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  v_empresa integer;
  v_hoje timestamp := pg_catalog.date_trunc('day', norva.sysdate()::timestamp);
  v_fornecedor integer;
  r record;
  v_unidade text;
  v_qtd numeric;
begin
  if p_tipo is null or p_tipo not in ('M', 'F') then
    perform norva.pkg_erro__levantar(20002, format('Tipo de geração inválido: %s. Use "M" (material) ou "F" (fornecedor).',
                                                   coalesce(p_tipo, 'nulo')));
  end if;
  if p_chave is null then
    perform norva.pkg_erro__levantar(20002, 'Material ou participante não informado.');
  end if;

  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_coleta(c);
  select p.codigo_empresa into v_empresa from norva_mat.processo_compra p
   where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo;

  if p_tipo = 'F' then
    select cf.codigo_fornecedor into v_fornecedor from norva_mat.cotacao_compra_fornecedor cf
     where cf.id_cotacao_compra_fornecedor = p_chave::integer and cf.id_cotacao_compra = c.id_cotacao_compra;
    if v_fornecedor is null then
      perform norva.pkg_erro__levantar(20001,
        format('Participante %s não pertence à cotação de compra %s.', p_chave, c.id_cotacao_compra));
    end if;
  elsif not exists (select 1 from norva_mat.solicitacao_compra s
                     where s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
                       and s.codigo_material = p_chave::integer) then
    perform norva.pkg_erro__levantar(20020,
      format('O material %s não tem solicitação de compra no processo %s/%s.', p_chave, c.ano_processo, c.numero_processo));
  end if;

  -- Every (participant, material) pair concerned, with its existing item when there is one.
  for r in
    select cf.id_cotacao_compra_fornecedor, cf.codigo_fornecedor, cf.prazo_entrega as prazo_participante,
           mat.codigo_material, cm.id_cotacao_compra_material, cm.quantidade, cm.quantidade_compra,
           cm.codigo_unidade_medida
      from norva_mat.cotacao_compra_fornecedor cf
      cross join (select distinct s.codigo_material
                    from norva_mat.solicitacao_compra s
                   where s.ano_processo = c.ano_processo and s.numero_processo = c.numero_processo
                     and s.codigo_material is not null
                     and (p_tipo = 'F' or s.codigo_material = p_chave::integer)) mat
      left join norva_mat.cotacao_compra_material cm
        on cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor
       and cm.codigo_material = mat.codigo_material
     where cf.id_cotacao_compra = c.id_cotacao_compra
       and (p_tipo = 'M' or cf.id_cotacao_compra_fornecedor = p_chave::integer)
     order by cf.ordem, mat.codigo_material
  loop
    v_unidade := norva_mat.pkg_cotacao_compra_material__retorna_unidade_cotacao(c.id_cotacao_compra, r.codigo_material, null);

    if r.id_cotacao_compra_material is null then
      v_qtd := norva_mat.cotacao_quantidade_solicitada(c.id_cotacao_compra, r.codigo_material, v_unidade);
      insert into norva_mat.cotacao_compra_material
             (id_cotacao_compra_fornecedor, codigo_material, codigo_unidade_medida, quantidade, quantidade_compra,
              valor_unitario, tipo_imposto, valor_imposto, percentual_icms, valor_icms_st, valor_acrescimo,
              valor_desconto, valor_total, vencedor, prazo_entrega, id_contrato_fornecedor_item)
      select r.id_cotacao_compra_fornecedor, r.codigo_material, v_unidade, v_qtd, v_qtd,
             coalesce(ct.valor_unitario, 0), 'P', coalesce(ct.valor_imposto, 0), 0, 0, 0, 0,
             norva_mat.cotacao_item_total(v_qtd, coalesce(ct.valor_unitario, 0), 'P', coalesce(ct.valor_imposto, 0), 0, 0, 0, 0),
             0, coalesce(ct.prazo_entrega, r.prazo_participante, 0), ct.id_contrato_fornecedor_item
        from (select 1) um
        left join lateral (
               select i.id_contrato_fornecedor_item, i.valor_unitario, i.valor_imposto, k.prazo_entrega
                 from norva_mat.contrato_fornecedor k
                 join norva_mat.contrato_fornecedor_item i on i.id_contrato_fornecedor = k.id_contrato_fornecedor
                where k.codigo_fornecedor = r.codigo_fornecedor
                  and k.codigo_empresa = v_empresa
                  and i.codigo_material = r.codigo_material
                  and k.situacao = 'A' and k.data_baixa is null
                  and pg_catalog.date_trunc('day', k.data_validade::timestamp) >= v_hoje
                order by k.data_validade, k.id_contrato_fornecedor
                limit 1) ct on true;
    elsif p_tipo = 'M' then
      v_qtd := norva_mat.cotacao_quantidade_solicitada(c.id_cotacao_compra, r.codigo_material,
                                                       coalesce(r.codigo_unidade_medida::text, v_unidade));
      if v_qtd is distinct from r.quantidade then
        update norva_mat.cotacao_compra_material cm
           set quantidade = v_qtd,
               quantidade_compra = case when cm.quantidade_compra = r.quantidade then v_qtd else cm.quantidade_compra end
         where cm.id_cotacao_compra_material = r.id_cotacao_compra_material;
        update norva_mat.cotacao_compra_material cm
           set valor_total = norva_mat.cotacao_item_total(cm.quantidade_compra, cm.valor_unitario, cm.tipo_imposto,
                                                          cm.valor_imposto, cm.percentual_icms, cm.valor_icms_st,
                                                          cm.valor_desconto, cm.valor_acrescimo)
         where cm.id_cotacao_compra_material = r.id_cotacao_compra_material;
      end if;
    end if;
  end loop;
end $$;

-- Applies the winners the buyer chose for one material in the winners dialog: the offers
-- listed in the session's key list 0 become the material's winners and every other offer of
-- the material stops being one (list 2 holds the offers left unmarked; list 1 the material).
-- Several winners only where the company allows it; each winner must have priced the item.
-- Every changed flag is written to the item change log with the justification.
create or replace function norva_mat.pkg_cotacao_compra_material__adicionar_vencedor(
  p_id_cotacao_compra numeric, p_codigo_material numeric, p_justificativa text)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  v_vencedores integer[];
  v_estranho numeric;
  v_qtd integer;
  v_permite integer;
  r record;
begin
  if nullif(btrim(p_justificativa), '') is null then
    perform norva.pkg_erro__levantar(20021,
      'É necessário informar a justificativa por adicionar/remover vencedores no Processo de Compra!');
  end if;
  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_vencedor(c);

  select array_agg(distinct k.numero::integer) into v_vencedores from norva.clausula_in k where k.chave = 0;
  v_vencedores := coalesce(v_vencedores, '{}');

  select k.numero into v_estranho
    from norva.clausula_in k
   where k.chave = 0
     and not exists (select 1 from norva_mat.cotacao_compra_fornecedor cf
                       join norva_mat.cotacao_compra_material cm using (id_cotacao_compra_fornecedor)
                      where cf.id_cotacao_compra = c.id_cotacao_compra
                        and cf.id_cotacao_compra_fornecedor = k.numero
                        and cm.codigo_material = p_codigo_material::integer)
   limit 1;
  if v_estranho is not null then
    perform norva.pkg_erro__levantar(20002,
      format('A proposta %s não oferece o material %s nesta cotação.', v_estranho, p_codigo_material));
  end if;

  v_qtd := cardinality(v_vencedores);
  if v_qtd = 0 then
    perform norva.pkg_erro__levantar(20021, format('Informe ao menos um vencedor para o material %s.', p_codigo_material));
  end if;
  if v_qtd > 1 then
    select pm.permite_varios_vencedores into v_permite
      from norva_mat.processo_compra p
      join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa
     where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo;
    if coalesce(v_permite, 0) <> 1 then
      perform norva.pkg_erro__levantar(20021, 'A empresa não permite mais de um vencedor por material.');
    end if;
  end if;

  for r in
    select cf.codigo_fornecedor, f.razao_social, m.nome
      from norva_mat.cotacao_compra_material cm
      join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)
      join norva_mat.fornecedor f on f.codigo_fornecedor = cf.codigo_fornecedor
      join norva_mat.material m on m.codigo_material = cm.codigo_material
     where cf.id_cotacao_compra = c.id_cotacao_compra
       and cm.codigo_material = p_codigo_material::integer
       and cf.id_cotacao_compra_fornecedor = any (v_vencedores)
       and cm.valor_total <= 0
     limit 1
  loop
    perform norva.pkg_erro__levantar(20021,
      format('O fornecedor %s - %s não poderá ser o vencedor do material %s, pois não foram digitados os valores para o mesmo!',
             r.codigo_fornecedor, r.razao_social, r.nome));
  end loop;

  with alterados as (
    update norva_mat.cotacao_compra_material cm
       set vencedor = case when cm.id_cotacao_compra_fornecedor = any (v_vencedores) then 1 else 0 end
      from norva_mat.cotacao_compra_fornecedor cf
     where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
       and cf.id_cotacao_compra = c.id_cotacao_compra
       and cm.codigo_material = p_codigo_material::integer
       and cm.vencedor <> case when cm.id_cotacao_compra_fornecedor = any (v_vencedores) then 1 else 0 end
    returning cm.id_cotacao_compra_material, cm.vencedor)
  insert into norva_mat.cotacao_compra_material_log
         (id_cotacao_compra_material, nome_campo, valor_anterior, valor_atual, observacao)
  select a.id_cotacao_compra_material, 'VENCEDOR', (1 - a.vencedor)::text, a.vencedor::text, btrim(p_justificativa)
    from alterados a;
end $$;

-- Makes one offer the only winner of a material (the buyer's "Alterar Vencedor"), with its
-- justification of at least 15 characters written to the item change log of every offer whose
-- flag changed. The offer must have priced the item.
create or replace function norva_mat.pkg_cotacao_compra_material__mudar_vencedor(
  p_id_cotacao_compra numeric, p_id_cotacao_compra_fornecedor numeric, p_codigo_material numeric, p_justificativa text)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  v_total numeric;
begin
  if nullif(btrim(p_justificativa), '') is null then
    perform norva.pkg_erro__levantar(20021, 'É necessário informar a justificativa!');
  end if;
  if pg_catalog.length(btrim(p_justificativa)) < 15 then
    perform norva.pkg_erro__levantar(20021, 'A justificativa deve ter no mínimo 15 caracteres');
  end if;
  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_vencedor(c);

  select cm.valor_total into v_total
    from norva_mat.cotacao_compra_material cm
    join norva_mat.cotacao_compra_fornecedor cf using (id_cotacao_compra_fornecedor)
   where cf.id_cotacao_compra = c.id_cotacao_compra
     and cf.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer
     and cm.codigo_material = p_codigo_material::integer;
  if not found then
    perform norva.pkg_erro__levantar(20002,
      format('A proposta %s não oferece o material %s nesta cotação.', p_id_cotacao_compra_fornecedor, p_codigo_material));
  end if;
  if v_total <= 0 then
    perform norva.pkg_erro__levantar(20021,
      'Este fornecedor não poderá ser o vencedor, pois não foram digitados os valores para o mesmo !');
  end if;

  with alterados as (
    update norva_mat.cotacao_compra_material cm
       set vencedor = case when cm.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer then 1 else 0 end
      from norva_mat.cotacao_compra_fornecedor cf
     where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
       and cf.id_cotacao_compra = c.id_cotacao_compra
       and cm.codigo_material = p_codigo_material::integer
       and cm.vencedor <> case when cm.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer then 1 else 0 end
    returning cm.id_cotacao_compra_material, cm.vencedor)
  insert into norva_mat.cotacao_compra_material_log
         (id_cotacao_compra_material, nome_campo, valor_anterior, valor_atual, observacao)
  select a.id_cotacao_compra_material, 'VENCEDOR', (1 - a.vencedor)::text, a.vencedor::text, btrim(p_justificativa)
    from alterados a;
end $$;

revoke execute on function
  norva_mat.cotacao_compra_trava(numeric),
  norva_mat.cotacao_compra_trava_processo(numeric, numeric),
  norva_mat.cotacao_compra_exige_coleta(norva_mat.cotacao_compra),
  norva_mat.cotacao_compra_exige_vencedor(norva_mat.cotacao_compra),
  norva_mat.cotacao_quantidade_solicitada(integer, integer, text),
  norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(numeric, text, numeric),
  norva_mat.pkg_cotacao_compra_material__adicionar_vencedor(numeric, numeric, text),
  norva_mat.pkg_cotacao_compra_material__mudar_vencedor(numeric, numeric, numeric, text)
  from public;
grant execute on function
  norva_mat.cotacao_item_total(numeric, numeric, text, numeric, numeric, numeric, numeric, numeric),
  norva_mat.pkg_cotacao_compra_material__retorna_unidade_cotacao(numeric, numeric, text),
  norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(numeric, text, numeric),
  norva_mat.pkg_cotacao_compra_material__adicionar_vencedor(numeric, numeric, text),
  norva_mat.pkg_cotacao_compra_material__mudar_vencedor(numeric, numeric, numeric, text)
  to norva_user;

reset role;
