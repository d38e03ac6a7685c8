-- Roles and schemas of the suite database.
--
-- Roles are cluster-wide and every database of the cluster runs this script, so each role is
-- created only when missing. No role has a password: suite users log in through the cluster's
-- own authentication, and the application role is enabled by membership.

do $$
declare
  u text;
begin
  -- The application role: holds the grants of the purchasing module. Lower case, because the
  -- module enables it with the unquoted statement SET ROLE NORVA_USER.
  if not exists (select 1 from pg_roles where rolname = 'norva_user') then
    create role norva_user nologin;
  end if;

  -- Suite users of the demo company group: login roles with upper-case names, so that USER
  -- (the session user) reads as the suite shows it.
  foreach u in array array['COMPRADOR', 'COMPRADOR2', 'GERENTE', 'CONSULTA'] loop
    if not exists (select 1 from pg_roles where rolname = u) then
      execute format('create role %I login', u);
    end if;
    if not pg_has_role(u, 'norva_user', 'member') then
      execute format('grant norva_user to %I', u);
    end if;
  end loop;
end $$;

create schema if not exists norva_fis authorization "NORVA";
create schema if not exists norva_mat authorization "NORVA";
create schema if not exists norva_fin authorization "NORVA";
create schema if not exists norva_rh  authorization "NORVA";
create schema if not exists norva_ger authorization "NORVA";
create schema if not exists norva_ven authorization "NORVA";
create schema if not exists norva_pcp authorization "NORVA";
create schema if not exists norva_pec authorization "NORVA";
create schema if not exists norva_man authorization "NORVA";

set local role "NORVA";

-- Trigger helper: turns the columns named in the trigger arguments from 0 into null. Several
-- suite columns use 0 and null alike for "none" (no process, no supplier); storing null lets
-- foreign keys guard the real values.
create or replace function norva.zero_para_nulo() returns trigger
language plpgsql as $$
declare
  col text;
  patch jsonb := '{}';
  row_json jsonb := to_jsonb(new);
begin
  foreach col in array tg_argv loop
    if (row_json ->> col) is not null and (row_json ->> col)::numeric = 0 then
      patch := patch || jsonb_build_object(col, null);
    end if;
  end loop;
  if patch <> '{}' then
    new := jsonb_populate_record(new, patch);
  end if;
  return new;
end $$;

reset role;
