-- Payable titles, their payments, supplier credits and the identification of credits against
-- payments; suppliers' payment data; approval workflows of purchases and their history.
set local role "NORVA";

-- Payable titles. tipo_desconto P: desconto is a percentage, otherwise an amount.
create sequence norva_fin.sq_titulo_pagar;
create table norva_fin.titulo_pagar (
  sequencial_titulo_pagar   integer        primary key default nextval('norva_fin.sq_titulo_pagar'),
  numero_titulo             varchar(20)    not null,
  numero_titulo_banco       varchar(60),
  valor                     numeric(15, 2) not null check (valor > 0),
  data_emissao              oracle.date    not null,
  data_vencimento           oracle.date    not null,
  data_vencimento_original  oracle.date,
  data_baixa                oracle.date,
  codigo_fornecedor         integer        not null references norva_mat.fornecedor,
  codigo_indice             integer        not null default 1 references norva_fin.indice,
  codigo_empresa            integer        not null references norva_fis.empresa,
  codigo_empresa_local      integer        not null references norva_fis.empresa,
  sequencial_especie_titulo integer        references norva_fin.especie_titulo,
  data_desconto             oracle.date,
  despesas                  numeric(15, 2) not null default 0,
  valor_juros               numeric(15, 2),
  multa                     numeric(15, 2) not null default 0,
  mora_diaria               numeric(15, 4) not null default 0,
  abatimento                numeric(15, 2),
  desconto                  numeric(15, 4) not null default 0,
  tipo_desconto             varchar(1),
  desconto_diario           numeric(15, 4)
);
alter sequence norva_fin.sq_titulo_pagar owned by norva_fin.titulo_pagar.sequencial_titulo_pagar;
create index on norva_fin.titulo_pagar (codigo_fornecedor) where data_baixa is null;
create index on norva_fin.titulo_pagar (numero_titulo);
create index on norva_fin.titulo_pagar (numero_titulo_banco);

-- Payments of titles: gross amount, two addition and two deduction slots with their accounts,
-- and the net amount.
create sequence norva_fin.sq_pagamento_fatura;
create table norva_fin.pagamento_fatura (
  id_pagamento_fatura     integer        primary key default nextval('norva_fin.sq_pagamento_fatura'),
  sequencial_titulo_pagar integer        not null references norva_fin.titulo_pagar,
  codigo_tipo_baixa       integer        not null references norva_fin.tipo_baixa,
  data                    oracle.date    not null,
  valor_bruto             numeric(15, 2) not null,
  acrescimo1              numeric(15, 2) not null default 0,
  acrescimo2              numeric(15, 2) not null default 0,
  desconto1               numeric(15, 2) not null default 0,
  desconto2               numeric(15, 2) not null default 0,
  valor_liquido           numeric(15, 2) not null,
  conta_acrescimo1        integer        references norva_fis.conta_contabil,
  conta_acrescimo2        integer        references norva_fis.conta_contabil,
  conta_desconto1         integer        references norva_fis.conta_contabil,
  conta_desconto2         integer        references norva_fis.conta_contabil
);
create index on norva_fin.pagamento_fatura (sequencial_titulo_pagar);

-- Supplier credits from returns of goods; identified (date and user set) once payments linked
-- to the credit add up to its value.
create sequence norva_fin.sq_credito_pagar;
create table norva_fin.credito_pagar (
  id_credito_pagar      integer        primary key default nextval('norva_fin.sq_credito_pagar'),
  codigo_fornecedor     integer        not null references norva_mat.fornecedor,
  codigo_tipo_baixa     integer        not null references norva_fin.tipo_baixa,
  id_nota_devolucao     integer        not null references norva_mat.nota_devolucao,
  data                  oracle.date    not null,
  valor                 numeric(15, 2) not null check (valor > 0),
  data_identificacao    oracle.date,
  usuario_identificacao varchar(30),
  check ((data_identificacao is null) = (usuario_identificacao is null))
);
alter sequence norva_fin.sq_credito_pagar owned by norva_fin.credito_pagar.id_credito_pagar;
create index on norva_fin.credito_pagar (codigo_fornecedor) where data_identificacao is null;

