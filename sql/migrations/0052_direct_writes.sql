-- What a suite user may write through any client, not only through the screens:
--   - the rights rows: a user whose rights withhold an action cannot do it on the module's
--     business tables directly either (statement triggers; scratch rows and the audit log
--     are not business data and stay writable);
--   - winner flags, order approval and the money of orders and order items change only
--     inside the suite's routines (which run as the owner, NORVA); the quantity justification
--     carries the database's user and date;
--   - audit and history rows take user and date from the database, and buyers cannot change
--     or remove them; queued mail carries the session's user as its sender.
-- The suite's routines check company and rights themselves when they lock a quotation.

set local role "NORVA";

-- The server's own clock for audit rows: unlike norva.sysdate() it ignores the session's
-- clock offset, which any client may set.
create or replace function norva.relogio_servidor() returns oracle.date
language sql volatile set search_path = pg_catalog, pg_temp as $$
  select pg_catalog.date_trunc('second', pg_catalog.clock_timestamp()::timestamp)::oracle.date
$$;

-- True inside the suite's own routines and the database's cascades, which run as the owner,
-- and for administrators (superusers and members of NORVA).
create or replace function norva.em_rotina_suite() returns boolean
language sql stable set search_path = pg_catalog, pg_temp as $$
  select pg_catalog.pg_has_role(current_user, 'NORVA', 'MEMBER')
$$;

-- Refuses a write the session user's rights withhold (the rights row of the session's screen,
-- else the user's row for every screen). Runs once per statement. A header table (argument
-- 'cabecalho': processes, payment conditions) maps one to one to the screens' new, change and
-- delete actions. The rows under a header are written by several actions of the screens
-- (changing a quotation adds and removes participants; deleting a process frees its
-- requests), so there an insert needs the insert or update right, a delete the delete or
-- update right, an update any of the three.
create or replace function norva.confere_direito_gravacao() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
declare
  pode boolean;
begin
  if norva.em_rotina_suite() then
    return null;
  end if;
  if tg_nargs > 0 and tg_argv[0] = 'cabecalho' then
    pode := norva.pkg_norva__permissao(tg_op) = 1;
  elsif tg_op = 'INSERT' then
    pode := norva.pkg_norva__permissao('INSERT') = 1 or norva.pkg_norva__permissao('UPDATE') = 1;
  elsif tg_op = 'DELETE' then
    pode := norva.pkg_norva__permissao('DELETE') = 1 or norva.pkg_norva__permissao('UPDATE') = 1;
  else
    pode := norva.pkg_norva__permissao('UPDATE') = 1 or norva.pkg_norva__permissao('INSERT') = 1
            or norva.pkg_norva__permissao('DELETE') = 1;
  end if;
  if not pode then
    raise exception 'NORVA-20040: O usuário % não tem permissão para % registros.', pg_catalog.upper(session_user),
      case tg_op when 'INSERT' then 'incluir' when 'UPDATE' then 'alterar' else 'excluir' end
      using errcode = 'insufficient_privilege';
  end if;
  return null;
end $$;

do $$
declare
  t text;
begin
  foreach t in array array['norva_mat.processo_compra', 'norva_mat.condicao_pagamento_compra'] loop
    execute format('create trigger confere_direito_gravacao before insert or update or delete on %s'
                   ' for each statement execute function norva.confere_direito_gravacao(''cabecalho'')', t);
  end loop;
  foreach t in array array[
    'norva_mat.cotacao_compra', 'norva_mat.cotacao_compra_fornecedor',
    'norva_mat.cotacao_compra_material', 'norva_mat.cotacao_compra_forma_pagar',
    'norva_mat.cotacao_compra_material_log', 'norva_mat.ordem_compra', 'norva_mat.item_compra',
    'norva_mat.pagamento_compra', 'norva_mat.solicitacao_compra', 'norva_mat.condicao_pagamento_compra_item'] loop
    execute format('create trigger confere_direito_gravacao before insert or update or delete on %s'
                   ' for each statement execute function norva.confere_direito_gravacao()', t);
  end loop;
end $$;

-- The stage routines' lock now first checks that the session's user may work with the
-- quotation's company (another company's quotation reads as not found) and may change data at
-- all; the lock itself is the former function, renamed.
alter function norva_mat.cotacao_compra_trava(numeric) rename to cotacao_compra_trava_registro;

