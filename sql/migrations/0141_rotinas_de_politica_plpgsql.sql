-- The routines every policy and guard trigger calls, in PL/pgSQL. As SQL functions that cannot
-- be inlined (owner's rights, fixed search_path) their bodies were parsed and planned again at
-- every call: once per table with a policy in every statement a buyer runs, and once per row
-- in the guard triggers of a map row's save. PL/pgSQL keeps their plans for the session. Same
-- results, same rights.

set local role "NORVA";

-- Companies the session's user may work with (administrators: every company).
create or replace function norva.empresas_acesso() returns integer[]
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
begin
  if pg_catalog.pg_has_role(session_user, 'NORVA', 'MEMBER') then
    return (select coalesce(pg_catalog.array_agg(e.codigo_empresa), '{}') from norva_fis.empresa e);
  end if;
  return (select coalesce(pg_catalog.array_agg(u.codigo_empresa), '{}') from norva.usuario_empresa u
           where u.username = pg_catalog.upper(session_user));
end $$;

-- True inside the suite's own routines and the database's cascades, and for administrators.
create or replace function norva.em_rotina_suite() returns boolean
language plpgsql stable set search_path = pg_catalog, pg_temp as $$
begin
  return pg_catalog.pg_has_role(current_user, 'NORVA', 'MEMBER');
end $$;

-- Stage of a quotation as stored: "O" orders exist, "V" winners exist, "C" collecting offers.
create or replace function norva_mat.cotacao_compra_estagio(p_id_cotacao_compra integer)
returns text
language plpgsql stable security definer
set search_path = pg_catalog, pg_temp as $$
begin
  if exists (select 1 from norva_mat.ordem_compra o
               join norva_mat.cotacao_compra c on c.ano_processo = o.ano_processo and c.numero_processo = o.numero_processo
              where c.id_cotacao_compra = p_id_cotacao_compra) then
    return 'O';
  end if;
  if exists (select 1 from norva_mat.cotacao_compra_material cm
               join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
              where cf.id_cotacao_compra = p_id_cotacao_compra and cm.vencedor = 1) then
    return 'V';
  end if;
  return 'C';
end $$;

reset role;
