-- Demo company group: goods receipts of the last year (entry notes and their items), the
-- source of the "last purchases" of every screen: 100 notes of one to four items (scale N
-- copies them N times, see 0009_scale.sql), each from a supplier of those materials and each
-- delivering a purchase order placed outside the quotation (a direct order, without process)
-- a week or two before; receipts of the demo's own purchase processes are made by the
-- process script.

-- Price per request (purchase) unit of a material from a supplier on a day: the reference
-- price, a supplier's own level (-10% .. +15%) and a slow drift over the year.
create function pg_temp.demo_preco_compra(p_material integer, p_fornecedor integer, p_dias integer) returns numeric
language sql stable as $$
  select round(p.preco * p.fator
               * (0.90 + (pg_temp.demo_h(p_fornecedor, p_material % 1000) % 26) / 100.0)
               * (1 - p_dias / 3650.0), 4)
    from demo_preco p where p.codigo_material = p_material
$$;

do $$
declare
  hoje oracle.date := pg_temp.demo_hoje();
  i integer;
  v_fornecedor integer;
  v_empresa integer;
  v_dias integer;
  v_nota integer;
  v_emissao oracle.date;
  v_ano integer;
  v_numero integer;
begin
  for i in 1 .. 100 loop
    -- A supplier with materials registered, active or not (receipts are history), among the
    -- demo's first 36, whatever the scale.
    select f.codigo_fornecedor into v_fornecedor
      from norva_mat.fornecedor f
     where f.codigo_fornecedor <= 36
       and exists (select 1 from norva_mat.material_fornecedor mf where mf.codigo_fornecedor = f.codigo_fornecedor)
     order by pg_temp.demo_h(i, f.codigo_fornecedor)
     limit 1;
    v_empresa := case when pg_temp.demo_h(i, 81) % 10 < 7 then 1 else 2 end;
    if exists (select 1 from norva_mat.material_fornecedor mf join norva_mat.material m using (codigo_material)
                where mf.codigo_fornecedor = v_fornecedor and m.codigo_familia in (3, 4, 5, 7))
       and pg_temp.demo_h(i, 82) % 4 = 0 then
      v_empresa := 3;
    end if;
    v_dias := 6 + pg_temp.demo_h(i, 83) % 360;
    insert into norva_mat.nota_entrada (nota_entrada, codigo_empresa, codigo_fornecedor, data_emissao, data_entrada)
    values (1000 + pg_temp.demo_h(i, 84) % 898000, v_empresa, v_fornecedor,
            (hoje - v_dias)::oracle.date, (hoje - v_dias + 1 + pg_temp.demo_h(i, 85) % 4)::oracle.date)
    returning sequencial_nota_entrada into v_nota;

    insert into norva_mat.item_entrada
      (sequencial_nota_entrada, codigo_material, codigo_unidade_medida, quantidade, quantidade_conversao,
       valor_unitario, valor_total)
    select v_nota, x.codigo_material, p.unidade_compra, x.q, x.q * p.fator, x.vu, round(x.q * x.vu, 2)
      from (select mf.codigo_material,
                   pg_temp.demo_qtd(mf.codigo_material, i * 7 + mf.codigo_material) as q,
                   pg_temp.demo_preco_compra(mf.codigo_material, v_fornecedor, v_dias) as vu
              from norva_mat.material_fornecedor mf
             where mf.codigo_fornecedor = v_fornecedor
             order by pg_temp.demo_h(i, mf.codigo_material)
             limit 1 + pg_temp.demo_h(i, 86) % 4) x
      join demo_preco p on p.codigo_material = x.codigo_material;

    -- The order the note delivered: approved, sent and received in full.
    v_emissao := (hoje - v_dias - 5 - pg_temp.demo_h(i, 87) % 10)::oracle.date;
    v_ano := extract(year from v_emissao)::integer;
    v_numero := nextval('norva_mat.sq_numero_ordem_compra');
    insert into norva_mat.ordem_compra
      (ano_ordem_compra, numero_ordem_compra, codigo_fornecedor, codigo_empresa, codigo_indice, sequencial_local_entrega,
       tipo_frete, data_emissao, prazo_entrega, previsao_entrega, aprovado, data_aprovado, enviada, data_envio,
       usuario_criacao)
    select v_ano, v_numero, v_fornecedor, v_empresa, 1, case v_empresa when 1 then 1 when 2 then 3 else 4 end,
           'C', v_emissao, (n.data_emissao - v_emissao)::integer, n.data_emissao,
           'S', (v_emissao + 1)::oracle.date, 1, (v_emissao + 1)::oracle.date,
           pg_temp.demo_pick(array['COMPRADOR', 'COMPRADOR2'], i)
      from norva_mat.nota_entrada n where n.sequencial_nota_entrada = v_nota;
    insert into norva_mat.item_compra
      (ano_ordem_compra, numero_ordem_compra, codigo_material, codigo_unidade_medida, quantidade, quantidade_recebida,
       valor_unitario, valor_total, percentual_ipi, percentual_icms)
    select v_ano, v_numero, it.codigo_material, it.codigo_unidade_medida, it.quantidade, it.quantidade,
           it.valor_unitario, it.valor_total, m.ipi_entrada, m.icms_entrada
      from norva_mat.item_entrada it
      join norva_mat.material m on m.codigo_material = it.codigo_material
     where it.sequencial_nota_entrada = v_nota;
    update norva_mat.ordem_compra o
       set ipi = t.ipi, valor_total = t.total
      from (select sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_ipi / 100, 2)) as ipi,
                   round(sum(round(ic.valor_total, 2))
                         + sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_ipi / 100, 2))
                         + sum(round(ic.quantidade * ic.valor_unitario * ic.percentual_icms / 100, 2)), 2) as total
              from norva_mat.item_compra ic
             where ic.ano_ordem_compra = v_ano and ic.numero_ordem_compra = v_numero) t
     where o.ano_ordem_compra = v_ano and o.numero_ordem_compra = v_numero;
    insert into norva_mat.ordem_compra_entregue (ano_ordem_compra, numero_ordem_compra, sequencial_nota_entrada, data_entrega)
    select v_ano, v_numero, v_nota, n.data_entrada from norva_mat.nota_entrada n where n.sequencial_nota_entrada = v_nota;
  end loop;
end $$;
