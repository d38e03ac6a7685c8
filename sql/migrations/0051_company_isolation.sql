-- Company isolation for every connection, whatever client it uses: a suite user sees and
-- writes purchasing rows only of the companies permitted to it (norva.usuario_empresa);
-- administrators (superusers and members of NORVA) see all. The suite's routines run as the
-- owner, which row-level security does not restrict, so they check the company of the
-- quotation they lock themselves (norva_mat.cotacao_compra_trava).

set local role "NORVA";

-- Companies the session's user may work with. Policies call it once per statement, as an
-- initial plan: (select norva.empresas_acesso()).
create or replace function norva.empresas_acesso() returns integer[]
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select case
           when pg_catalog.pg_has_role(session_user, 'NORVA', 'MEMBER')
             then (select coalesce(pg_catalog.array_agg(e.codigo_empresa), '{}') from norva_fis.empresa e)
           else (select coalesce(pg_catalog.array_agg(u.codigo_empresa), '{}') from norva.usuario_empresa u
                  where u.username = pg_catalog.upper(session_user))
         end
$$;
revoke execute on function norva.empresas_acesso() from public;
grant execute on function norva.empresas_acesso() to norva_user;

-- The session's company as the screens read it. The setting is the client's to change, so a
-- value that is not a company permitted to the user is refused here rather than trusted.
create or replace function norva.pkg_norva__get_empresa() returns integer
language plpgsql stable set search_path = pg_catalog, pg_temp as $$
declare
  v integer := nullif(pg_catalog.current_setting('norva.empresa', true), '')::integer;
begin
  if v is not null and v <> 0 and not (v = any (norva.empresas_acesso())) then
    raise exception 'O usuário % não tem permissão para a empresa %.', pg_catalog.upper(session_user), v
      using errcode = 'insufficient_privilege';
  end if;
  return v;
end $$;

-- Which rows of the tables that hang on a process, a quotation or an order belong to a
-- permitted company. Owned by NORVA, so reading them inside a policy does not stack the
-- policies of the tables they join (one join per row instead of one nested check per level).
create view norva_mat.acesso_cotacao as
  select c.id_cotacao_compra
    from norva_mat.cotacao_compra c
    join norva_mat.processo_compra p on p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo
   where p.codigo_empresa = any ((select norva.empresas_acesso())::integer[]);

create view norva_mat.acesso_cotacao_fornecedor as
  select cf.id_cotacao_compra_fornecedor
    from norva_mat.cotacao_compra_fornecedor cf
    join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
    join norva_mat.processo_compra p on p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo
   where p.codigo_empresa = any ((select norva.empresas_acesso())::integer[]);

create view norva_mat.acesso_ordem_compra as
  select o.ano_ordem_compra, o.numero_ordem_compra, o.sequencial_ordem_compra
    from norva_mat.ordem_compra o
   where o.codigo_empresa = any ((select norva.empresas_acesso())::integer[]);

grant select on norva_mat.acesso_cotacao, norva_mat.acesso_cotacao_fornecedor, norva_mat.acesso_ordem_compra
  to norva_user;

-- Tables keyed by company.
do $$
declare
  t text;
begin
  foreach t in array array['norva_mat.processo_compra', 'norva_mat.ordem_compra', 'norva_mat.solicitacao_compra'] loop
    execute format('alter table %s enable row level security', t);
    execute format('create policy empresa on %s using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]))'
                   ' with check (codigo_empresa = any ((select norva.empresas_acesso())::integer[]))', t);
  end loop;
end $$;

-- Queued mail without a company is the sender's own; with one, it must be a permitted company.
alter table norva.notificacao enable row level security;
create policy empresa on norva.notificacao
  using (codigo_empresa is null or codigo_empresa = any ((select norva.empresas_acesso())::integer[]))
  with check (codigo_empresa is null or codigo_empresa = any ((select norva.empresas_acesso())::integer[]));

-- Tables that hang on one of them.
alter table norva_mat.cotacao_compra enable row level security;
create policy empresa on norva_mat.cotacao_compra
  using (exists (select 1 from norva_mat.processo_compra p
                  where p.ano_processo = cotacao_compra.ano_processo and p.numero_processo = cotacao_compra.numero_processo))
  with check (exists (select 1 from norva_mat.processo_compra p
                       where p.ano_processo = cotacao_compra.ano_processo and p.numero_processo = cotacao_compra.numero_processo));

alter table norva_mat.pagamento_compra enable row level security;
create policy empresa on norva_mat.pagamento_compra
  using (exists (select 1 from norva_mat.processo_compra p
                  where p.ano_processo = pagamento_compra.ano_processo and p.numero_processo = pagamento_compra.numero_processo))
  with check (exists (select 1 from norva_mat.processo_compra p
                       where p.ano_processo = pagamento_compra.ano_processo and p.numero_processo = pagamento_compra.numero_processo));

do $$
declare
  r record;
