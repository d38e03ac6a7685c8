-- Offered items: the buyer's guard and the change log run once per statement instead of once
-- per row. Saving a map row updates the item of every participant in one statement; the guard
-- looked up the quotation's stage and the log compared the twelve quoted values in a PL/pgSQL
-- call for each of those rows. They now read the statement's old and new rows (transition
-- tables): the stage is looked up once per quotation touched, and the log rows of the whole
-- statement are written by one insert. Same rules, same log rows, same messages. The check of
-- the winner flag and the justification stamp stays per row (it changes the row), but runs only
-- when one of those columns changes.

set local role "NORVA";

-- Refuses a suite user's change of quoted values once the quotation has winners or orders
-- (while winners exist the quantity alone may change), and of a closed offer's prices. The
-- justification columns stay writable. The suite's routines (run as the owner) and
-- administrators are not concerned. Any other user is checked, whether the statement comes
-- through the application role (SET ROLE norva_user) or from the user's own login directly:
-- the former check looked only at norva_user, so a buyer connected directly without SET ROLE
-- was never refused.
create or replace function norva_mat.cotacao_compra_material_guarda_comando()
returns trigger
language plpgsql
set search_path = pg_catalog, pg_temp as $$
declare
  v_justificativa constant text[] := array['justificativa_quantidade', 'data_justificativa_qtd',
                                            'usuario_justificativa_qtd'];
  v_precos constant text[] := array['valor_unitario', 'codigo_unidade_medida', 'tipo_imposto', 'valor_imposto',
                                     'percentual_icms', 'valor_icms_st', 'valor_acrescimo', 'valor_desconto',
                                     'prazo_entrega', 'marca'];
  v_estagio text;
  r record;
begin
  if norva.em_rotina_suite() then
    return null;
  end if;
  for r in
    -- Each row turned into JSON once (materialized), not once per value compared.
    with a as materialized (
      select o.id_cotacao_compra_fornecedor,
             pg_catalog.to_jsonb(o) - v_justificativa as antes,
             pg_catalog.to_jsonb(n) - v_justificativa as depois
        from antigas o
        join novas n on n.id_cotacao_compra_material = o.id_cotacao_compra_material)
    select cf.id_cotacao_compra,
           pg_catalog.bool_or(a.antes - 'quantidade' <> a.depois - 'quantidade') as alem_da_quantidade,
           pg_catalog.bool_or(cf.encerrada = 1
                              and exists (select 1 from pg_catalog.unnest(v_precos) c(campo)
                                           where (a.antes -> c.campo) is distinct from (a.depois -> c.campo)))
             as preco_de_encerrada
      from a
      join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = a.id_cotacao_compra_fornecedor
     where a.antes <> a.depois
     group by cf.id_cotacao_compra
  loop
    v_estagio := norva_mat.cotacao_compra_estagio(r.id_cotacao_compra);
    if v_estagio = 'V' and not r.alem_da_quantidade then
      continue;
    end if;
    if v_estagio <> 'C' then
      perform norva.pkg_erro__levantar(20011, 'Não é possível alterar os dados, a cotação está encerrada!');
    end if;
    if r.preco_de_encerrada then
      perform norva.pkg_erro__levantar(20011,
        'A cotação deste fornecedor está encerrada: seus preços não podem ser alterados.');
    end if;
  end loop;
  return null;
end $$;

-- Logs every change of a quoted value of an offered item (not the derived total, the winner
-- flag or the quantity justification), one log row per value changed, with the owner's rights:
-- the log is the database's record, which buyers read but never write.
create or replace function norva_mat.cotacao_compra_material_registra_log_comando()
returns trigger
language plpgsql security definer
set search_path = pg_catalog, pg_temp as $$
begin
  -- Each row turned into JSON once (materialized), not once per value compared.
  with a as materialized (
    select n.id_cotacao_compra_material, pg_catalog.to_jsonb(o) as antes, pg_catalog.to_jsonb(n) as depois
      from antigas o
      join novas n on n.id_cotacao_compra_material = o.id_cotacao_compra_material)
  insert into norva_mat.cotacao_compra_material_log
         (id_cotacao_compra_material, nome_campo, valor_anterior, valor_atual)
  select a.id_cotacao_compra_material, pg_catalog.upper(c.campo), a.antes ->> c.campo, a.depois ->> c.campo
    from a
   cross join pg_catalog.unnest(array['quantidade', 'quantidade_compra', 'valor_unitario', 'codigo_unidade_medida',
                                      'tipo_imposto', 'valor_imposto', 'percentual_icms', 'valor_icms_st',
                                      'valor_acrescimo', 'valor_desconto', 'prazo_entrega', 'marca'])
                 with ordinality c(campo, ordem)
   where (a.antes -> c.campo) is distinct from (a.depois -> c.campo)
   order by a.id_cotacao_compra_material, c.ordem;
  return null;
end $$;

drop trigger cotacao_compra_material_guarda on norva_mat.cotacao_compra_material;
drop trigger cotacao_compra_material_registra_log on norva_mat.cotacao_compra_material;
drop function norva_mat.cotacao_compra_material_guarda();
drop function norva_mat.cotacao_compra_material_registra_log();

create trigger cotacao_compra_material_guarda after update on norva_mat.cotacao_compra_material
  referencing old table as antigas new table as novas
  for each statement execute function norva_mat.cotacao_compra_material_guarda_comando();
create trigger cotacao_compra_material_registra_log after update on norva_mat.cotacao_compra_material
  referencing old table as antigas new table as novas
  for each statement execute function norva_mat.cotacao_compra_material_registra_log_comando();

-- The winner flag and the justification stamp: on insert always; on update only when one of
-- their columns changes (otherwise the check has nothing to refuse and nothing to stamp).
drop trigger cotacao_compra_material_confere on norva_mat.cotacao_compra_material;
create trigger cotacao_compra_material_confere before insert on norva_mat.cotacao_compra_material
  for each row execute function norva_mat.cotacao_compra_material_confere();
create trigger cotacao_compra_material_confere_alteracao before update on norva_mat.cotacao_compra_material
  for each row
  when (new.vencedor is distinct from old.vencedor
        or new.justificativa_quantidade is distinct from old.justificativa_quantidade
        or new.data_justificativa_qtd is distinct from old.data_justificativa_qtd
        or new.usuario_justificativa_qtd is distinct from old.usuario_justificativa_qtd)
  execute function norva_mat.cotacao_compra_material_confere();

revoke execute on function norva_mat.cotacao_compra_material_guarda_comando(),
  norva_mat.cotacao_compra_material_registra_log_comando() from public;

reset role;
