-- Materials, storerooms and stock, suppliers and their homologations, delivery places,
-- payment forms and purchase payment conditions, supply contracts, goods receipts and
-- returns, and the company purchasing parameters.
set local role "NORVA";

create table norva_mat.unidade_medida (
  codigo_unidade_medida varchar(6)  primary key,
  descricao             varchar(60) not null
);

create table norva_mat.familia (
  codigo_familia integer     primary key,
  nome           varchar(60) not null
);

-- Groups within a family; codigo_conta_contabil is the group's stock account.
create table norva_mat.grupo (
  codigo_familia        integer     not null references norva_mat.familia,
  codigo_grupo          integer     not null,
  nome                  varchar(60) not null,
  codigo_conta_contabil integer     references norva_fis.conta_contabil,
  primary key (codigo_familia, codigo_grupo)
);

-- Food-safety (BRC) material types; a material with a type is a tracked item.
create table norva_mat.brc_tipo_material (
  id_tipo_material_brc integer      primary key check (id_tipo_material_brc > 0),
  descricao            varchar(100) not null
);

create table norva_mat.almoxarifado (
  codigo_almoxarifado integer     primary key,
  codigo_empresa      integer     not null references norva_fis.empresa,
  nome                varchar(60) not null,
  ativo               integer     not null default 1 check (ativo in (0, 1))
);

create view norva_mat.v_almoxarifado as
  select codigo_almoxarifado, codigo_empresa, nome
    from norva_mat.almoxarifado
   where ativo = 1;

create table norva_mat.material (
  codigo_material       integer        primary key,
  nome                  varchar(250)   not null,
  codigo_familia        integer        not null,
  codigo_grupo          integer        not null,
  codigo_unidade_medida varchar(6)     not null references norva_mat.unidade_medida,
  minimo_participante   integer        not null default 0 check (minimo_participante >= 0),
  id_tipo_material_brc  integer        references norva_mat.brc_tipo_material,
  codigo_almoxarifado   integer        references norva_mat.almoxarifado,
  estoque_minimo        numeric(15, 4) not null default 0 check (estoque_minimo >= 0),
  estoque_maximo        numeric(15, 4) not null default 0 check (estoque_maximo >= 0),
  lead_time             integer        not null default 0 check (lead_time >= 0),
  icms_entrada          numeric(7, 4)  not null default 0,
  ipi_entrada           numeric(7, 4)  not null default 0,
  icms_saida            numeric(7, 4)  not null default 0,
  ipi_saida             numeric(7, 4)  not null default 0,
  ativo                 integer        not null default 1 check (ativo in (0, 1)),
  foreign key (codigo_familia, codigo_grupo) references norva_mat.grupo
);
create index on norva_mat.material (codigo_familia, codigo_grupo);
create trigger material_zero_para_nulo before insert or update on norva_mat.material
  for each row execute function norva.zero_para_nulo('id_tipo_material_brc', 'codigo_almoxarifado');

-- Units a material is bought in and their factor to the material's own unit; the default
-- unit is the one new requests use.
create table norva_mat.conversao_unidade (
  codigo_material          integer        not null references norva_mat.material on delete cascade,
  unidade_medida_conversao varchar(6)     not null references norva_mat.unidade_medida,
  fator_conversao          numeric(17, 8) not null check (fator_conversao > 0),
  unidade_default          integer        not null default 0 check (unidade_default in (0, 1)),
  primary key (codigo_material, unidade_medida_conversao)
);
create unique index conversao_unidade_um_default on norva_mat.conversao_unidade (codigo_material)
  where unidade_default = 1;

-- Every unit a material may be quoted in: its registered conversions and its own unit.
create view norva_mat.v_conversao_unidade as
  select c.codigo_material, c.unidade_medida_conversao, c.fator_conversao, c.unidade_default,
         u.descricao
    from norva_mat.conversao_unidade c
    join norva_mat.unidade_medida u on u.codigo_unidade_medida = c.unidade_medida_conversao
  union all
  select m.codigo_material, m.codigo_unidade_medida, 1, 0, u.descricao
    from norva_mat.material m
    join norva_mat.unidade_medida u on u.codigo_unidade_medida = m.codigo_unidade_medida
   where not exists (select 1 from norva_mat.conversao_unidade c
                      where c.codigo_material = m.codigo_material
                        and c.unidade_medida_conversao = m.codigo_unidade_medida);

