-- One large purchase process of the demo's head office (company 1), for benchmarks and for
-- tests that need size: norva-db demo CONNINFO --large-process P M. It has M materials, each
-- in one approved request of the process, and P participants with every offered item priced
-- and every offer open (prices still editable), as a process looks while the last offers come
-- in. Run in one transaction after the demo is loaded (norva-db does both); the settings
-- norva.grande_participantes (P) and norva.grande_materiais (M) carry the size. The result is
-- one row: year, number and quotation id of the new process.
--
-- Deterministic: the materials are the first M active, untracked ones by code and the
-- participants the first P active suppliers by code; when the catalogue holds fewer, the
-- missing ones are made (once: a later run finds them) as copies of the existing ones with the
-- next free codes. One supplier more than P is kept ready, so that a participant can be added.
-- Prices, quantities and offer headers derive from the material and supplier codes alone.
-- Only the process's own number, keys and dates differ from one run to the next.

create function pg_temp.grande_h(a bigint, b bigint) returns integer
language sql immutable as $$
  select ((((a * 7919 + b * 104729 + 1) % 2147483647 + 2147483647) % 2147483647) * 48271 % 2147483647)::integer
$$;

create temp table grande_resultado (ano integer, numero integer, id_cotacao_compra integer) on commit drop;

do $$
declare
  v_participantes integer := coalesce(nullif(current_setting('norva.grande_participantes', true), ''), '0')::integer;
  v_materiais integer := coalesce(nullif(current_setting('norva.grande_materiais', true), ''), '0')::integer;
  v_hoje timestamp := date_trunc('day', norva.sysdate()::timestamp);
  v_ano integer := extract(year from v_hoje)::integer;
  v_numero integer;
  v_cotacao integer;
  v_faltam integer;
  v_proximo integer;
  v_local integer;
  r record;
