-- The winner determination writes only the offers whose flag changes. It wrote every offered
-- item of the quotation, most of them with the flag they had, and each written row runs the
-- item's row triggers and writes a new row version: on a process of 50 participants x 500
-- materials that took seconds for 500 flags. The rule is as in script 0101.

set local role "NORVA";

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

reset role;
