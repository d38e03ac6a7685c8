-- What the orders of a process say about its situation, stored per process and kept by
-- triggers, so that the quotation list reads one row per process instead of walking every
-- order, item and delivery of every process of the period (with the company check of each of
-- those rows) before its situation filter keeps a few of them.
--
-- Only what does not depend on the day is stored: the flags of the ordered tests of
-- norva_mat.codigo_situacao_compra, and the earliest and latest due day of the sent orders not
-- delivered yet; the comparison with today stays in the statement. The orders' "year/number"
-- text is stored too. A change to an order, an item or a delivery recomputes the whole row of
-- each process it touches from those tables (never an increment), under a lock of the row
-- taken before the new values are read, so that two transactions changing orders of the same
-- process cannot leave the earlier one's view behind.
set local role "NORVA";

create table norva_mat.situacao_ordens_processo (
  ano_processo             integer     not null,
  numero_processo          integer     not null,
  codigo_empresa           integer     not null,
  qtde_ordens              integer     not null default 0,
  baixada_sem_recebimento  boolean     not null default false,  -- written off with an item not received
  aberta_diferente         boolean     not null default false,  -- open with an item received short or over
  recebimento_parcial      boolean     not null default false,  -- open, an item short, some delivery
  previsao_minima          timestamp,                           -- due days of the sent orders not delivered
  previsao_maxima          timestamp,
  nao_reprovada            boolean     not null default false,  -- an order not rejected
  aprovada_nao_enviada     boolean     not null default false,
  aprovacao_pendente       boolean     not null default false,
  ordem_compra             text,
  primary key (ano_processo, numero_processo),
  foreign key (ano_processo, numero_processo) references norva_mat.processo_compra on delete cascade
);
alter table norva_mat.situacao_ordens_processo enable row level security;
create policy empresa on norva_mat.situacao_ordens_processo
  using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]));
grant select on norva_mat.situacao_ordens_processo to norva_user;

-- Recomputes the rows of the given processes from their orders (owner's rights: every order,
-- item and delivery is read whatever the session may see).
create or replace function norva_mat.recalcula_situacao_ordens(p_anos integer[], p_numeros integer[])
returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  -- The rows exist and are locked, in key order, before anything is read: a transaction that
  -- waited here reads the orders as the one it waited for left them.
  insert into norva_mat.situacao_ordens_processo (ano_processo, numero_processo, codigo_empresa)
  select p.ano_processo, p.numero_processo, p.codigo_empresa
    from norva_mat.processo_compra p
   where (p.ano_processo, p.numero_processo) in (select * from unnest(p_anos, p_numeros))
   order by 1, 2
  on conflict do nothing;
  perform 1 from norva_mat.situacao_ordens_processo t
   where (t.ano_processo, t.numero_processo) in (select * from unnest(p_anos, p_numeros))
   order by t.ano_processo, t.numero_processo
     for update;

  update norva_mat.situacao_ordens_processo t
     set codigo_empresa = r.codigo_empresa,
         qtde_ordens = r.qtde_ordens,
         baixada_sem_recebimento = r.baixada_sem_recebimento,
         aberta_diferente = r.aberta_diferente,
         recebimento_parcial = r.recebimento_parcial,
         previsao_minima = r.previsao_minima,
         previsao_maxima = r.previsao_maxima,
         nao_reprovada = r.nao_reprovada,
         aprovada_nao_enviada = r.aprovada_nao_enviada,
         aprovacao_pendente = r.aprovacao_pendente,
         ordem_compra = r.ordem_compra
    from (select p.ano_processo, p.numero_processo, p.codigo_empresa, o.*
            from norva_mat.processo_compra p
           cross join lateral norva_mat.situacao_ordens_calculada(p.ano_processo, p.numero_processo) o
           where (p.ano_processo, p.numero_processo) in (select * from unnest(p_anos, p_numeros))) r
   where t.ano_processo = r.ano_processo and t.numero_processo = r.numero_processo;
end $$;

-- The stored figures of one process computed from its orders, items and deliveries.
create or replace function norva_mat.situacao_ordens_calculada(p_ano_processo integer, p_numero_processo integer)
returns table (qtde_ordens integer, baixada_sem_recebimento boolean, aberta_diferente boolean,
               recebimento_parcial boolean, previsao_minima timestamp, previsao_maxima timestamp,
               nao_reprovada boolean, aprovada_nao_enviada boolean, aprovacao_pendente boolean, ordem_compra text)
language sql stable as $$
  select pg_catalog.count(*)::integer,
         coalesce(pg_catalog.bool_or(o.data_baixa is not null and o.item_sem_recebimento), false),
         coalesce(pg_catalog.bool_or(o.data_baixa is null and o.item_diferente), false),
         coalesce(pg_catalog.bool_or(o.data_baixa is null and o.item_a_receber and o.entregue), false),
         pg_catalog.min(o.previsao) filter (where o.enviada = 1 and not o.entregue),
         pg_catalog.max(o.previsao) filter (where o.enviada = 1 and not o.entregue),
         coalesce(pg_catalog.bool_or(o.aprovado is distinct from 'N'), false),
         coalesce(pg_catalog.bool_or(o.aprovado = 'S' and o.enviada = 0), false),
         coalesce(pg_catalog.bool_or(o.aprovado is null), false),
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

