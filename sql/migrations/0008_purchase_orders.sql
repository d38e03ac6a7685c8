-- Purchase orders generated from a closed quotation: headers, items, the instalments of each
-- supplier in a process, deliveries and manual approvals.
set local role "NORVA";

create sequence norva_mat.sq_numero_ordem_compra;
create sequence norva_mat.sq_ordem_compra;

-- One order per supplier and process. aprovado: null waiting, S approved, N rejected.
create table norva_mat.ordem_compra (
  ano_ordem_compra         integer        not null check (ano_ordem_compra between 1900 and 9999),
  numero_ordem_compra      integer        not null check (numero_ordem_compra > 0),
  sequencial_ordem_compra  integer        not null unique default nextval('norva_mat.sq_ordem_compra'),
  ano_processo             integer,
  numero_processo          integer,
  codigo_fornecedor        integer        not null references norva_mat.fornecedor,
  codigo_empresa           integer        not null references norva_fis.empresa,
  codigo_indice            integer        not null default 1 references norva_fin.indice,
  sequencial_local_entrega integer        references norva_mat.local_entrega,
  tipo_frete               varchar(1)     not null default 'C' check (tipo_frete in ('C', 'F', 'R')),
  data_emissao             oracle.date    not null,
  prazo_entrega            integer        not null default 0 check (prazo_entrega >= 0),
  previsao_entrega         oracle.date,
  aprovado                 varchar(1)     check (aprovado in ('S', 'N')),
  data_aprovado            oracle.date,
  enviada                  integer        not null default 0 check (enviada in (0, 1)),
  data_envio               oracle.date,
  data_baixa               oracle.date,
  observacao               varchar(4000),
  frete                    numeric(15, 2) not null default 0 check (frete >= 0),
  desconto                 numeric(15, 4) not null default 0,
  acrescimos               numeric(15, 4) not null default 0,
  ipi                      numeric(15, 2) not null default 0,
  valor_descontos          numeric(15, 2) not null default 0,
  valor_acrescimos         numeric(15, 2) not null default 0,
  valor_total              numeric(15, 2) not null default 0,
  usuario_criacao          varchar(30)    not null default upper(session_user),
  primary key (ano_ordem_compra, numero_ordem_compra),
  foreign key (ano_processo, numero_processo) references norva_mat.processo_compra
);
create index on norva_mat.ordem_compra (ano_processo, numero_processo);
alter sequence norva_mat.sq_ordem_compra owned by norva_mat.ordem_compra.sequencial_ordem_compra;

-- Order items; aprovado = 1 for the items that are shown and printed. id_cotacao_compra_material
-- is the winning offered item the line came from.
create sequence norva_mat.sq_item_compra;
create table norva_mat.item_compra (
  id_item_compra             integer        primary key default nextval('norva_mat.sq_item_compra'),
  ano_ordem_compra           integer        not null,
  numero_ordem_compra        integer        not null,
  codigo_material            integer        not null references norva_mat.material,
  codigo_unidade_medida      varchar(6)     not null references norva_mat.unidade_medida,
  quantidade                 numeric(15, 4) not null check (quantidade > 0),
  quantidade_recebida        numeric(15, 4) not null default 0 check (quantidade_recebida >= 0),
  valor_unitario             numeric(17, 6) not null default 0 check (valor_unitario >= 0),
  valor_total                numeric(18, 6) not null default 0,
  percentual_ipi             numeric(7, 4)  not null default 0,
  percentual_icms            numeric(7, 4)  not null default 0,
  valor_icms_st              numeric(15, 2) not null default 0,
  marca                      varchar(60),
  aprovado                   integer        not null default 1 check (aprovado in (0, 1)),
  id_cotacao_compra_material integer        references norva_mat.cotacao_compra_material on delete set null,
  foreign key (ano_ordem_compra, numero_ordem_compra) references norva_mat.ordem_compra on delete cascade
);
alter sequence norva_mat.sq_item_compra owned by norva_mat.item_compra.id_item_compra;
create index on norva_mat.item_compra (ano_ordem_compra, numero_ordem_compra);
create index on norva_mat.item_compra (codigo_material);

-- Instalments of a supplier in a process, one per payment form of its payment condition.
create table norva_mat.pagamento_compra (
  ano_processo           integer        not null,
  numero_processo        integer        not null,
  codigo_fornecedor      integer        not null references norva_mat.fornecedor,
  codigo_forma_pagamento integer        not null references norva_mat.forma_pagamento,
  data_vencimento        oracle.date    not null,
  valor_parcela          numeric(15, 2) not null check (valor_parcela >= 0),
  forma_pagamento        varchar(60),
  dados_pagamento        varchar(500),
  primary key (ano_processo, numero_processo, codigo_fornecedor, codigo_forma_pagamento),
  foreign key (ano_processo, numero_processo) references norva_mat.processo_compra
);

-- Deliveries: a receipt (entry note) that delivered an order. An order with deliveries cannot
-- be deleted.
create sequence norva_mat.sq_ordem_compra_entregue;
create table norva_mat.ordem_compra_entregue (
  id_ordem_compra_entregue integer     primary key default nextval('norva_mat.sq_ordem_compra_entregue'),
  ano_ordem_compra         integer     not null,
  numero_ordem_compra      integer     not null,
  sequencial_nota_entrada  integer     references norva_mat.nota_entrada,
  data_entrega             oracle.date not null default norva.sysdate(),
  foreign key (ano_ordem_compra, numero_ordem_compra) references norva_mat.ordem_compra
);
alter sequence norva_mat.sq_ordem_compra_entregue owned by norva_mat.ordem_compra_entregue.id_ordem_compra_entregue;
create index on norva_mat.ordem_compra_entregue (ano_ordem_compra, numero_ordem_compra);
create index on norva_mat.ordem_compra_entregue (sequencial_nota_entrada);

-- Manual approvals of an order, keyed by the order's sequencial_ordem_compra.
create sequence norva_mat.sq_aprovacao_ordem_compra;
create table norva_mat.aprovacao_ordem_compra (
  id_aprovacao_ordem_compra integer     primary key default nextval('norva_mat.sq_aprovacao_ordem_compra'),
  sequencial_ordem_compra   integer     not null references norva_mat.ordem_compra (sequencial_ordem_compra) on delete cascade,
  ano_ordem_compra          integer,
  numero_ordem_compra       integer,
  nome_usuario              varchar(30) not null,
  data                      oracle.date not null default norva.sysdate()
);
alter sequence norva_mat.sq_aprovacao_ordem_compra owned by norva_mat.aprovacao_ordem_compra.id_aprovacao_ordem_compra;
create index on norva_mat.aprovacao_ordem_compra (sequencial_ordem_compra);

reset role;