begin
  for r in
    select * from (values
      ('norva_mat.cotacao_compra_fornecedor', 'norva_mat.acesso_cotacao', 'id_cotacao_compra'),
      ('norva_mat.hist_alt_cotacao_compra', 'norva_mat.acesso_cotacao', 'id_cotacao_compra'),
      ('norva_mat.cotacao_compra_material', 'norva_mat.acesso_cotacao_fornecedor', 'id_cotacao_compra_fornecedor'),
      ('norva_mat.cotacao_compra_forma_pagar', 'norva_mat.acesso_cotacao_fornecedor', 'id_cotacao_compra_fornecedor'),
      ('norva_mat.aprovacao_ordem_compra', 'norva_mat.acesso_ordem_compra', 'sequencial_ordem_compra')
    ) v(tabela, acesso, chave)
  loop
    execute format('alter table %s enable row level security', r.tabela);
    execute format('create policy empresa on %1$s using (exists (select 1 from %2$s a where a.%3$I = %1$s.%3$I))'
                   ' with check (exists (select 1 from %2$s a where a.%3$I = %1$s.%3$I))', r.tabela, r.acesso, r.chave);
  end loop;
end $$;

alter table norva_mat.cotacao_compra_material_log enable row level security;
create policy empresa on norva_mat.cotacao_compra_material_log
  using (exists (select 1 from norva_mat.cotacao_compra_material m
                   join norva_mat.acesso_cotacao_fornecedor a on a.id_cotacao_compra_fornecedor = m.id_cotacao_compra_fornecedor
                  where m.id_cotacao_compra_material = cotacao_compra_material_log.id_cotacao_compra_material));

do $$
declare
  t text;
begin
  foreach t in array array['norva_mat.item_compra', 'norva_mat.ordem_compra_entregue'] loop
    execute format('alter table %s enable row level security', t);
    execute format('create policy empresa on %1$s using (exists (select 1 from norva_mat.acesso_ordem_compra a'
                   ' where a.ano_ordem_compra = %1$s.ano_ordem_compra and a.numero_ordem_compra = %1$s.numero_ordem_compra))'
                   ' with check (exists (select 1 from norva_mat.acesso_ordem_compra a'
                   ' where a.ano_ordem_compra = %1$s.ano_ordem_compra and a.numero_ordem_compra = %1$s.numero_ordem_compra))', t);
  end loop;
end $$;

alter table norva_mat.solicitacao_compra_anexos enable row level security;
create policy empresa on norva_mat.solicitacao_compra_anexos
  using (exists (select 1 from norva_mat.solicitacao_compra s
                  where s.ano_solicitacao = solicitacao_compra_anexos.ano_solicitacao
                    and s.numero_solicitacao = solicitacao_compra_anexos.numero_solicitacao))
  with check (exists (select 1 from norva_mat.solicitacao_compra s
                       where s.ano_solicitacao = solicitacao_compra_anexos.ano_solicitacao
                         and s.numero_solicitacao = solicitacao_compra_anexos.numero_solicitacao));

-- The list's two functions per process run as the owner with one company check per call,
-- written into their own statement (the policies of every table they read, or a nested
-- function, made the list several times slower); a process of another company has no orders
-- and no situation for the caller.

-- The orders of a process as "year/number", by number, joined by "; "; null without orders.
create or replace function norva_mat.pkg_cotacao_compra__concatena_ordem_compra(p_ano_processo numeric, p_numero_processo numeric)
returns text
language sql stable security definer set search_path = oracle, pg_catalog, public, pg_temp as $$
  select pg_catalog.string_agg(o.ano_ordem_compra || '/' || o.numero_ordem_compra, '; '
                               order by o.numero_ordem_compra, o.ano_ordem_compra)
    from norva_mat.ordem_compra o
   where o.ano_processo = p_ano_processo::integer and o.numero_processo = p_numero_processo::integer
     and exists (select 1 from norva_mat.processo_compra pp
                   where pp.ano_processo = p_ano_processo::integer and pp.numero_processo = p_numero_processo::integer
                     and (exists (select 1 from norva.usuario_empresa u
                                   where u.username = pg_catalog.upper(session_user) and u.codigo_empresa = pp.codigo_empresa)
                          or pg_catalog.pg_has_role(session_user, 'NORVA', 'MEMBER')))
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
language sql stable security definer set search_path = oracle, pg_catalog, public, pg_temp as $$
  with p as (
    select pr.situacao from norva_mat.processo_compra pr
     where pr.ano_processo = p_ano_processo::integer and pr.numero_processo = p_numero_processo::integer
       and exists (select 1 from norva_mat.processo_compra pp
                   where pp.ano_processo = p_ano_processo::integer and pp.numero_processo = p_numero_processo::integer
                     and (exists (select 1 from norva.usuario_empresa u
                                   where u.username = pg_catalog.upper(session_user) and u.codigo_empresa = pp.codigo_empresa)
                          or pg_catalog.pg_has_role(session_user, 'NORVA', 'MEMBER')))),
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

-- Views over those tables read them with the rights (and policies) of the user who asks.
alter view norva_mat.v_solicitacao_compra_aberto set (security_invoker = true);
alter view norva_mat.v_historico_consumo_compra set (security_invoker = true);
alter view norva_mat.participante_compra set (security_invoker = true);

reset role;
