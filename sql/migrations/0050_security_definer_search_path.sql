-- Routines that run with the owner's rights search pg_temp last, so no session can slip a
-- temporary table of its own under a name they use; and the accounting pipe of a session is
-- named after the session's random key, which no other session can learn.

set local role "NORVA";

-- Rows of ended sessions: pg_stat_activity named with its schema, pg_temp searched last.
create or replace function norva.limpa_sessoes_encerradas() returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  delete from norva_sessao.clausula_in t
   where not exists (select 1 from pg_catalog.pg_stat_activity a where a.pid = t.pid);
  delete from norva_sessao.norva_session t
   where not exists (select 1 from pg_catalog.pg_stat_activity a where a.pid = t.pid);
  delete from norva_sessao.inconsistencia_contabilizacao t
   where not exists (select 1 from pg_catalog.pg_stat_activity a where a.pid = t.pid);
end $$;

-- The pipe that keeps a failed accounting run's inconsistencies. The backend's process id and
-- start time are public (pg_stat_activity); the name is their digest with a secret of the
-- database that only the owner reads, so it stays the same for the whole session (also across
-- the rolled-back run, unlike a setting drawn inside it) and no other session can compute it.
create table norva.segredo_sessao (valor text not null);
insert into norva.segredo_sessao values (pg_catalog.gen_random_uuid()::text || pg_catalog.gen_random_uuid()::text);

create or replace function norva_fis.inconsistencia_contabil_pipe()
returns text
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select 'norva_ctb_' || pg_catalog.current_database() || '_'
         || pg_catalog.md5(s.valor || ':' || a.pid || ':' || a.backend_start::text)
    from norva.segredo_sessao s, pg_catalog.pg_stat_activity a
   where a.pid = pg_catalog.pg_backend_pid()
$$;

reset role;

-- Every other routine of the suite schemas that runs with its owner's rights: pg_temp goes
-- last on its fixed search path (a search path without pg_temp searches it first).
do $$
declare
  f record;
  caminho text;
begin
  for f in
    select p.oid::regprocedure as assinatura,
           (select substr(c, length('search_path=') + 1) from unnest(p.proconfig) c
             where c like 'search_path=%') as atual
      from pg_proc p
      join pg_namespace n on n.oid = p.pronamespace
     where p.prosecdef and (n.nspname = 'norva' or n.nspname like 'norva\_%')
  loop
    caminho := coalesce(f.atual, 'pg_catalog');
    caminho := regexp_replace(caminho, '(^|,\s*)pg_temp(\s*,|$)', '\1', 'g');
    caminho := regexp_replace(caminho, ',\s*$', '');
    execute format('alter function %s set search_path = %s, pg_temp', f.assinatura, caminho);
  end loop;
end $$;

-- Pipe names are not listed to other sessions; the owner reads the start time of every
-- session (for the pipe's name), which PostgreSQL shows only to statistics readers.
revoke all on dbms_pipe.db_pipes from public;
grant pg_read_all_stats to "NORVA";
