-- Session context of the suite: the scratch rows each database session keeps for itself, the
-- current company and screen of a session, the companies and rights of each suite user, and
-- the routines of NORVA.PKG_NORVA that read them.
--
-- Package routines are named schema.pkg_<package>__<routine>: NORVA.PKG_NORVA.GET_EMPRESA is
-- norva.pkg_norva__get_empresa(). What a session sets lives in session-local settings
-- (set_config(..., false)); like any setting changed inside a transaction it is undone when
-- that transaction rolls back.

create schema if not exists norva_sessao authorization "NORVA";
comment on schema norva_sessao is
  'Rows of the session-private scratch tables; read and written only through their views.';

set local role "NORVA";

-- The key of the current database session: a random identifier drawn on first use and kept in
-- the session's settings. Unlike the backend's process id it is never reused by a later
-- session, and no session can learn another's key.
create or replace function norva.sessao_atual() returns uuid
language plpgsql stable parallel unsafe as $$
declare
  chave text := current_setting('norva.sessao', true);
begin
  if chave is null or chave = '' then
    chave := gen_random_uuid()::text;
    perform set_config('norva.sessao', chave, false);
  end if;
  return chave::uuid;
end $$;

-- Scratch tables. Each row carries the session that wrote it (and that session's process id,
-- so rows of ended sessions can be found and removed); the suite names are views that show
-- and touch only the current session's rows, so the statements of the screens read and write
-- them unchanged.
create table norva_sessao.clausula_in (
  sessao   uuid          not null default norva.sessao_atual(),
  pid      integer       not null default pg_backend_pid(),
  chave    integer       not null,
  numero   numeric,
  data     oracle.date,
  caracter varchar(4000),
  check (num_nonnulls(numero, data, caracter) <= 1)
);
create index on norva_sessao.clausula_in (sessao, chave);

create table norva_sessao.norva_session (
  sessao  uuid          not null default norva.sessao_atual(),
  pid     integer       not null default pg_backend_pid(),
  name    varchar(100)  not null,
  c_value varchar(4000),
  n_value numeric
);
create index on norva_sessao.norva_session (sessao, name);

create table norva_sessao.inconsistencia_contabilizacao (
  sessao         uuid          not null default norva.sessao_atual(),
  pid            integer       not null default pg_backend_pid(),
  codigo_empresa integer,
  data           oracle.date,
  chave          varchar(100),
  especie        varchar(20),
  documento      varchar(60),
  descricao_erro text
);
create index on norva_sessao.inconsistencia_contabilizacao (sessao);

create view norva.clausula_in with (security_barrier) as
  select chave, numero, data, caracter
    from norva_sessao.clausula_in
   where sessao = norva.sessao_atual();

create view norva.norva_session with (security_barrier) as
  select name, c_value, n_value
    from norva_sessao.norva_session
   where sessao = norva.sessao_atual();

create view norva_fis.inconsistencia_contabilizacao with (security_barrier) as
  select codigo_empresa, data, chave, especie, documento, descricao_erro
    from norva_sessao.inconsistencia_contabilizacao
   where sessao = norva.sessao_atual();

-- Removes the scratch rows of sessions that have ended (their process id is no longer a live
-- backend). Their rows were invisible to every other session already; this only frees space.
-- It runs whenever a host writes its session rows, that is when a session starts.
create or replace function norva.limpa_sessoes_encerradas() returns void
language plpgsql security definer set search_path = pg_catalog, public as $$
begin
  delete from norva_sessao.clausula_in t
   where not exists (select 1 from pg_stat_activity a where a.pid = t.pid);
  delete from norva_sessao.norva_session t
   where not exists (select 1 from pg_stat_activity a where a.pid = t.pid);
  delete from norva_sessao.inconsistencia_contabilizacao t
   where not exists (select 1 from pg_stat_activity a where a.pid = t.pid);
end $$;

create or replace function norva.limpa_sessoes_encerradas_trigger() returns trigger
language plpgsql as $$
begin
  perform norva.limpa_sessoes_encerradas();
  return null;
end $$;
create trigger limpa_sessoes_encerradas after insert on norva_sessao.norva_session
  for each statement execute function norva.limpa_sessoes_encerradas_trigger();

-- Companies each suite user may work with. Administrators (superusers and members of the
-- owner role NORVA) may work with every company.
create table norva.usuario_empresa (
  username       varchar(30) not null check (username = upper(username)),
  codigo_empresa integer     not null references norva_fis.empresa on delete cascade,
  primary key (username, codigo_empresa)
);

create view norva.empresas_permitidas with (security_barrier) as
  select e.codigo_empresa, e.razao_social
    from norva_fis.empresa e
   where pg_has_role(session_user, 'NORVA', 'MEMBER')
      or exists (select 1 from norva.usuario_empresa u
                  where u.username = upper(session_user) and u.codigo_empresa = e.codigo_empresa);

-- 1 when the session's user may work with the company, else 0.
create or replace function norva.permissao_empresa(p_codigo_empresa numeric) returns integer
language sql stable as $$
  select case when exists (select 1 from norva.empresas_permitidas where codigo_empresa = p_codigo_empresa)
              then 1 else 0 end
$$;

