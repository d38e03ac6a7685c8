-- Demo company group: currencies with daily values, payment forms and the purchase payment
-- conditions with their parcels, settlement types and title species.

insert into norva_fin.indice (codigo_indice, descricao, cifra) values
  (1, 'REAL', 'R$'), (2, 'DÓLAR AMERICANO', 'US$'), (3, 'EURO', '€');

-- Daily values of the last 400 days up to the load date. The Real is 1; the Dollar and the
-- Euro move smoothly around 5.40 and 5.85 (two slow waves, no randomness).
insert into norva_fin.indice_valor (codigo_indice, data, valor)
select i.codigo_indice, (pg_temp.demo_hoje() - d)::oracle.date,
       case i.codigo_indice
         when 1 then 1
         when 2 then round((5.40 + 0.22 * sin(d / 37.0) + 0.07 * sin(d / 9.0))::numeric, 4)
         else round((5.85 + 0.25 * sin(d / 41.0 + 1) + 0.08 * sin(d / 11.0))::numeric, 4)
       end
  from norva_fin.indice i cross join generate_series(0, 400) d;

-- Payment forms: cash, advance (dated) and terms in days.
insert into norva_mat.forma_pagamento (codigo_forma_pagamento, descricao, dias, tipo, data) values
  (1, 'À VISTA', 0, 'VI', 0), (2, 'ANTECIPADO', 0, 'VI', 1), (3, '7 DIAS', 7, 'PZ', 0),
  (4, '14 DIAS', 14, 'PZ', 0), (5, '21 DIAS', 21, 'PZ', 0), (6, '28 DIAS', 28, 'PZ', 0),
  (7, '30 DIAS', 30, 'PZ', 0), (8, '35 DIAS', 35, 'PZ', 0), (9, '42 DIAS', 42, 'PZ', 0),
  (10, '45 DIAS', 45, 'PZ', 0), (11, '56 DIAS', 56, 'PZ', 0), (12, '60 DIAS', 60, 'PZ', 0),
  (13, '90 DIAS', 90, 'PZ', 0), (14, '120 DIAS', 120, 'PZ', 0), (15, 'DATA FIXA', 0, 'PZ', 1);

-- Conditions (global ones first, then those of single suppliers) and their parcels:
-- description|discount %|supplier|form:percent[:advance],...
create temp table demo_condicao on commit drop as
select row_number() over (order by ord) as id, split_part(l, '|', 1) as descricao,
       split_part(l, '|', 2)::numeric as desconto, nullif(split_part(l, '|', 3), '')::integer as fornecedor,
       split_part(l, '|', 4) as parcelas
  from regexp_split_to_table($lista$
À VISTA|0||1:100
À VISTA ANTECIPADO COM 3% DE DESCONTO|3||2:100:1
28 DDL|0||6:100
30 DDL|0||7:100
30/60 DDL|0||7:50,12:50
30/60/90 DDL|0||7:33.33,12:33.33,13:33.34
28/42/56 DDL|0||6:33.33,9:33.33,11:33.34
ENTRADA + 30 DDL|0||1:50,7:50
45 DDL|0||10:100
7/14/21 DDL|0||3:33.33,4:33.33,5:33.34
30/60/90/120 DDL|0||7:25,12:25,13:25,14:25
35/56 DDL PLASTIBRAS|0|3|8:50,11:50
30% ANTECIPADO + 70% EM 60 DDL|0|35|2:30:1,12:70
21/42 DDL COM 2% DE DESCONTO|2|12|5:50,9:50
14 DDL|0|26|4:100
$lista$, E'\n') with ordinality t(l, ord)
 where l <> '';

insert into norva_mat.condicao_pagamento_compra (id_condicao_pagamento_compra, descricao, desconto, codigo_fornecedor)
select id, descricao, desconto, fornecedor from demo_condicao;

