-- Demo company group: payable titles of every goods receipt (open, due, overdue and paid) and
-- supplier credits from returns of goods, pending, identified against titles, or in part.
-- Scale N gives 10 × N credits; titles follow the receipts.

-- Titles: one to three instalments per entry note (28 / 30-60 / 28-42-56 days), due on
-- business days of the company. Titles due more than two days ago are paid, except one in
-- eight, which is overdue.
create temp table demo_titulo on commit drop as
select x.*,
       -- what the earlier instalments of the note add up to: the last one takes the remainder
       coalesce(sum(x.valor_base) over (partition by x.sequencial_nota_entrada order by x.parcela
                                        rows between unbounded preceding and 1 preceding), 0) as valor_anteriores
  from (
select n.sequencial_nota_entrada, n.nota_entrada, n.codigo_empresa, n.codigo_fornecedor, n.data_emissao,
       t.parcela, t.parcelas, t.dias,
       round(v.total * t.parcela_pct / 100, 2) as valor_base, v.total
  from norva_mat.nota_entrada n
  join lateral (select sum(i.valor_total) as total from norva_mat.item_entrada i
                 where i.sequencial_nota_entrada = n.sequencial_nota_entrada) v on v.total > 0
  cross join lateral (
    select x.parcela, x.parcelas, x.dias, x.parcela_pct
      from (values (1, 1, 28, 100.0), (1, 2, 30, 50.0), (2, 2, 60, 50.0),
                   (1, 3, 28, 33.33), (2, 3, 42, 33.33), (3, 3, 56, 33.34)) x(parcela, parcelas, dias, parcela_pct)
     where x.parcelas = 1 + pg_temp.demo_h(n.sequencial_nota_entrada, 131) % 3) t) x;

-- The titles and their payments are built from rows that exist (notes, suppliers, companies,
-- parameters): foreign-key checks are skipped while they are written (a bulk load; these
-- tables have no other triggers to run), and back on before the credits.
select set_config('session_replication_role', 'replica', true);

-- Due dates moved to a business day: once per company and day, not once per title.
create temp table demo_vencimento on commit drop as
select d.codigo_empresa, d.dia, norva_fin.pkg_financeiro__vencimento_prorrogado(d.codigo_empresa, d.dia) as prorrogado
  from (select distinct t.codigo_empresa, (t.data_emissao + t.dias)::oracle.date as dia from demo_titulo t) d;
alter table demo_vencimento add primary key (codigo_empresa, dia);

insert into norva_fin.titulo_pagar
  (numero_titulo, numero_titulo_banco, valor, data_emissao, data_vencimento, data_vencimento_original,
   codigo_fornecedor, codigo_indice, codigo_empresa, codigo_empresa_local, sequencial_especie_titulo,
   multa, mora_diaria, desconto, tipo_desconto)
select t.nota_entrada || '-' || t.parcela,
       case when d.forma_lancamento = 'B' then '109' || lpad((pg_temp.demo_h(t.sequencial_nota_entrada, t.parcela) % 100000000)::text, 8, '0') end,
       -- The last instalment takes the remainder, so the instalments add up to the note.
       case when t.parcela = t.parcelas then t.total - t.valor_anteriores else t.valor_base end,
       t.data_emissao,
       v.prorrogado, v.prorrogado,
       t.codigo_fornecedor, 1, t.codigo_empresa, t.codigo_empresa,
       case when d.forma_lancamento = 'B' then 3 else 1 end,
       2, round(t.valor_base * 0.00033, 4), 0, 'V'
  from demo_titulo t
  join demo_vencimento v on v.codigo_empresa = t.codigo_empresa and v.dia = (t.data_emissao + t.dias)::oracle.date
  left join norva_fin.fornecedor_dados_pagamento d on d.codigo_fornecedor = t.codigo_fornecedor
 order by t.data_emissao, t.sequencial_nota_entrada, t.parcela;