-- Rights of a suite user: a row with tela '*' holds the user's rights on every screen, a row
-- naming a screen (form name, compared without regard to case) overrides it on that screen.
-- 1 withholds the action. A user without a row may do everything.
create table norva.permissao_usuario (
  username  varchar(30)  not null check (username = upper(username)),
  tela      varchar(100) not null default '*',
  no_insert integer      not null default 0 check (no_insert in (0, 1)),
  no_update integer      not null default 0 check (no_update in (0, 1)),
  no_delete integer      not null default 0 check (no_delete in (0, 1)),
  no_print  integer      not null default 0 check (no_print in (0, 1)),
  primary key (username, tela)
);
create unique index permissao_usuario_tela on norva.permissao_usuario (username, upper(tela));

-- NORVA.PKG_NORVA ------------------------------------------------------------------------

-- Makes the company current for the session. 0 stands for every company the user may use;
-- any other code must be a company the user may work with.
create or replace function norva.pkg_norva__set_empresa(p_empresa numeric) returns void
language plpgsql as $$
begin
  if p_empresa is null or p_empresa <> trunc(p_empresa) or p_empresa < 0 then
    raise exception 'Código de empresa inválido: %.', coalesce(p_empresa::text, 'nulo')
      using errcode = 'invalid_parameter_value';
  end if;
  if p_empresa <> 0 then
    if not exists (select 1 from norva_fis.empresa where codigo_empresa = p_empresa) then
      raise exception 'Empresa % não cadastrada.', p_empresa using errcode = 'no_data_found';
    end if;
    if norva.permissao_empresa(p_empresa) = 0 then
      raise exception 'O usuário % não tem permissão para a empresa %.', upper(session_user), p_empresa
        using errcode = 'insufficient_privilege';
    end if;
  end if;
  perform set_config('norva.empresa', p_empresa::integer::text, false);
end $$;

-- The session's current company; null until one was set.
create or replace function norva.pkg_norva__get_empresa() returns integer
language sql stable as $$
  select nullif(current_setting('norva.empresa', true), '')::integer
$$;

-- Names the screen the session is working on (its form name), for the rights per screen;
-- null or empty clears it.
create or replace function norva.pkg_norva__set_tela(p_tela text) returns void
language plpgsql as $$
begin
  perform set_config('norva.tela', coalesce(btrim(p_tela), ''), false);
end $$;

create or replace function norva.pkg_norva__get_tela() returns varchar
language sql stable as $$
  select nullif(current_setting('norva.tela', true), '')::varchar
$$;

-- The rights row that applies to the session's user on a screen: the screen's own row, else
-- the user's row for every screen; no row when the user has neither.
create or replace function norva.pkg_norva__direitos(p_tela text) returns setof norva.permissao_usuario
language sql stable security definer set search_path = pg_catalog, public as $$
  select p.*
    from norva.permissao_usuario p
   where p.username = upper(session_user)
     and (p.tela = '*' or upper(p.tela) = upper(btrim(p_tela)))
   order by (p.tela = '*')
   limit 1
$$;

-- 1 when the action is withheld from the session's user on the current screen, 0 when it is
-- allowed, null when no rights are recorded for the user (callers read null as allowed).
create or replace function norva.pkg_norva__get_no_insert() returns integer
language sql stable as $$ select no_insert from norva.pkg_norva__direitos(norva.pkg_norva__get_tela()) $$;

create or replace function norva.pkg_norva__get_no_update() returns integer
language sql stable as $$ select no_update from norva.pkg_norva__direitos(norva.pkg_norva__get_tela()) $$;

create or replace function norva.pkg_norva__get_no_delete() returns integer
language sql stable as $$ select no_delete from norva.pkg_norva__direitos(norva.pkg_norva__get_tela()) $$;

create or replace function norva.pkg_norva__get_no_print() returns integer
language sql stable as $$ select no_print from norva.pkg_norva__direitos(norva.pkg_norva__get_tela()) $$;

-- Whether the session's user may perform an action on a screen (the screen named, else the
-- session's current one): 1 allowed, 0 withheld. Actions: insert, update, delete, print (also
-- in Portuguese: incluir, alterar, excluir, imprimir).
create or replace function norva.pkg_norva__permissao(p_acao text, p_tela text default null) returns integer
language plpgsql stable as $$
declare
  d norva.permissao_usuario;
  negado integer;
begin
  select * into d from norva.pkg_norva__direitos(coalesce(nullif(btrim(p_tela), ''), norva.pkg_norva__get_tela()));
  case upper(btrim(coalesce(p_acao, '')))
    when 'INSERT', 'INCLUIR' then negado := d.no_insert;
    when 'UPDATE', 'ALTERAR' then negado := d.no_update;
    when 'DELETE', 'EXCLUIR' then negado := d.no_delete;
    when 'PRINT', 'IMPRIMIR' then negado := d.no_print;
    else
      raise exception 'Ação desconhecida para permissão: %.', coalesce(p_acao, 'nula')
        using errcode = 'invalid_parameter_value';
  end case;
  return case when coalesce(negado, 0) = 1 then 0 else 1 end;
end $$;

-- Session language settings of the suite: dates read and shown day first.
create or replace function norva.set_nls_parameters() returns void
language plpgsql as $$
begin
  perform set_config('datestyle', 'ISO, DMY', false);
end $$;

reset role;