insert into norva_mat.condicao_pagamento_compra_item
  (id_condicao_pagamento_compra, codigo_forma_pagamento, percentual_pagamento, gerar_adiantamento)
select c.id, split_part(p, ':', 1)::integer, split_part(p, ':', 2)::numeric,
       coalesce(nullif(split_part(p, ':', 3), '')::integer, 0)
  from demo_condicao c
  cross join lateral regexp_split_to_table(c.parcelas, ',') with ordinality x(p, ord)
 order by c.id, x.ord;

insert into norva_fin.tipo_baixa (codigo_tipo_baixa, descricao) values
  (1, 'PAGAMENTO EM DINHEIRO/TRANSFERÊNCIA'), (2, 'COMPENSAÇÃO DE CRÉDITO DE DEVOLUÇÃO'),
  (3, 'ABATIMENTO'), (4, 'CANCELAMENTO'), (5, 'PAGAMENTO VIA PIX');

insert into norva_fin.especie_titulo (sequencial_especie_titulo, codigo_especie, descricao) values
  (1, 'DP', 'DUPLICATA'), (2, 'NF', 'NOTA FISCAL'), (3, 'BOL', 'BOLETO BANCÁRIO'),
  (4, 'RC', 'RECIBO'), (5, 'FAT', 'FATURA');

-- National holidays of the years around the load (fixed dates and those that follow Easter),
-- and the municipal holiday of each company's city: nothing falls due on them.
create function pg_temp.demo_pascoa(y integer) returns date
language plpgsql immutable as $$
declare
  a integer := y % 19; b integer := y / 100; c integer := y % 100;
  d integer := b / 4; e integer := b % 4; f integer := (b + 8) / 25; g integer := (b - f + 1) / 3;
  h integer := (19 * a + b - d - g + 15) % 30; i integer := c / 4; k integer := c % 4;
  l integer := (32 + 2 * e + 2 * i - h - k) % 7; m integer := (a + 11 * h + 22 * l) / 451;
begin
  return make_date(y, (h + l - 7 * m + 114) / 31, (h + l - 7 * m + 114) % 31 + 1);
end $$;

insert into norva_fin.feriado (codigo_empresa, data, descricao)
select f.empresa, f.dia::timestamp::oracle.date, f.descricao
  from generate_series(extract(year from pg_temp.demo_hoje() - 400)::integer,
                       extract(year from pg_temp.demo_hoje())::integer + 1) y
  cross join lateral (values
    (null::integer, make_date(y, 1, 1), 'CONFRATERNIZAÇÃO UNIVERSAL'),
    (null, pg_temp.demo_pascoa(y) - 47, 'CARNAVAL'),
    (null, pg_temp.demo_pascoa(y) - 2, 'SEXTA-FEIRA SANTA'),
    (null, make_date(y, 4, 21), 'TIRADENTES'),
    (null, make_date(y, 5, 1), 'DIA DO TRABALHO'),
    (null, pg_temp.demo_pascoa(y) + 60, 'CORPUS CHRISTI'),
    (null, make_date(y, 9, 7), 'INDEPENDÊNCIA DO BRASIL'),
    (null, make_date(y, 10, 12), 'NOSSA SENHORA APARECIDA'),
    (null, make_date(y, 11, 2), 'FINADOS'),
    (null, make_date(y, 11, 15), 'PROCLAMAÇÃO DA REPÚBLICA'),
    (null, make_date(y, 11, 20), 'DIA NACIONAL DE ZUMBI E DA CONSCIÊNCIA NEGRA'),
    (null, make_date(y, 12, 25), 'NATAL'),
    (1, make_date(y, 9, 8), 'NOSSA SENHORA DA LUZ DOS PINHAIS (CURITIBA)'),
    (2, make_date(y, 8, 25), 'ANIVERSÁRIO DE CHAPECÓ'),
    (3, make_date(y, 3, 9), 'ANIVERSÁRIO DE JOINVILLE')
  ) f(empresa, dia, descricao);
