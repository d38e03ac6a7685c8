-- The winner rule of a company that enforces the food-safety (BRC) rule: a tracked material
-- (one with a BRC material type) is won only by an offer of a supplier whose homologation in
-- force (its latest, VIGENTE) covers the material's type. A tracked material without such an
-- offer is left without a winner; the editor then names it and undoes the determination.
-- Everything else is as before (script 0024), except that the determination writes only the
-- offers whose flag changes: each written row runs the item's row triggers and makes a new row
-- version, and rewriting every item of a 50 x 500 process took seconds.

set local role "NORVA";

-- Whether the supplier's homologation in force covers the BRC material type.
create or replace function norva_mat.fornecedor_homologado_brc(p_codigo_fornecedor integer, p_id_tipo_material_brc integer)
returns boolean
language sql stable
set search_path = oracle, pg_catalog, public, pg_temp as $$
  select coalesce((select h.descricao_situacao = 'VIGENTE'
                          and exists (select 1 from norva_mat.brc_homolog_fornec_material hm
                                       where hm.id_homolog_fornecedor = h.id_homolog_fornecedor
                                         and hm.id_tipo_material_brc = p_id_tipo_material_brc)
                     from norva_mat.v_brc_homolog_forncedor h
                    where h.codigo_fornecedor = p_codigo_fornecedor
                    order by h.data_final desc
                    limit 1), false)
$$;

create or replace function norva_mat.pkg_cotacao_compra__apurar_vencedor(
  p_id_cotacao_compra numeric, p_data_base oracle.date, p_converter text)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
  v_converter text := upper(btrim(p_converter));
  v_texto text;
  v_brc boolean;
  r record;
begin
  if v_converter is null or v_converter not in ('S', 'N') then
    perform norva.pkg_erro__levantar(20002,
      format('Indicador de conversão de moeda inválido: %s. Use "S" ou "N".', coalesce(p_converter, 'nulo')));
  end if;
  if v_converter = 'S' and p_data_base is null then
    perform norva.pkg_erro__levantar(20002, 'Informe a data base para a conversão das moedas.');
  end if;

  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  perform norva_mat.cotacao_compra_exige_coleta(c);

  if not exists (select 1 from norva_mat.cotacao_compra_fornecedor cf where cf.id_cotacao_compra = c.id_cotacao_compra) then
    perform norva.pkg_erro__levantar(20022, 'A cotação não tem participantes.');
  end if;
  select string_agg(upper(f.razao_social), '; ' order by cf.ordem) into v_texto
    from norva_mat.cotacao_compra_fornecedor cf
    join norva_mat.fornecedor f on f.codigo_fornecedor = cf.codigo_fornecedor
   where cf.id_cotacao_compra = c.id_cotacao_compra and cf.encerrada = 0;
  if v_texto is not null then
    perform norva.pkg_erro__levantar(20022, format('Os participantes (%s) ainda não encerraram a cotação !', v_texto));
  end if;

  if v_converter = 'S' then
    select i.codigo_indice, i.descricao into r
      from norva_mat.cotacao_compra_fornecedor cf
      join norva_fin.indice i on i.codigo_indice = cf.codigo_moeda
     where cf.id_cotacao_compra = c.id_cotacao_compra
       and norva_fin.valor_indice(cf.codigo_moeda, p_data_base) is null
     limit 1;
    if found then
      perform norva.pkg_erro__levantar(20022,
        format('Não há valor da moeda %s - %s até %s para converter as propostas.', r.codigo_indice, r.descricao,
               pg_catalog.to_char(p_data_base::timestamp, 'DD/MM/YYYY')));
    end if;
  end if;

  if not exists (select 1 from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter)) then
    perform norva.pkg_erro__levantar(20022, 'A cotação não tem itens.');
  end if;
  select m.nome into v_texto
    from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter) o
    join norva_mat.material m on m.codigo_material = o.codigo_material
   group by o.codigo_material, m.nome
  having max(o.total) <= 0
   order by m.nome
   limit 1;
  if v_texto is not null then
    perform norva.pkg_erro__levantar(20022,
      format('ATENÇÃO: Não foi digitado valor em nenhuma cotação para o material %s.', v_texto));
  end if;

  select coalesce(pm.utiliza_normativa_brc, 0) = 1 into v_brc
    from norva_mat.processo_compra p
    join norva_mat.parametro_materiais pm on pm.codigo_empresa = p.codigo_empresa
   where p.ano_processo = c.ano_processo and p.numero_processo = c.numero_processo;

  -- The winners as a set the update probes by hashing, once per offered item.
  with vencedores as (
    select distinct on (o.codigo_material) o.id_cotacao_compra_material
      from norva_mat.cotacao_compra_ofertas(c.id_cotacao_compra, p_data_base, v_converter) o
      join norva_mat.material m on m.codigo_material = o.codigo_material
     where o.total > 0
       and (not coalesce(v_brc, false) or m.id_tipo_material_brc is null
            or norva_mat.fornecedor_homologado_brc(
                 (select f.codigo_fornecedor from norva_mat.cotacao_compra_material x
                    join norva_mat.cotacao_compra_fornecedor f
                      on f.id_cotacao_compra_fornecedor = x.id_cotacao_compra_fornecedor
                   where x.id_cotacao_compra_material = o.id_cotacao_compra_material),
                 m.id_tipo_material_brc))
     order by o.codigo_material, o.total, o.prazo, o.ordem)
  update norva_mat.cotacao_compra_material cm
     set vencedor = case when cm.id_cotacao_compra_material in (select id_cotacao_compra_material from vencedores)
                         then 1 else 0 end
    from norva_mat.cotacao_compra_fornecedor cf
   where cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
     and cf.id_cotacao_compra = c.id_cotacao_compra
     and cm.vencedor <> case when cm.id_cotacao_compra_material in (select id_cotacao_compra_material from vencedores)
                             then 1 else 0 end;
end $$;

revoke execute on function norva_mat.fornecedor_homologado_brc(integer, integer) from public;

reset role;