create or replace function norva_mat.cotacao_compra_trava(p_id_cotacao_compra numeric)
returns norva_mat.cotacao_compra
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  v_empresa integer;
begin
  if p_id_cotacao_compra is not null then
    select p.codigo_empresa into v_empresa
      from norva_mat.cotacao_compra c
      join norva_mat.processo_compra p on p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo
     where c.id_cotacao_compra = p_id_cotacao_compra::integer;
    if v_empresa is null or not (v_empresa = any (norva.empresas_acesso())) then
      perform norva.pkg_erro__levantar(20001, format('Cotação de compra %s não encontrada.', p_id_cotacao_compra));
    end if;
    if norva.pkg_norva__permissao('UPDATE') = 0 and norva.pkg_norva__permissao('INSERT') = 0 then
      raise exception 'NORVA-20040: O usuário % não tem permissão para alterar registros.', pg_catalog.upper(session_user)
        using errcode = 'insufficient_privilege';
    end if;
  end if;
  return norva_mat.cotacao_compra_trava_registro(p_id_cotacao_compra);
end $$;

revoke execute on function norva_mat.cotacao_compra_trava(numeric) from public;

-- Offered items: the winner flag is the routines'; the quantity justification is the buyer's
-- text (at least 15 characters), stamped with the database's user and the day.
create or replace function norva_mat.cotacao_compra_material_confere() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  if norva.em_rotina_suite() then
    return new;
  end if;
  if (tg_op = 'INSERT' and new.vencedor <> 0) or (tg_op = 'UPDATE' and new.vencedor is distinct from old.vencedor) then
    raise exception 'NORVA-20041: O vencedor só é alterado pela apuração ou pela troca de vencedor com justificativa.'
      using errcode = 'insufficient_privilege';
  end if;
  if tg_op = 'UPDATE' and new.justificativa_quantidade is not distinct from old.justificativa_quantidade then
    new.data_justificativa_qtd := old.data_justificativa_qtd;
    new.usuario_justificativa_qtd := old.usuario_justificativa_qtd;
  elsif new.justificativa_quantidade is null then
    new.data_justificativa_qtd := null;
    new.usuario_justificativa_qtd := null;
  else
    if pg_catalog.length(pg_catalog.btrim(new.justificativa_quantidade)) < 15 then
      raise exception 'NORVA-20021: A justificativa deve ter no mínimo 15 caracteres' using errcode = 'P0001';
    end if;
    new.data_justificativa_qtd := oracle.trunc(norva.sysdate());
    new.usuario_justificativa_qtd := pg_catalog.upper(pg_catalog.btrim(session_user));
  end if;
  return new;
end $$;
create trigger cotacao_compra_material_confere before insert or update on norva_mat.cotacao_compra_material
  for each row execute function norva_mat.cotacao_compra_material_confere();

-- Audit and history rows: the session's user and the server's clock, whatever was sent.
create or replace function norva.carimba_auditoria() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  if tg_table_name = 'log_norva' then
    new.usuario := pg_catalog.upper(session_user);
    new.data := norva.relogio_servidor();
  else
    new.usuario := pg_catalog.upper(session_user);
    new.data_alteracao := norva.relogio_servidor();
  end if;
  return new;
end $$;
create trigger carimba_auditoria before insert on norva.log_norva
  for each row execute function norva.carimba_auditoria();
create trigger carimba_auditoria before insert on norva_mat.hist_alt_cotacao_compra
  for each row execute function norva.carimba_auditoria();

-- Queued mail: created now by the session's user, not yet sent.
create or replace function norva.notificacao_remetente() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  if not norva.em_rotina_suite() then
    new.usuario_criacao := pg_catalog.upper(session_user);
    new.data_criacao := norva.relogio_servidor();
    new.enviado := 0;
    new.data_envio := null;
  end if;
  return new;
end $$;
create trigger notificacao_remetente before insert on norva.notificacao
  for each row execute function norva.notificacao_remetente();

reset role;

-- Grants: the history of a quotation is written by the database only; orders and their items
-- are created, approved and priced by the routines, and the screens change only their
-- delivery and dispatch columns; instalments are generated by the routines and the screens
-- change their dates, values and payment data.
revoke insert, update, delete on norva_mat.hist_alt_cotacao_compra from norva_user;
revoke insert, update, delete on norva_mat.ordem_compra, norva_mat.item_compra from norva_user;
grant update (sequencial_local_entrega, tipo_frete, prazo_entrega, previsao_entrega, enviada, data_envio,
              data_baixa, observacao)
  on norva_mat.ordem_compra to norva_user;
grant update (marca) on norva_mat.item_compra to norva_user;
revoke insert, delete on norva_mat.pagamento_compra from norva_user;
revoke update on norva_mat.pagamento_compra from norva_user;
grant update (data_vencimento, valor_parcela, forma_pagamento, dados_pagamento) on norva_mat.pagamento_compra
  to norva_user;
