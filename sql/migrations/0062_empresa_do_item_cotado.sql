-- Offered items carry their participant's company as well, kept like the participant's (0060):
-- the offered-item policy tests the row's own column instead of looking its participant up
-- for every item read (the quotation list counts every item of every process of the period,
-- the comparison map reads every item of the process).
set local role "NORVA";

alter table norva_mat.cotacao_compra_material add column codigo_empresa integer;
update norva_mat.cotacao_compra_material cm set codigo_empresa = cf.codigo_empresa
  from norva_mat.cotacao_compra_fornecedor cf
 where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor;
alter table norva_mat.cotacao_compra_material alter column codigo_empresa set not null;

create or replace function norva_mat.cotacao_compra_material_empresa() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  select cf.codigo_empresa into new.codigo_empresa
    from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra_fornecedor = new.id_cotacao_compra_fornecedor;
  return new;
end $$;
create trigger cotacao_compra_material_empresa before insert or update of id_cotacao_compra_fornecedor, codigo_empresa
  on norva_mat.cotacao_compra_material for each row execute function norva_mat.cotacao_compra_material_empresa();
revoke execute on function norva_mat.cotacao_compra_material_empresa() from public;

-- A participant that changes company (its quotation moved) takes its items along.
create or replace function norva_mat.empresa_propaga() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if new.codigo_empresa is distinct from old.codigo_empresa then
    if tg_table_name = 'processo_compra' then
      update norva_mat.cotacao_compra c set codigo_empresa = new.codigo_empresa
       where c.ano_processo = new.ano_processo and c.numero_processo = new.numero_processo;
    elsif tg_table_name = 'cotacao_compra' then
      update norva_mat.cotacao_compra_fornecedor cf set codigo_empresa = new.codigo_empresa
       where cf.id_cotacao_compra = new.id_cotacao_compra;
    else
      update norva_mat.cotacao_compra_material cm set codigo_empresa = new.codigo_empresa
       where cm.id_cotacao_compra_fornecedor = new.id_cotacao_compra_fornecedor;
    end if;
  end if;
  return null;
end $$;
create trigger empresa_propaga after update of codigo_empresa on norva_mat.cotacao_compra_fornecedor
  for each row execute function norva_mat.empresa_propaga();

drop policy empresa on norva_mat.cotacao_compra_material;
create policy empresa on norva_mat.cotacao_compra_material
  using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]))
  with check (codigo_empresa = any ((select norva.empresas_acesso())::integer[]));
-- The item change log: its item's column.
drop policy empresa on norva_mat.cotacao_compra_material_log;
create policy empresa on norva_mat.cotacao_compra_material_log
  using (exists (select 1 from norva_mat.cotacao_compra_material m
                  where m.id_cotacao_compra_material = cotacao_compra_material_log.id_cotacao_compra_material
                    and m.codigo_empresa = any ((select norva.empresas_acesso())::integer[])));

reset role;