create sequence norva_mat.sq_endereco_almoxarifado;
create table norva_mat.endereco_almoxarifado (
  id_endereco_almoxarifado integer     primary key default nextval('norva_mat.sq_endereco_almoxarifado'),
  codigo_almoxarifado      integer     not null references norva_mat.almoxarifado,
  descricao                varchar(60) not null
);
alter sequence norva_mat.sq_endereco_almoxarifado owned by norva_mat.endereco_almoxarifado.id_endereco_almoxarifado;

-- Lot or batch identifications of stock.
create table norva_mat.identificacao (
  codigo_identificacao integer     primary key,
  descricao            varchar(60) not null
);

-- Stock rows of a material in a storeroom (per address and identification).
create sequence norva_mat.sq_estoque;
create table norva_mat.estoque (
  id_estoque               integer        primary key default nextval('norva_mat.sq_estoque'),
  codigo_material          integer        not null references norva_mat.material,
  codigo_almoxarifado      integer        not null references norva_mat.almoxarifado,
  id_endereco_almoxarifado integer        references norva_mat.endereco_almoxarifado,
  codigo_unidade_medida    varchar(6)     not null references norva_mat.unidade_medida,
  codigo_identificacao     integer        references norva_mat.identificacao,
  estoque_minimo           numeric(15, 4),
  estoque_maximo           numeric(15, 4),
  ativo                    integer        not null default 1 check (ativo in (0, 1)),
  unique nulls not distinct (codigo_material, codigo_almoxarifado, id_endereco_almoxarifado, codigo_identificacao)
);
alter sequence norva_mat.sq_estoque owned by norva_mat.estoque.id_estoque;

-- Daily stock movement of a material in a storeroom, in the material's unit.
create table norva_mat.saldo_estoque (
  codigo_material     integer        not null references norva_mat.material,
  codigo_almoxarifado integer        not null references norva_mat.almoxarifado,
  data_saldo          oracle.date    not null check (data_saldo = date_trunc('day', data_saldo)),
  quantidade_entrada  numeric(15, 4) not null default 0 check (quantidade_entrada >= 0),
  quantidade_saida    numeric(15, 4) not null default 0 check (quantidade_saida >= 0),
  primary key (codigo_material, codigo_almoxarifado, data_saldo)
);

-- Stock account of a family/group per company (used when the suite groups accounts).
create table norva_mat.grupo_conta_contabil (
  codigo_empresa       integer not null references norva_fis.empresa,
  codigo_familia       integer not null,
  codigo_grupo         integer not null,
  codigo_conta_estoque integer not null references norva_fis.conta_contabil,
  primary key (codigo_empresa, codigo_familia, codigo_grupo),
  foreign key (codigo_familia, codigo_grupo) references norva_mat.grupo
);

-- Suppliers. situacao: A active, B blocked, I inactive. forma_envio_cotacao: the preferred way
-- of sending requests for proposal, F printed/fax, E e-mail.
create table norva_mat.fornecedor (
  codigo_fornecedor   integer      primary key check (codigo_fornecedor > 0),
  id_entidade         integer      not null references norva_ven.entidade,
  cgc                 varchar(20),
  tipo_pessoa         varchar(1)   not null default 'J' check (tipo_pessoa in ('J', 'F')),
  razao_social        varchar(100) not null,
  nome_fantasia       varchar(60),
  fone                varchar(15),
  fax                 varchar(15),
  e_mail              varchar(200),
  nome_vendedor       varchar(60),
  endereco            varchar(100),
  numero              varchar(10),
  bairro              varchar(60),
  cidade              varchar(60),
  uf                  varchar(2),
  cep                 varchar(9),
  inscricao_estadual  varchar(20),
  forma_envio_cotacao varchar(1)   check (forma_envio_cotacao in ('F', 'E')),
  situacao            varchar(1)   not null default 'A' check (situacao in ('A', 'B', 'I'))
);
create index on norva_mat.fornecedor (id_entidade);