-- Payments of the titles already due: on the due date, or a few days late with interest.
insert into norva_fin.pagamento_fatura
  (sequencial_titulo_pagar, codigo_tipo_baixa, data, valor_bruto, acrescimo1, valor_liquido, conta_acrescimo1)
select t.sequencial_titulo_pagar, case when t.sequencial_titulo_pagar % 3 = 0 then 5 else 1 end, x.data, t.valor, x.juros,
       t.valor + x.juros, case when x.juros > 0 then p.pag_acrescimo1 end
  from norva_fin.titulo_pagar t
  join norva_fin.parametros p on p.codigo_empresa = t.codigo_empresa
  cross join lateral (select case when t.sequencial_titulo_pagar % 6 = 0 then t.data_vencimento + 3 else t.data_vencimento end as data,
                             case when t.sequencial_titulo_pagar % 6 = 0 then round(t.mora_diaria * 3, 2) else 0 end as juros) x
 where t.data_vencimento < pg_temp.demo_hoje() - 2
   and t.sequencial_titulo_pagar % 8 <> 5;

update norva_fin.titulo_pagar t
   set data_baixa = f.data
  from norva_fin.pagamento_fatura f
 where f.sequencial_titulo_pagar = t.sequencial_titulo_pagar;
select set_config('session_replication_role', 'origin', true);

-- Credits from returns of goods. Suppliers invited to open quotations come first, so that the
-- quotation editor has credits to show; each credit is smaller than the largest open title of
-- its supplier at that company. Per block of ten: six pending, two identified (the payments
-- made with them add up to their value) and two identified in part.
-- The credits of block b (ten per block) come from the notes whose position in number order
-- leaves remainder b when divided by the scale (at scale 1, every note), so each credit weighs
-- the same number of notes whatever the scale; a note gives at most one credit.
create temp table demo_nota_credito on commit drop as
select (row_number() over (order by e.sequencial_nota_entrada) - 1) % pg_temp.demo_escala() as bloco,
       e.sequencial_nota_entrada
  from norva_mat.nota_entrada e
 where not exists (select 1 from norva_mat.nota_devolucao d where d.sequencial_nota_entrada = e.sequencial_nota_entrada);
create index on demo_nota_credito (bloco, sequencial_nota_entrada);
analyze demo_nota_credito;
-- Suppliers invited to a quotation without orders yet (the credits below leave them as they are).
create temp table demo_fornecedor_cotando on commit drop as
select distinct cf.codigo_fornecedor
  from norva_mat.cotacao_compra_fornecedor cf
  join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
 where not exists (select 1 from norva_mat.ordem_compra o
                    where o.ano_processo = c.ano_processo and o.numero_processo = c.numero_processo);
alter table demo_fornecedor_cotando add primary key (codigo_fornecedor);
analyze demo_fornecedor_cotando;
-- The largest open title in reais of each supplier at each company (the credits below pay
-- titles in part without writing them off, so this stays as it is).
create temp table demo_titulo_aberto on commit drop as
select distinct on (t.codigo_fornecedor, t.codigo_empresa) t.codigo_fornecedor, t.codigo_empresa, t.sequencial_titulo_pagar, t.valor
  from norva_fin.titulo_pagar t
 where t.codigo_indice = 1 and t.data_baixa is null
 order by t.codigo_fornecedor, t.codigo_empresa, t.valor desc, t.sequencial_titulo_pagar;
alter table demo_titulo_aberto add primary key (codigo_fornecedor, codigo_empresa);
analyze demo_titulo_aberto;

-- The entry notes were just copied by the scale script: fresh statistics (as for the lists
-- above), so that the loop below reads a block's notes and their titles by key.
analyze norva_mat.nota_entrada;

