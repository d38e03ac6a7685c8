-- Demo company group: goods receipts of the last year (entry notes and their items), the
-- source of the "last purchases" of every screen. Scale N gives 100 × N notes of one to four
-- items, each from a supplier of those materials; receipts of the demo's own purchase orders
-- are made by the process script.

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
  escala integer := pg_temp.demo_escala();
  hoje oracle.date := pg_temp.demo_hoje();
  i integer;
  v_fornecedor integer;
  v_empresa integer;
  v_dias integer;
  v_nota integer;
begin
  for i in 1 .. 100 * escala loop
    -- A supplier with materials registered, active or not (receipts are history).
    select f.codigo_fornecedor into v_fornecedor
      from norva_mat.fornecedor f
     where exists (select 1 from norva_mat.material_fornecedor mf where mf.codigo_fornecedor = f.codigo_fornecedor)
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
  end loop;
end $$;
