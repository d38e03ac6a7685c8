-- Quotations and their participants carry the company of their process, kept by triggers, so
-- that the company check of a quotation, a participant and each offered item is one row's
-- column instead of a join up to the process for every row read (the offered-item policy
-- joined participant, quotation and process). The stored value is never the client's: the
-- triggers take it from the parent whatever an INSERT or UPDATE sets, and follow a process or a
-- quotation that moves to another company.
set local role "NORVA";

alter table norva_mat.cotacao_compra add column codigo_empresa integer;
alter table norva_mat.cotacao_compra_fornecedor add column codigo_empresa integer;
update norva_mat.cotacao_compra c set codigo_empresa = p.codigo_empresa
  from norva_mat.processo_compra p
 where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo;
update norva_mat.cotacao_compra_fornecedor cf set codigo_empresa = c.codigo_empresa
  from norva_mat.cotacao_compra c
 where c.id_cotacao_compra = cf.id_cotacao_compra;
alter table norva_mat.cotacao_compra alter column codigo_empresa set not null;
alter table norva_mat.cotacao_compra_fornecedor alter column codigo_empresa set not null;
-- The policies' look-ups by key read the company from the index alone.
create unique index cotacao_compra_empresa on norva_mat.cotacao_compra (id_cotacao_compra) include (codigo_empresa);
create unique index cotacao_compra_fornecedor_empresa on norva_mat.cotacao_compra_fornecedor (id_cotacao_compra_fornecedor)
  include (codigo_empresa);

-- Owner's rights: the parent row is read whatever the session may see, so the copy is exact.
create or replace function norva_mat.cotacao_compra_empresa() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  select p.codigo_empresa into new.codigo_empresa
    from norva_mat.processo_compra p
   where p.ano_processo = new.ano_processo and p.numero_processo = new.numero_processo;
  return new;
end $$;
create trigger cotacao_compra_empresa before insert or update of ano_processo, numero_processo, codigo_empresa
  on norva_mat.cotacao_compra for each row execute function norva_mat.cotacao_compra_empresa();

create or replace function norva_mat.cotacao_compra_fornecedor_empresa() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  select c.codigo_empresa into new.codigo_empresa
    from norva_mat.cotacao_compra c where c.id_cotacao_compra = new.id_cotacao_compra;
  return new;
end $$;
create trigger cotacao_compra_fornecedor_empresa before insert or update of id_cotacao_compra, codigo_empresa
  on norva_mat.cotacao_compra_fornecedor for each row execute function norva_mat.cotacao_compra_fornecedor_empresa();

-- A process or a quotation that changes company takes its rows below along (their triggers
-- read the new value).
create or replace function norva_mat.empresa_propaga() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if new.codigo_empresa is distinct from old.codigo_empresa then
    if tg_table_name = 'processo_compra' then
      update norva_mat.cotacao_compra c set codigo_empresa = new.codigo_empresa
       where c.ano_processo = new.ano_processo and c.numero_processo = new.numero_processo;
    else
      update norva_mat.cotacao_compra_fornecedor cf set codigo_empresa = new.codigo_empresa
       where cf.id_cotacao_compra = new.id_cotacao_compra;
    end if;
  end if;
  return null;
end $$;
create trigger empresa_propaga after update of codigo_empresa on norva_mat.processo_compra
  for each row execute function norva_mat.empresa_propaga();
create trigger empresa_propaga after update of codigo_empresa on norva_mat.cotacao_compra
  for each row execute function norva_mat.empresa_propaga();
revoke execute on function norva_mat.cotacao_compra_empresa(), norva_mat.cotacao_compra_fornecedor_empresa(),
  norva_mat.empresa_propaga() from public;

-- The access views the policies read: one row, its own column.
create or replace view norva_mat.acesso_cotacao as
  select c.id_cotacao_compra
    from norva_mat.cotacao_compra c
   where c.codigo_empresa = any ((select norva.empresas_acesso())::integer[]);
create or replace view norva_mat.acesso_cotacao_fornecedor as
  select cf.id_cotacao_compra_fornecedor
    from norva_mat.cotacao_compra_fornecedor cf
   where cf.codigo_empresa = any ((select norva.empresas_acesso())::integer[]);

-- The quotation's own policy: its column, no longer a look-up of its process (whose policy
-- stacked on it).
drop policy empresa on norva_mat.cotacao_compra;
create policy empresa on norva_mat.cotacao_compra
  using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]))
  with check (codigo_empresa = any ((select norva.empresas_acesso())::integer[]));
drop policy empresa on norva_mat.cotacao_compra_fornecedor;
create policy empresa on norva_mat.cotacao_compra_fornecedor
  using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]))
  with check (codigo_empresa = any ((select norva.empresas_acesso())::integer[]));
reset role;
