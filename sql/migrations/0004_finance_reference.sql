-- Finance reference data: currencies (indexes) with their daily values, settlement types,
-- title species and the per-company financial parameters.
set local role "NORVA";

-- Currencies and other indexes; 1 is the national currency (Real).
create table norva_fin.indice (
  codigo_indice integer     primary key,
  descricao     varchar(60) not null,
  cifra         varchar(5)  not null
);

-- Value of an index on a day (time of day 00:00).
create table norva_fin.indice_valor (
  codigo_indice integer        not null references norva_fin.indice on delete cascade,
  data          oracle.date    not null check (data = date_trunc('day', data)),
  valor         numeric(17, 8) not null check (valor > 0),
  primary key (codigo_indice, data)
);

create table norva_fin.tipo_baixa (
  codigo_tipo_baixa integer      primary key,
  descricao         varchar(100) not null
);

create table norva_fin.especie_titulo (
  sequencial_especie_titulo integer     primary key,
  codigo_especie            varchar(10) not null unique,
  descricao                 varchar(60) not null
);

-- Financial parameters per company: default accounts of the two addition and two deduction
-- slots of a title payment, and the switches that route each charge to a slot.
create table norva_fin.parametros (
  codigo_empresa                integer primary key references norva_fis.empresa,
  pag_acrescimo1                integer references norva_fis.conta_contabil,
  pag_acrescimo2                integer references norva_fis.conta_contabil,
  pag_desconto1                 integer references norva_fis.conta_contabil,
  pag_desconto2                 integer references norva_fis.conta_contabil,
  pag_acrescimo1_multa          integer not null default 0 check (pag_acrescimo1_multa in (0, 1)),
  pag_acrescimo2_multa          integer not null default 0 check (pag_acrescimo2_multa in (0, 1)),
  pag_acrescimo1_mora           integer not null default 0 check (pag_acrescimo1_mora in (0, 1)),
  pag_acrescimo2_mora           integer not null default 0 check (pag_acrescimo2_mora in (0, 1)),
  pag_acrescimo1_outros         integer not null default 0 check (pag_acrescimo1_outros in (0, 1)),
  pag_acrescimo2_outros         integer not null default 0 check (pag_acrescimo2_outros in (0, 1)),
  pag_desconto1_desconto_ate    integer not null default 0 check (pag_desconto1_desconto_ate in (0, 1)),
  pag_desconto2_desconto_ate    integer not null default 0 check (pag_desconto2_desconto_ate in (0, 1)),
  pag_desconto1_abatimento      integer not null default 0 check (pag_desconto1_abatimento in (0, 1)),
  pag_desconto2_abatimento      integer not null default 0 check (pag_desconto2_abatimento in (0, 1)),
  pag_desconto1_desconto_diario integer not null default 0 check (pag_desconto1_desconto_diario in (0, 1)),
  pag_desconto2_desconto_diario integer not null default 0 check (pag_desconto2_desconto_diario in (0, 1)),
  pag_acrescimo1_permite_conta  integer not null default 0 check (pag_acrescimo1_permite_conta in (0, 1)),
  pag_acrescimo2_permite_conta  integer not null default 0 check (pag_acrescimo2_permite_conta in (0, 1)),
  pag_desconto1_permite_conta   integer not null default 0 check (pag_desconto1_permite_conta in (0, 1)),
  pag_desconto2_permite_conta   integer not null default 0 check (pag_desconto2_permite_conta in (0, 1)),
  pag_acrescimo1_permite_valor  integer not null default 0 check (pag_acrescimo1_permite_valor in (0, 1)),
  pag_acrescimo2_permite_valor  integer not null default 0 check (pag_acrescimo2_permite_valor in (0, 1)),
  pag_desconto1_permite_valor   integer not null default 0 check (pag_desconto1_permite_valor in (0, 1)),
  pag_desconto2_permite_valor   integer not null default 0 check (pag_desconto2_permite_valor in (0, 1))
);

reset role;