-- Title payments made with a credit; a link goes with its payment.
create sequence norva_fin.sq_credito_pagar_identificado;
create table norva_fin.credito_pagar_identificado (
  id_credito_pagar_identificado integer primary key default nextval('norva_fin.sq_credito_pagar_identificado'),
  id_credito_pagar              integer not null references norva_fin.credito_pagar,
  id_pagamento_fatura           integer not null unique references norva_fin.pagamento_fatura on delete cascade
);
create index on norva_fin.credito_pagar_identificado (id_credito_pagar);

-- A supplier's registered payment data. tipo_conta: 1 checking, 2 savings, 3 PIX key.
-- tipo_chave (PIX): 01 CPF/CNPJ, 02 e-mail, 03 phone, 04 random key, 05 QR code.
-- forma_lancamento: B bank slip (boleto), C bank credit, P PIX.
create sequence norva_fin.sq_fornecedor_dados_pagamento;
create table norva_fin.fornecedor_dados_pagamento (
  sequencial          integer      primary key default nextval('norva_fin.sq_fornecedor_dados_pagamento'),
  codigo_fornecedor   integer      not null references norva_mat.fornecedor on delete cascade,
  forma_pagamento     varchar(60)  not null,
  codigo_banco        varchar(5),
  agencia             varchar(10),
  digito_agencia      varchar(2),
  conta               varchar(20),
  digito_conta        varchar(2),
  tipo_conta          integer      check (tipo_conta in (1, 2, 3)),
  tipo_chave          varchar(2)   check (tipo_chave in ('01', '02', '03', '04', '05')),
  chave_pix           varchar(100),
  nome_favorecido     varchar(100),
  cpf_cnpj_favorecido varchar(20),
  tipo_pessoa         varchar(1)   check (tipo_pessoa in ('J', 'F')),
  forma_lancamento    varchar(1)   not null check (forma_lancamento in ('B', 'C', 'P'))
);
alter sequence norva_fin.sq_fornecedor_dados_pagamento owned by norva_fin.fornecedor_dados_pagamento.sequencial;
create index on norva_fin.fornecedor_dados_pagamento (codigo_fornecedor);

create view norva_fin.v_dados_forma_pagamento as
  select d.sequencial, d.codigo_fornecedor, d.forma_pagamento, d.codigo_banco, d.agencia,
         d.digito_agencia, d.conta, d.digito_conta, d.tipo_conta, d.tipo_chave,
         (case d.tipo_chave when '01' then 'CPF/CNPJ' when '02' then 'E-mail' when '03' then 'Celular'
                            when '04' then 'Chave Aleatória' when '05' then 'QR Code' end)::varchar(30)
           as descricao_tipo_chave,
         d.chave_pix, d.nome_favorecido, d.cpf_cnpj_favorecido, d.tipo_pessoa, d.forma_lancamento,
         (case
            when d.forma_lancamento = 'B' then 'Boleto bancário'
            when d.tipo_conta = 3 then concat_ws(' ', 'PIX', '(' || case d.tipo_chave when '01' then 'CPF/CNPJ'
                 when '02' then 'E-mail' when '03' then 'Celular' when '04' then 'Chave Aleatória'
                 when '05' then 'QR Code' end || ')', d.chave_pix)
            else concat_ws(' ', 'Banco', d.codigo_banco, 'Ag.', d.agencia || coalesce('-' || d.digito_agencia, ''),
                           case d.tipo_conta when 2 then 'C/P' else 'C/C' end,
                           d.conta || coalesce('-' || d.digito_conta, ''))
          end || coalesce(' - ' || d.nome_favorecido, ''))::varchar(500) as dados_pagamentos
    from norva_fin.fornecedor_dados_pagamento d;

-- Approval workflows of purchases per company: rules by family/group for stock requests and by
-- cost object for direct-application requests. alcada_valor 0: fixed levels (nivel_1..4 on the
-- rule), 1: levels by value band (the _valor tables).
create sequence norva_ger.sq_alcada_wf;
create table norva_ger.alcada_wf (
  id_alcada_wf   integer      primary key default nextval('norva_ger.sq_alcada_wf'),
  codigo_empresa integer      not null references norva_fis.empresa,
  descricao      varchar(100) not null
);
alter sequence norva_ger.sq_alcada_wf owned by norva_ger.alcada_wf.id_alcada_wf;