-- Suppliers registered for a material (with the supplier's own name for it, when it has one)
-- and for a family/group.
create table norva_mat.material_fornecedor (
  codigo_material      integer      not null references norva_mat.material on delete cascade,
  codigo_fornecedor    integer      not null references norva_mat.fornecedor on delete cascade,
  descricao_fornecedor varchar(250),
  primary key (codigo_material, codigo_fornecedor)
);
create index on norva_mat.material_fornecedor (codigo_fornecedor);

create table norva_mat.grupo_fornecedor (
  codigo_familia    integer not null,
  codigo_grupo      integer not null,
  codigo_fornecedor integer not null references norva_mat.fornecedor on delete cascade,
  primary key (codigo_familia, codigo_grupo, codigo_fornecedor),
  foreign key (codigo_familia, codigo_grupo) references norva_mat.grupo
);

-- BRC homologations of suppliers (situacao A active, C cancelled) and the material types each
-- covers.
create sequence norva_mat.sq_brc_homolog_fornecedor;
create table norva_mat.brc_homolog_fornecedor (
  id_homolog_fornecedor integer     primary key default nextval('norva_mat.sq_brc_homolog_fornecedor'),
  codigo_fornecedor     integer     not null references norva_mat.fornecedor on delete cascade,
  data_inicial          oracle.date not null,
  data_final            oracle.date not null,
  situacao              varchar(1)  not null default 'A' check (situacao in ('A', 'C')),
  check (data_final >= data_inicial)
);
alter sequence norva_mat.sq_brc_homolog_fornecedor owned by norva_mat.brc_homolog_fornecedor.id_homolog_fornecedor;
create index on norva_mat.brc_homolog_fornecedor (codigo_fornecedor, data_final);

-- A homologation is in force (VIGENTE) from its first to its last day, by the server clock.
create view norva_mat.v_brc_homolog_forncedor as
  select h.id_homolog_fornecedor, h.codigo_fornecedor, h.data_inicial, h.data_final, h.situacao,
         case
           when h.situacao = 'C' then 'CANCELADA'
           when date_trunc('day', norva.sysdate()) < date_trunc('day', h.data_inicial) then 'PENDENTE'
           when date_trunc('day', norva.sysdate()) > date_trunc('day', h.data_final) then 'VENCIDA'
           else 'VIGENTE'
         end::varchar(20) as descricao_situacao
    from norva_mat.brc_homolog_fornecedor h;

create sequence norva_mat.sq_brc_homolog_fornec_material;
create table norva_mat.brc_homolog_fornec_material (
  id_homolog_fornec_material integer primary key default nextval('norva_mat.sq_brc_homolog_fornec_material'),
  id_homolog_fornecedor      integer not null references norva_mat.brc_homolog_fornecedor on delete cascade,
  id_tipo_material_brc       integer not null references norva_mat.brc_tipo_material,
  unique (id_homolog_fornecedor, id_tipo_material_brc)
);
alter sequence norva_mat.sq_brc_homolog_fornec_material owned by norva_mat.brc_homolog_fornec_material.id_homolog_fornec_material;

-- Delivery places; at most one is the default.
create table norva_mat.local_entrega (
  sequencial_local_entrega integer      primary key,
  descricao_local          varchar(100) not null,
  local_default            integer      not null default 0 check (local_default in (0, 1)),
  codigo_empresa           integer      references norva_fis.empresa,
  endereco                 varchar(100),
  numero                   varchar(10),
  bairro                   varchar(60),
  cidade                   varchar(60),
  uf                       varchar(2),
  cep                      varchar(9),
  cnpj                     varchar(20),
  inscricao_estadual       varchar(20)
);
create unique index local_entrega_um_default on norva_mat.local_entrega (local_default) where local_default = 1;

-- Payment forms: dias is the term of an instalment, tipo VI is cash (à vista), data = 1 when
-- instalments of this form carry a date.
create table norva_mat.forma_pagamento (
  codigo_forma_pagamento integer     primary key,
  descricao              varchar(60) not null,
  dias                   integer     not null default 0 check (dias >= 0),
  tipo                   varchar(2)  not null,
  data                   integer     not null default 0 check (data in (0, 1))
);

-- Purchase payment conditions: global (no supplier) or of one supplier.
create sequence norva_mat.sq_condicao_pagamento_compra;
create table norva_mat.condicao_pagamento_compra (
  id_condicao_pagamento_compra integer       primary key default nextval('norva_mat.sq_condicao_pagamento_compra'),
  descricao                    varchar(100)  not null,
  desconto                     numeric(7, 4) not null default 0 check (desconto between 0 and 100),
  codigo_fornecedor            integer       references norva_mat.fornecedor
);
create index on norva_mat.condicao_pagamento_compra (codigo_fornecedor);
create trigger condicao_pagamento_compra_zero_para_nulo before insert or update on norva_mat.condicao_pagamento_compra
  for each row execute function norva.zero_para_nulo('codigo_fornecedor');

-- Parcels of a condition; they go with their condition.
create sequence norva_mat.sq_condicao_pagamento_compra_i;
create table norva_mat.condicao_pagamento_compra_item (
  id_condicao_pagamento_compra_i integer       primary key default nextval('norva_mat.sq_condicao_pagamento_compra_i'),
  id_condicao_pagamento_compra   integer       not null references norva_mat.condicao_pagamento_compra on delete cascade,
  codigo_forma_pagamento         integer       not null references norva_mat.forma_pagamento,
  percentual_pagamento           numeric(7, 4) not null default 0 check (percentual_pagamento between 0 and 100),
  data                           oracle.date,
  gerar_adiantamento             integer       check (gerar_adiantamento in (0, 1))
);
create index on norva_mat.condicao_pagamento_compra_item (id_condicao_pagamento_compra);

-- A parcel generates an advance payment only with a cash payment form, and carries a date only
-- when its payment form asks for one.
create or replace function norva_mat.condicao_pagamento_compra_item_valida() returns trigger
language plpgsql as $$
declare
  f norva_mat.forma_pagamento;
begin
  select * into f from norva_mat.forma_pagamento where codigo_forma_pagamento = new.codigo_forma_pagamento;
  if coalesce(new.gerar_adiantamento, 0) = 1 and f.tipo is distinct from 'VI' then
    raise exception 'Não é permitido gerar adiantamento em condição de pagamento diferente de à vista (forma de pagamento %).',
      new.codigo_forma_pagamento using errcode = 'check_violation';
  end if;
  if new.data is not null and f.data is distinct from 1 then
    raise exception 'A forma de pagamento % não aceita data na parcela.', new.codigo_forma_pagamento
      using errcode = 'check_violation';
  end if;
  return new;
end $$;
create trigger condicao_pagamento_compra_item_valida before insert or update on norva_mat.condicao_pagamento_compra_item
  for each row execute function norva_mat.condicao_pagamento_compra_item_valida();

-- Supply contracts; a contract is in force while data_validade is today or later, situacao is
-- A and it has not been written off.
create sequence norva_mat.sq_contrato_fornecedor;
create table norva_mat.contrato_fornecedor (
  id_contrato_fornecedor       integer     primary key default nextval('norva_mat.sq_contrato_fornecedor'),
  codigo_fornecedor            integer     not null references norva_mat.fornecedor,
  codigo_empresa               integer     not null references norva_fis.empresa,
  data_validade                oracle.date not null,
  situacao                     varchar(1)  not null default 'A' check (situacao in ('A', 'I')),
  data_baixa                   oracle.date,
  tipo_frete                   varchar(1)  not null default 'C' check (tipo_frete in ('C', 'F', 'R')),
  prazo_entrega                integer     not null default 0 check (prazo_entrega >= 0),
  id_condicao_pagamento_compra integer     references norva_mat.condicao_pagamento_compra,
  sequencial_local_entrega     integer     references norva_mat.local_entrega
);
alter sequence norva_mat.sq_contrato_fornecedor owned by norva_mat.contrato_fornecedor.id_contrato_fornecedor;
create index on norva_mat.contrato_fornecedor (codigo_fornecedor);

create sequence norva_mat.sq_contrato_fornecedor_item;
create table norva_mat.contrato_fornecedor_item (
  id_contrato_fornecedor_item integer        primary key default nextval('norva_mat.sq_contrato_fornecedor_item'),
  id_contrato_fornecedor      integer        not null references norva_mat.contrato_fornecedor on delete cascade,
  codigo_material             integer        not null references norva_mat.material,
  valor_unitario              numeric(17, 6) not null check (valor_unitario >= 0),
  valor_imposto               numeric(15, 4) not null default 0 check (valor_imposto >= 0),
  unique (id_contrato_fornecedor, codigo_material)
);
alter sequence norva_mat.sq_contrato_fornecedor_item owned by norva_mat.contrato_fornecedor_item.id_contrato_fornecedor_item;
create index on norva_mat.contrato_fornecedor_item (codigo_material);

-- Goods receipts (entry notes) and their items.
create sequence norva_mat.sq_nota_entrada;
create table norva_mat.nota_entrada (
  sequencial_nota_entrada integer     primary key default nextval('norva_mat.sq_nota_entrada'),
  nota_entrada            integer     not null,
  codigo_empresa          integer     not null references norva_fis.empresa,
  codigo_fornecedor       integer     not null references norva_mat.fornecedor,
  data_emissao            oracle.date not null,
  data_entrada            oracle.date not null
);
alter sequence norva_mat.sq_nota_entrada owned by norva_mat.nota_entrada.sequencial_nota_entrada;
create index on norva_mat.nota_entrada (codigo_fornecedor);

create sequence norva_mat.sq_item_entrada;
create table norva_mat.item_entrada (
  sequencial_item_entrada integer        primary key default nextval('norva_mat.sq_item_entrada'),
  sequencial_nota_entrada integer        not null references norva_mat.nota_entrada on delete cascade,
  codigo_material         integer        not null references norva_mat.material,
  codigo_unidade_medida   varchar(6)     not null references norva_mat.unidade_medida,
  quantidade              numeric(15, 4) not null check (quantidade >= 0),
  quantidade_conversao    numeric(15, 4) not null default 0 check (quantidade_conversao >= 0),
  valor_unitario          numeric(17, 6) not null default 0,
  valor_total             numeric(15, 2) not null default 0
);
alter sequence norva_mat.sq_item_entrada owned by norva_mat.item_entrada.sequencial_item_entrada;
create index on norva_mat.item_entrada (codigo_material);
create index on norva_mat.item_entrada (sequencial_nota_entrada);

-- Outgoing notes and the returns of goods to suppliers that they document.
create sequence norva_mat.sq_nota_saida;
create table norva_mat.nota_saida (
  sequencial_nota_saida integer     primary key default nextval('norva_mat.sq_nota_saida'),
  numero_nota_saida     integer     not null,
  codigo_empresa        integer     not null references norva_fis.empresa,
  codigo_indice         integer     not null references norva_fin.indice,
  codigo_fornecedor     integer     references norva_mat.fornecedor,
  data_emissao          oracle.date not null
);
alter sequence norva_mat.sq_nota_saida owned by norva_mat.nota_saida.sequencial_nota_saida;

create sequence norva_mat.sq_nota_devolucao;
create table norva_mat.nota_devolucao (
  id_nota_devolucao       integer primary key default nextval('norva_mat.sq_nota_devolucao'),
  sequencial_nota_saida   integer not null references norva_mat.nota_saida,
  numero_nota_saida       integer not null,
  sequencial_nota_entrada integer references norva_mat.nota_entrada
);
alter sequence norva_mat.sq_nota_devolucao owned by norva_mat.nota_devolucao.id_nota_devolucao;

-- The return carries the number of its outgoing note; it is copied so both always agree.
create or replace function norva_mat.nota_devolucao_numero() returns trigger
language plpgsql as $$
begin
  select numero_nota_saida into new.numero_nota_saida
    from norva_mat.nota_saida where sequencial_nota_saida = new.sequencial_nota_saida;
  return new;
end $$;
create trigger nota_devolucao_numero before insert or update on norva_mat.nota_devolucao
  for each row execute function norva_mat.nota_devolucao_numero();

-- Company purchasing parameters, one row per company.
create sequence norva_mat.sq_parametro_materiais;
create table norva_mat.parametro_materiais (
  id_parametro_materiais       integer        primary key default nextval('norva_mat.sq_parametro_materiais'),
  codigo_empresa               integer        not null unique references norva_fis.empresa,
  permite_varios_vencedores    integer        not null default 0 check (permite_varios_vencedores in (0, 1)),
  utiliza_processo_web         integer        not null default 0 check (utiliza_processo_web in (0, 1)),
  url_processo_web             varchar(500),
  url_criptografia_cotacao     varchar(500),
  utiliza_normativa_brc        integer        not null default 0 check (utiliza_normativa_brc in (0, 1)),
  ativar_alcadas_compras       integer        check (ativar_alcadas_compras in (0, 1)),
  tipo_tolerancia_prazo_pagto  varchar(1)     not null default 'D' check (tipo_tolerancia_prazo_pagto in ('D', 'P')),
  valor_tolerancia_prazo_pagto numeric(9, 2)  not null default 0 check (valor_tolerancia_prazo_pagto >= 0),
  metodo_calc_prazo_entrega_oc varchar(1)     default 'E' check (metodo_calc_prazo_entrega_oc in ('E', 'A', 'V')),
  ativa_validacao_pagamento_oc integer        check (ativa_validacao_pagamento_oc in (0, 1)),
  tamanho_maximo_anexo         numeric(9, 2)  not null default 5 check (tamanho_maximo_anexo >= 0),
  imprime_prazo_pgto_oc        varchar(1)     not null default 'D',
  id_auto_texto_cotacao        integer        references norva.auto_texto,
  id_auto_texto_ordem_compra   integer        references norva.auto_texto,
  id_auto_texto_processo_web   integer        references norva.auto_texto,
  formato_assunto_mail         varchar(200),
  formato_mensagem_mail        varchar(4000),
  formato_assunto_web          varchar(200),
  formato_mensagem_web         varchar(4000),
  link_cotacao_web             varchar(500),
  assunto_mail_ordem_compra    varchar(200),
  mensagem_mail_ordem_compra   varchar(4000)
);
alter sequence norva_mat.sq_parametro_materiais owned by norva_mat.parametro_materiais.id_parametro_materiais;

-- Minimum number of participants for quotations whose highest offer total lies in a range.
create sequence norva_mat.sq_param_cotacao_participante;
create table norva_mat.parametro_cotacao_participante (
  id_param_cotacao_participante integer        primary key default nextval('norva_mat.sq_param_cotacao_participante'),
  id_parametro_materiais        integer        not null references norva_mat.parametro_materiais on delete cascade,
  valor_inicial                 numeric(15, 2) not null check (valor_inicial >= 0),
  valor_final                   numeric(15, 2) not null,
  quantidade_participante       integer        not null check (quantidade_participante > 0),
  check (valor_final >= valor_inicial)
);
alter sequence norva_mat.sq_param_cotacao_participante owned by norva_mat.parametro_cotacao_participante.id_param_cotacao_participante;

-- Approval rules of purchases (alçadas) that decide which supply conditions an order prints:
-- the general conditions of the company when a rule has imprime = 1, the special ones of a
-- family/group rule with imprime_condicoes = 1.
create sequence norva_mat.sq_alcada;
create table norva_mat.alcada (
  id_alcada      integer      primary key default nextval('norva_mat.sq_alcada'),
  codigo_empresa integer      not null references norva_fis.empresa,
  descricao      varchar(100) not null,
  imprime        integer      not null default 0 check (imprime in (0, 1))
);
alter sequence norva_mat.sq_alcada owned by norva_mat.alcada.id_alcada;

create sequence norva_mat.sq_alcada_especial;
create table norva_mat.alcada_especial (
  id_alcada_especial integer primary key default nextval('norva_mat.sq_alcada_especial'),
  codigo_empresa     integer not null references norva_fis.empresa,
  codigo_familia     integer not null,
  codigo_grupo       integer not null,
  imprime_condicoes  integer not null default 0 check (imprime_condicoes in (0, 1)),
  foreign key (codigo_familia, codigo_grupo) references norva_mat.grupo
);
alter sequence norva_mat.sq_alcada_especial owned by norva_mat.alcada_especial.id_alcada_especial;

-- Supply conditions printed on purchase orders: general ones (no special rule) and the special
-- conditions of a family/group rule.
create table norva_mat.condicoes_compra (
  codigo_empresa         integer       not null references norva_fis.empresa,
  codigo_condicao_compra integer       not null,
  descricao              varchar(1000) not null,
  id_alcada_especial     integer       references norva_mat.alcada_especial on delete cascade,
  primary key (codigo_empresa, codigo_condicao_compra)
);

reset role;