-- Every process at once: after a bulk load that ran without triggers, and for the rows that
-- exist when this script runs.
create or replace function norva_mat.recalcula_situacao_ordens_todas()
returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  delete from norva_mat.situacao_ordens_processo;
  insert into norva_mat.situacao_ordens_processo
  select p.ano_processo, p.numero_processo, p.codigo_empresa, o.*
    from norva_mat.processo_compra p
   cross join lateral norva_mat.situacao_ordens_calculada(p.ano_processo, p.numero_processo) o
   where exists (select 1 from norva_mat.ordem_compra oc
                  where oc.ano_processo = p.ano_processo and oc.numero_processo = p.numero_processo);
end $$;

-- The triggers: once per statement, with the processes its rows touched (before and after).
create or replace function norva_mat.situacao_ordens_ordem_compra() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_anos integer[];
  v_numeros integer[];
begin
  if tg_op = 'INSERT' then
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select distinct ano_processo, numero_processo from novas where ano_processo is not null) k;
  elsif tg_op = 'UPDATE' then
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select ano_processo, numero_processo from novas where ano_processo is not null
            union select ano_processo, numero_processo from antigas where ano_processo is not null) k;
  else
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select distinct ano_processo, numero_processo from antigas where ano_processo is not null) k;
  end if;
  if v_anos is not null then
    perform norva_mat.recalcula_situacao_ordens(v_anos, v_numeros);
  end if;
  return null;
end $$;

-- Items and deliveries: the processes of their orders.
create or replace function norva_mat.situacao_ordens_da_ordem() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_anos integer[];
  v_numeros integer[];
begin
  if tg_op = 'INSERT' then
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select distinct oc.ano_processo, oc.numero_processo
              from (select distinct ano_ordem_compra, numero_ordem_compra from novas) r
              join norva_mat.ordem_compra oc using (ano_ordem_compra, numero_ordem_compra)
             where oc.ano_processo is not null) k;
  elsif tg_op = 'UPDATE' then
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select distinct oc.ano_processo, oc.numero_processo
              from (select ano_ordem_compra, numero_ordem_compra from novas
                    union select ano_ordem_compra, numero_ordem_compra from antigas) r
              join norva_mat.ordem_compra oc using (ano_ordem_compra, numero_ordem_compra)
             where oc.ano_processo is not null) k;
  else
    select array_agg(k.ano_processo), array_agg(k.numero_processo) into v_anos, v_numeros
      from (select distinct oc.ano_processo, oc.numero_processo
              from (select distinct ano_ordem_compra, numero_ordem_compra from antigas) r
              join norva_mat.ordem_compra oc using (ano_ordem_compra, numero_ordem_compra)
             where oc.ano_processo is not null) k;
  end if;
  if v_anos is not null then
    perform norva_mat.recalcula_situacao_ordens(v_anos, v_numeros);
  end if;
  return null;
end $$;

-- A process that changes company takes its row along.
create or replace function norva_mat.situacao_ordens_empresa() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  update norva_mat.situacao_ordens_processo t set codigo_empresa = new.codigo_empresa
   where t.ano_processo = new.ano_processo and t.numero_processo = new.numero_processo
     and t.codigo_empresa is distinct from new.codigo_empresa;
  return null;
end $$;

do $$
declare
  r record;
begin
  for r in select * from (values ('ordem_compra', 'situacao_ordens_ordem_compra'),
                                 ('item_compra', 'situacao_ordens_da_ordem'),
                                 ('ordem_compra_entregue', 'situacao_ordens_da_ordem')) v(tabela, funcao) loop
    execute format('create trigger situacao_ordens_inclui after insert on norva_mat.%I'
                   ' referencing new table as novas for each statement execute function norva_mat.%I()', r.tabela, r.funcao);
    execute format('create trigger situacao_ordens_altera after update on norva_mat.%I'
                   ' referencing old table as antigas new table as novas for each statement'
                   ' execute function norva_mat.%I()', r.tabela, r.funcao);
    execute format('create trigger situacao_ordens_exclui after delete on norva_mat.%I'
                   ' referencing old table as antigas for each statement execute function norva_mat.%I()',
                   r.tabela, r.funcao);
  end loop;
end $$;

create trigger situacao_ordens_empresa after update of codigo_empresa on norva_mat.processo_compra
  for each row execute function norva_mat.situacao_ordens_empresa();

revoke execute on function norva_mat.recalcula_situacao_ordens(integer[], integer[]),
  norva_mat.recalcula_situacao_ordens_todas(), norva_mat.situacao_ordens_ordem_compra(),
  norva_mat.situacao_ordens_da_ordem(), norva_mat.situacao_ordens_empresa() from public;

select norva_mat.recalcula_situacao_ordens_todas();

-- The list's situation code and orders of a process, from its stored row (none: no order) and
-- the day p_hoje; inlined into the list's statement like the function it replaces.
create or replace function norva_mat.situacao_processo_compra(
  p_ano_processo integer, p_numero_processo integer, p_situacao text, p_hoje oracle.date)
returns table (codigo_situacao_compra integer, ordem_compra text)
language sql stable parallel safe as $$
  select case
           when t.baixada_sem_recebimento then 9
           when t.qtde_ordens > 0 and not t.aberta_diferente then 8
           when t.recebimento_parcial then 7
           when t.previsao_minima < p_hoje::timestamp then 6
           when t.previsao_maxima >= p_hoje::timestamp then 5
           when t.qtde_ordens > 0 and not t.nao_reprovada then 4
           when t.aprovada_nao_enviada then 3
           when p_situacao = 'E' and t.aprovacao_pendente then 2
           when coalesce(t.qtde_ordens, 0) = 0 or p_situacao is distinct from 'E' then 1
         end,
         t.ordem_compra
    from (select 1) um
    left join norva_mat.situacao_ordens_processo t
      on t.ano_processo = p_ano_processo and t.numero_processo = p_numero_processo
$$;

reset role;