do $$
declare
  escala integer := pg_temp.demo_escala();
  hoje oracle.date := pg_temp.demo_hoje();
  i integer;
  k integer;
  n record;
  v_valor numeric;
  v_titulo integer;
  v_saida integer;
  v_devolucao integer;
  v_credito integer;
  v_pagamento integer;
  v_data oracle.date;
begin
  for i in 1 .. 10 * escala loop
    k := (i - 1) % 10;
    -- Driven from the block's own notes (a materialized list, each note read by its key),
    -- never from every entry note: the load stays linear in the scale.
    with b as materialized (select x.sequencial_nota_entrada from demo_nota_credito x where x.bloco = (i - 1) / 10)
    select e.sequencial_nota_entrada, e.codigo_empresa, e.codigo_fornecedor, e.data_entrada,
           (select sum(it.valor_total) from norva_mat.item_entrada it where it.sequencial_nota_entrada = e.sequencial_nota_entrada) as total,
           ta.sequencial_titulo_pagar as titulo
      into n
      from b
      cross join lateral (select x.* from norva_mat.nota_entrada x
                           where x.sequencial_nota_entrada = b.sequencial_nota_entrada and x.data_entrada < hoje - 5
                          offset 0) e
      join demo_titulo_aberto ta on ta.codigo_fornecedor = e.codigo_fornecedor and ta.codigo_empresa = e.codigo_empresa
     where ta.valor >= 50
     order by exists (select 1 from demo_fornecedor_cotando f where f.codigo_fornecedor = e.codigo_fornecedor) desc,
              pg_temp.demo_h(i, e.sequencial_nota_entrada)
     limit 1;
    continue when n.sequencial_nota_entrada is null;
    delete from demo_nota_credito where bloco = (i - 1) / 10 and sequencial_nota_entrada = n.sequencial_nota_entrada;

    select t.valor into v_valor from norva_fin.titulo_pagar t where t.sequencial_titulo_pagar = n.titulo;
    v_valor := greatest(10, round(least(n.total * (10 + pg_temp.demo_h(i, 141) % 30) / 100.0, v_valor * 0.9), 2));
    v_data := least(n.data_entrada + 3 + pg_temp.demo_h(i, 142) % 8, hoje - 3)::oracle.date;

    insert into norva_mat.nota_saida (numero_nota_saida, codigo_empresa, codigo_indice, codigo_fornecedor, data_emissao)
    values (20000 + pg_temp.demo_h(i, 143) % 70000, n.codigo_empresa, 1, n.codigo_fornecedor, v_data)
    returning sequencial_nota_saida into v_saida;
    insert into norva_mat.nota_devolucao (sequencial_nota_saida, numero_nota_saida, sequencial_nota_entrada)
    values (v_saida, 0, n.sequencial_nota_entrada)
    returning id_nota_devolucao into v_devolucao;
    insert into norva_fin.credito_pagar (codigo_fornecedor, codigo_tipo_baixa, id_nota_devolucao, data, valor)
    values (n.codigo_fornecedor, 2, v_devolucao, v_data, v_valor)
    returning id_credito_pagar into v_credito;

    if k >= 6 then
      insert into norva_fin.pagamento_fatura (sequencial_titulo_pagar, codigo_tipo_baixa, data, valor_bruto, valor_liquido)
      values (n.titulo, 2, least(v_data + 2, hoje)::oracle.date,
              case when k >= 8 then round(v_valor * 0.6, 2) else v_valor end,
              case when k >= 8 then round(v_valor * 0.6, 2) else v_valor end)
      returning id_pagamento_fatura into v_pagamento;
      insert into norva_fin.credito_pagar_identificado (id_credito_pagar, id_pagamento_fatura)
      values (v_credito, v_pagamento);
      if k < 8 then
        update norva_fin.credito_pagar
           set data_identificacao = least(v_data + 2, hoje)::oracle.date, usuario_identificacao = 'GERENTE'
         where id_credito_pagar = v_credito;
      end if;
    end if;
  end loop;
end $$;
