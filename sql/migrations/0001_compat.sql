-- Compatibility layer: what lets the suite's Oracle-dialect statements run on PostgreSQL.

create extension if not exists orafce;

-- Suite users are roles with upper-case names; the owner of the suite's objects is NORVA.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'NORVA') then
    create role "NORVA" nologin;
  end if;
end $$;

create schema if not exists norva authorization "NORVA";
grant usage on schema oracle to public;

-- The server clock every statement reads for SYSDATE. A session may shift it by the setting
-- norva.clock_offset (an interval such as '4 hours' or '-30 days'), which is how tests reach
-- other dates; nobody else's session sees the shift. Seconds are truncated, as Oracle does.
create or replace function norva.sysdate() returns oracle.date
language sql volatile as $$
  select date_trunc('second', clock_timestamp()::timestamp
         + coalesce(nullif(current_setting('norva.clock_offset', true), ''), '0 seconds')::interval)::oracle.date
$$;
grant usage on schema norva to public;
grant execute on function norva.sysdate() to public;

-- Oracle's dictionary view of database accounts: the login roles, upper case.
create or replace view public.all_users as
  select upper(rolname)::varchar(128) as username, oid::integer as user_id, null::oracle.date as created
    from pg_roles
   where rolcanlogin;
grant select on public.all_users to public;

-- Settings that belong to each database (CREATE DATABASE does not copy them, so clones run
-- this too): orafce's schema ahead of pg_catalog, so that date, dual, nvl, to_date, trunc and
-- the date arithmetic behave as in the suite's Oracle dialect.
create or replace function public.norva_apply_database_settings() returns void
language plpgsql as $$
begin
  execute format('alter database %I set search_path = oracle, pg_catalog, public', current_database());
  execute format('alter database %I set datestyle = %L', current_database(), 'ISO, DMY');
end $$;