begin
  if v_participantes < 0 or v_participantes > 1000 or v_materiais < 1 or v_materiais > 20000 then
    raise exception 'a large process takes 0 to 1000 participants and 1 to 20000 materials (asked: % x %)',
      v_participantes, v_materiais;
  end if;
  if not exists (select 1 from norva_fis.empresa where codigo_empresa = 1) then
    raise exception 'the demo company group is not loaded in this database';
  end if;

  -- Materials a request of the head office may hold: active and not tracked by BRC (a process
  -- must not mix tracked and untracked items).
  create temp table grande_material on commit drop as
    select m.codigo_material from norva_mat.material m
     where m.ativo = 1 and m.id_tipo_material_brc is null
       and not (m.codigo_familia = 7 and m.codigo_grupo = 2)
     order by m.codigo_material;
  v_faltam := v_materiais - (select count(*) from grande_material);
  if v_faltam > 0 then
    select max(codigo_material) into v_proximo from norva_mat.material;
    create temp table grande_material_novo on commit drop as
      select v_proximo + n as codigo, b.codigo_material as base, n
        from generate_series(1, v_faltam) n
        join (select codigo_material, row_number() over (order by codigo_material) - 1 as i from grande_material) b
          on b.i = (n - 1) % (select count(*) from grande_material);
    insert into norva_mat.material
      (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida, minimo_participante,
       id_tipo_material_brc, codigo_almoxarifado, estoque_minimo, estoque_maximo, lead_time, icms_entrada,
       ipi_entrada, icms_saida, ipi_saida, ativo)
    select x.codigo, left(m.nome, 230) || ' - MODELO ' || x.n, m.codigo_familia, m.codigo_grupo,
           m.codigo_unidade_medida, 0, null, m.codigo_almoxarifado, m.estoque_minimo, m.estoque_maximo,
           m.lead_time, m.icms_entrada, m.ipi_entrada, m.icms_saida, m.ipi_saida, 1
      from grande_material_novo x join norva_mat.material m on m.codigo_material = x.base;
    insert into norva_mat.conversao_unidade (codigo_material, unidade_medida_conversao, fator_conversao, unidade_default)
    select x.codigo, c.unidade_medida_conversao, c.fator_conversao, c.unidade_default
      from grande_material_novo x join norva_mat.conversao_unidade c on c.codigo_material = x.base;
    insert into grande_material select codigo from grande_material_novo;
  end if;
  delete from grande_material where codigo_material not in
    (select codigo_material from grande_material order by codigo_material limit v_materiais);

  -- Suppliers that may take part: active, with an active registry entity.
  create temp table grande_fornecedor on commit drop as
    select f.codigo_fornecedor from norva_mat.fornecedor f
      join norva_ven.entidade e on e.id_entidade = f.id_entidade
     where f.situacao = 'A' and e.ativa = 1
     order by f.codigo_fornecedor;
  v_faltam := v_participantes + 1 - (select count(*) from grande_fornecedor);
  if v_faltam > 0 then
    select max(codigo_fornecedor) into v_proximo from norva_mat.fornecedor;
    create temp table grande_fornecedor_novo on commit drop as
      select v_proximo + n as codigo, b.codigo_fornecedor as base, n,
             (select greatest(max(id_entidade), max(codigo_entidade)) from norva_ven.entidade) + n as entidade
        from generate_series(1, v_faltam) n
        join (select codigo_fornecedor, row_number() over (order by codigo_fornecedor) - 1 as i from grande_fornecedor) b
          on b.i = (n - 1) % (select count(*) from grande_fornecedor);
    insert into norva_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, tipo_pessoa, fone, e_mail, ativa)
    select x.entidade, x.entidade, left(f.razao_social, 80) || ' - FILIAL ' || x.n, f.nome_fantasia, f.tipo_pessoa, f.fone,
           f.e_mail, 1
      from grande_fornecedor_novo x join norva_mat.fornecedor f on f.codigo_fornecedor = x.base;
    insert into norva_mat.fornecedor
      (codigo_fornecedor, id_entidade, tipo_pessoa, razao_social, nome_fantasia, fone, e_mail, nome_vendedor,
       endereco, numero, bairro, cidade, uf, cep, forma_envio_cotacao, situacao)
    select x.codigo, e.id_entidade, f.tipo_pessoa, e.nome, f.nome_fantasia, f.fone, f.e_mail, f.nome_vendedor,
           f.endereco, f.numero, f.bairro, f.cidade, f.uf, f.cep, f.forma_envio_cotacao, 'A'
      from grande_fornecedor_novo x
      join norva_mat.fornecedor f on f.codigo_fornecedor = x.base
      join norva_ven.entidade e on e.id_entidade = x.entidade;
    insert into norva_mat.grupo_fornecedor (codigo_familia, codigo_grupo, codigo_fornecedor)
    select g.codigo_familia, g.codigo_grupo, x.codigo
      from grande_fornecedor_novo x join norva_mat.grupo_fornecedor g on g.codigo_fornecedor = x.base;
    insert into grande_fornecedor select codigo from grande_fornecedor_novo;
  end if;

  -- The process, opened today by the demo buyer, and its quotation.
  select min(sequencial_local_entrega) into v_local from norva_mat.local_entrega;
  v_numero := nextval('norva_mat.sq_numero_processo_compra');
  insert into norva_mat.processo_compra
    (ano_processo, numero_processo, data_abertura, descricao, situacao, codigo_usuario, codigo_empresa,
     sequencial_local_entrega)
  values (v_ano, v_numero, v_hoje::oracle.date,
          format('COTAÇÃO AMPLA - %s FORNECEDORES X %s MATERIAIS', v_participantes, v_materiais),
          'D', 'COMPRADOR', 1, v_local);
  insert into norva_mat.cotacao_compra (ano_processo, numero_processo) values (v_ano, v_numero)
  returning id_cotacao_compra into v_cotacao;

  -- One approved request per material, made two days before.
  insert into norva_mat.solicitacao_compra
    (ano_solicitacao, numero_solicitacao, data, codigo_empresa, codigo_material, quantidade, codigo_unidade_medida,
     tipo, forma, prioridade, aprovado, autorizante, data_aprovacao, codigo_usuario, ano_processo, numero_processo)
  select extract(year from v_hoje - interval '2 days')::integer, nextval('norva_mat.sq_solicitacao_compra'),
         (v_hoje - interval '2 days' + interval '9 hours')::oracle.date, 1, g.codigo_material,
         1 + pg_temp.grande_h(g.codigo_material, 1) % 200,
         coalesce((select c.unidade_medida_conversao from norva_mat.conversao_unidade c
                    where c.codigo_material = g.codigo_material and c.unidade_default = 1), m.codigo_unidade_medida),
         1, 1, 0, 'S', 'GERENTE', (v_hoje - interval '1 day')::oracle.date, 'COMPRADOR', v_ano, v_numero
    from grande_material g join norva_mat.material m on m.codigo_material = g.codigo_material
   order by g.codigo_material;

  -- Participants in supplier order, with their offer headers and offered items.
  for r in
    select f.codigo_fornecedor, row_number() over (order by f.codigo_fornecedor)::integer as ordem
      from grande_fornecedor f order by f.codigo_fornecedor limit v_participantes
  loop
    insert into norva_mat.cotacao_compra_fornecedor
      (id_cotacao_compra, codigo_fornecedor, ordem, codigo_moeda, tipo_frete, valor_frete, desconto, tipo_desconto,
       acrescimo, tipo_acrescimo, prazo_entrega, encerrada, encerrada_web, data_validade, enviou_proposta,
       id_condicao_pagamento_compra, formato_envio)
    values (v_cotacao, r.codigo_fornecedor, r.ordem, 1,
            case when pg_temp.grande_h(r.codigo_fornecedor, 2) % 4 = 0 then 'F' else 'C' end,
            0, case when pg_temp.grande_h(r.codigo_fornecedor, 3) % 5 = 0 then 2 else 0 end, 'P', 0, 'P',
            5 + pg_temp.grande_h(r.codigo_fornecedor, 4) % 25, 0, 0,
            (v_hoje + (15 + pg_temp.grande_h(r.codigo_fornecedor, 5) % 20) * interval '1 day')::oracle.date, 1,
            coalesce((select min(c.id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra c
                       where c.codigo_fornecedor = r.codigo_fornecedor),
                     (select min(c.id_condicao_pagamento_compra) from norva_mat.condicao_pagamento_compra c
                       where c.codigo_fornecedor is null)),
            'E');
    perform norva_mat.pkg_cotacao_compra_material__gera_cotacao_material(
      v_cotacao, 'F', currval('norva_mat.sq_cotacao_compra_fornecedor'));
  end loop;

  -- Prices: a base price per material, each supplier within 15 % of it; contract items keep
  -- the contract's price.
  update norva_mat.cotacao_compra_material cm
     set valor_unitario = p.preco, tipo_imposto = 'P', valor_imposto = p.ipi, percentual_icms = p.icms,
         valor_total = norva_mat.cotacao_item_total(cm.quantidade_compra, p.preco, 'P', p.ipi, p.icms,
                                                    cm.valor_icms_st, cm.valor_desconto, cm.valor_acrescimo)
    from (select x.id_cotacao_compra_material, m.ipi_entrada as ipi, m.icms_entrada as icms,
                 case when x.id_contrato_fornecedor_item is not null then x.valor_unitario
                      else round((1 + pg_temp.grande_h(x.codigo_material, 6) % 50000 / 100.0)
                                 * (85 + pg_temp.grande_h(x.codigo_material, cf.codigo_fornecedor) % 31) / 100, 4)
                 end as preco
            from norva_mat.cotacao_compra_material x
            join norva_mat.cotacao_compra_fornecedor cf on cf.id_cotacao_compra_fornecedor = x.id_cotacao_compra_fornecedor
            join norva_mat.material m on m.codigo_material = x.codigo_material
           where cf.id_cotacao_compra = v_cotacao) p
   where cm.id_cotacao_compra_material = p.id_cotacao_compra_material;
  update norva_mat.cotacao_compra_fornecedor cf
     set valor_total = norva_mat.cotacao_oferta_total(cf.id_cotacao_compra_fornecedor)
   where cf.id_cotacao_compra = v_cotacao;

  insert into grande_resultado values (v_ano, v_numero, v_cotacao);
end $$;

select ano, numero, id_cotacao_compra from grande_resultado;