create sequence norva_ger.sq_alcada_wf_grupo;
create table norva_ger.alcada_wf_grupo (
  id_alcada_wf_grupo integer     primary key default nextval('norva_ger.sq_alcada_wf_grupo'),
  id_alcada_wf       integer     not null references norva_ger.alcada_wf on delete cascade,
  codigo_familia     integer     not null,
  codigo_grupo       integer     not null,
  alcada_valor       integer     not null default 0 check (alcada_valor in (0, 1)),
  nivel_1            varchar(30),
  nivel_2            varchar(30),
  nivel_3            varchar(30),
  nivel_4            varchar(30),
  foreign key (codigo_familia, codigo_grupo) references norva_mat.grupo
);
alter sequence norva_ger.sq_alcada_wf_grupo owned by norva_ger.alcada_wf_grupo.id_alcada_wf_grupo;
create index on norva_ger.alcada_wf_grupo (id_alcada_wf, codigo_familia, codigo_grupo);

create sequence norva_ger.sq_alcada_wf_grupo_valor;
create table norva_ger.alcada_wf_grupo_valor (
  id_alcada_wf_grupo_valor integer        primary key default nextval('norva_ger.sq_alcada_wf_grupo_valor'),
  id_alcada_wf_grupo       integer        not null references norva_ger.alcada_wf_grupo on delete cascade,
  alcada_valor             numeric(15, 2) not null check (alcada_valor >= 0),
  nivel_1                  varchar(30),
  nivel_2                  varchar(30),
  nivel_3                  varchar(30),
  nivel_4                  varchar(30)
);
alter sequence norva_ger.sq_alcada_wf_grupo_valor owned by norva_ger.alcada_wf_grupo_valor.id_alcada_wf_grupo_valor;
create index on norva_ger.alcada_wf_grupo_valor (id_alcada_wf_grupo);

create sequence norva_ger.sq_alcada_wf_custo;
create table norva_ger.alcada_wf_custo (
  id_alcada_wf_custo  integer     primary key default nextval('norva_ger.sq_alcada_wf_custo'),
  id_alcada_wf        integer     not null references norva_ger.alcada_wf on delete cascade,
  codigo_objeto_custo integer     not null references norva_ger.objeto_custo,
  alcada_valor        integer     not null default 0 check (alcada_valor in (0, 1)),
  nivel_1             varchar(30),
  nivel_2             varchar(30),
  nivel_3             varchar(30),
  nivel_4             varchar(30)
);
alter sequence norva_ger.sq_alcada_wf_custo owned by norva_ger.alcada_wf_custo.id_alcada_wf_custo;
create index on norva_ger.alcada_wf_custo (id_alcada_wf, codigo_objeto_custo);

create sequence norva_ger.sq_alcada_wf_custo_valor;
create table norva_ger.alcada_wf_custo_valor (
  id_alcada_wf_custo_valor integer        primary key default nextval('norva_ger.sq_alcada_wf_custo_valor'),
  id_alcada_wf_custo       integer        not null references norva_ger.alcada_wf_custo on delete cascade,
  alcada_valor             numeric(15, 2) not null check (alcada_valor >= 0),
  nivel_1                  varchar(30),
  nivel_2                  varchar(30),
  nivel_3                  varchar(30),
  nivel_4                  varchar(30)
);
alter sequence norva_ger.sq_alcada_wf_custo_valor owned by norva_ger.alcada_wf_custo_valor.id_alcada_wf_custo_valor;
create index on norva_ger.alcada_wf_custo_valor (id_alcada_wf_custo);

-- Answers given in approval workflows. id_tabela_base 2: purchase orders (chave is the order's
-- sequencial_ordem_compra); resposta A approved, R rejected.
create sequence norva_ger.sq_historico_workflow;
create table norva_ger.historico_workflow (
  id_historico_workflow integer       primary key default nextval('norva_ger.sq_historico_workflow'),
  id_tabela_base        integer       not null,
  chave                 integer       not null,
  username              varchar(30)   not null,
  resposta              varchar(1)    not null check (resposta in ('A', 'R')),
  data                  oracle.date   not null default norva.sysdate(),
  observacao            varchar(1000)
);
alter sequence norva_ger.sq_historico_workflow owned by norva_ger.historico_workflow.id_historico_workflow;
create index on norva_ger.historico_workflow (id_tabela_base, chave);

reset role;
