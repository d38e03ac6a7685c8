-- Companies, the registry of entities (every customer, supplier, carrier, representative and
-- employee), employees, cost objects and commitments, and the suite's configuration row.
set local role "NORVA";

-- Companies of the group. The mail-server settings are read by the screens; the password of
-- the mail account is never stored here (the suite's mail service keeps its own credentials),
-- so senha_autenticacao only exists for the statements that read it and is always null.
create table norva_fis.empresa (
  codigo_empresa                integer      primary key check (codigo_empresa > 0),
  razao_social                  varchar(100) not null,
  nome_fantasia                 varchar(60),
  cnpj                          varchar(20),
  inscricao_estadual            varchar(20),
  endereco                      varchar(100),
  numero                        varchar(10),
  bairro                        varchar(60),
  cidade                        varchar(60),
  uf                            varchar(2),
  cep                           varchar(9),
  fone                          varchar(20),
  fax                           varchar(20),
  logotipo                      bytea,
  smtp                          varchar(100),
  porta                         integer,
  e_mail_comprador              varchar(200),
  host_smtp                     varchar(100),
  porta_smtp                    integer,
  e_mail                        varchar(200),
  host_pop3                     varchar(100),
  porta_pop3                    integer,
  possui_conexao_segura_ssl     integer      not null default 0 check (possui_conexao_segura_ssl in (0, 1)),
  utiliza_autenticacao_servidor integer      not null default 0 check (utiliza_autenticacao_servidor in (0, 1)),
  senha_autenticacao            varchar(100) check (senha_autenticacao is null),
  gravar_senha_autenticacao     integer      not null default 0 check (gravar_senha_autenticacao = 0),
  ativa                         integer      not null default 1 check (ativa in (0, 1))
);
comment on column norva_fis.empresa.senha_autenticacao is
  'Always null: mail credentials belong to the notification service, not to the database.';

-- Branches: codigo_empresa_filial is a branch of codigo_empresa.
create table norva_fis.filial (
  codigo_empresa        integer not null references norva_fis.empresa,
  codigo_empresa_filial integer not null references norva_fis.empresa,
  primary key (codigo_empresa, codigo_empresa_filial)
);

-- Chart of accounts: conta is the account number users type, codigo_conta_contabil the
-- internal key; an account with children (codigo_conta_pai pointing at it) is not a leaf.
create sequence norva_fis.sq_conta_contabil;
create table norva_fis.conta_contabil (
  codigo_conta_contabil integer      primary key default nextval('norva_fis.sq_conta_contabil'),
  conta                 bigint       not null,
  descricao             varchar(100) not null,
  codigo_empresa        integer      not null references norva_fis.empresa,
  codigo_conta_pai      integer      references norva_fis.conta_contabil,
  unique (codigo_empresa, conta)
);
create index on norva_fis.conta_contabil (codigo_conta_pai);
alter sequence norva_fis.sq_conta_contabil owned by norva_fis.conta_contabil.codigo_conta_contabil;

-- Registry entities.
create sequence norva_ven.sq_entidade;
create table norva_ven.entidade (
  id_entidade     integer      primary key default nextval('norva_ven.sq_entidade'),
  codigo_entidade integer      not null unique,
  nome            varchar(100) not null,
  fantasia        varchar(60),
  tipo_pessoa     varchar(1)   not null default 'J' check (tipo_pessoa in ('J', 'F')),
  cnpj_cpf        varchar(20),
  fone            varchar(15),
  fax             varchar(15),
  e_mail          varchar(200),
  ativa           integer      not null default 1 check (ativa in (0, 1))
);
alter sequence norva_ven.sq_entidade owned by norva_ven.entidade.id_entidade;

create view norva_ven.v_entidade as
  select id_entidade, codigo_entidade, nome, fantasia, tipo_pessoa, cnpj_cpf, fone, fax, e_mail, ativa
    from norva_ven.entidade;

-- Roles an entity plays: 1 customer, 2 representative, 3 supplier, 4 carrier, 7 employee.
create table norva_ven.tipo_entidade (
  id_tipo_entidade     integer     primary key,
  codigo_tipo_entidade integer     not null unique,
  descricao            varchar(60) not null
);

create table norva_ven.relacionamento_entidade (
  id_entidade      integer not null references norva_ven.entidade on delete cascade,
  id_tipo_entidade integer not null references norva_ven.tipo_entidade,
  primary key (id_entidade, id_tipo_entidade)
);

-- Addresses of an entity by kind: FI Financeiro, FA Faturamento, CO Comercial, EX Exportação,
-- PE Pessoal, CP Compras, any other kind file transfer.
create sequence norva_ven.sq_entidade_email;
create table norva_ven.entidade_email (
  id_entidade_email integer      primary key default nextval('norva_ven.sq_entidade_email'),
  id_entidade       integer      not null references norva_ven.entidade on delete cascade,
  tipo_mail         varchar(2)   not null,
  email             varchar(200) not null
);
create index on norva_ven.entidade_email (id_entidade, tipo_mail);

create sequence norva_ven.sq_transportadora;
create table norva_ven.transportadora (
  codigo_transportadora integer      primary key default nextval('norva_ven.sq_transportadora'),
  id_entidade           integer      not null references norva_ven.entidade,
  razao_social          varchar(100) not null,
  telefone              varchar(15),
  fax                   varchar(15)
);
alter sequence norva_ven.sq_transportadora owned by norva_ven.transportadora.codigo_transportadora;

create sequence norva_fin.sq_cliente;
create table norva_fin.cliente (
  codigo_cliente integer      primary key default nextval('norva_fin.sq_cliente'),
  id_entidade    integer      not null references norva_ven.entidade,
  razao_social   varchar(100) not null,
  nome_fantazia  varchar(60),
  fone           varchar(15),
  fax            varchar(15),
  e_mail         varchar(200)
);
alter sequence norva_fin.sq_cliente owned by norva_fin.cliente.codigo_cliente;

create sequence norva_fin.sq_representante;
create table norva_fin.representante (
  codigo_representante integer      primary key default nextval('norva_fin.sq_representante'),
  id_entidade          integer      not null references norva_ven.entidade,
  razao_social         varchar(100) not null,
  nome_fantasia        varchar(60),
  fone                 varchar(15),
  fax                  varchar(15),
  e_mail               varchar(200)
);
alter sequence norva_fin.sq_representante owned by norva_fin.representante.codigo_representante;

-- Employees; username is the suite user (database role) of the employee, upper case.
create table norva_rh.funcionario (
  codigo_funcionario          integer      primary key,
  nome                        varchar(100) not null,
  id_entidade                 integer      references norva_ven.entidade,
  username                    varchar(30)  unique check (username = upper(username)),
  codigo_empresa              integer      references norva_fis.empresa,
  permite_prorrogar_entr_venc integer      not null default 0 check (permite_prorrogar_entr_venc in (0, 1)),
  ativo                       integer      not null default 1 check (ativo in (0, 1))
);
create index on norva_rh.funcionario (id_entidade);

-- Cost objects and commitments (consumption classification of requests).
create table norva_ger.objeto_custo (
  codigo_objeto_custo integer      primary key,
  descricao           varchar(100) not null,
  codigo_empresa      integer      references norva_fis.empresa,
  ativo               integer      not null default 1 check (ativo in (0, 1))
);

create table norva_ger.grupo_empenho (
  codigo_grupo_empenho integer      primary key,
  descricao            varchar(100) not null
);

create table norva_ger.empenho (
  codigo_empenho       bigint       primary key,
  descricao            varchar(100) not null,
  codigo_grupo_empenho integer      references norva_ger.grupo_empenho
);

-- Maintenance service orders (direct-application requests may name one).
create table norva_man.ordem_servico (
  sequencial_ordem_servico integer      primary key,
  descricao                varchar(200) not null,
  codigo_empresa           integer      references norva_fis.empresa
);

-- Suite configuration: exactly one row, one column per setting.
create table norva.config_norva (
  id_config_norva              integer     primary key default 1 check (id_config_norva = 1),
  ativa_log_auditoria          integer     not null default 0,
  data_solicitacao_compra      integer     not null default 0,
  utiliza_replicacao_dados     integer     not null default 0,
  plano_contas_unificado       integer     not null default 0 check (plano_contas_unificado in (0, 1)),
  utiliza_grupo_contas         integer     not null default 0 check (utiliza_grupo_contas in (0, 1)),
  utiliza_baixa_solicit_compra integer     not null default 0 check (utiliza_baixa_solicit_compra in (0, 1)),
  codigo_pais_empresa          integer     not null default 1058,
  mascara_cnpj                 varchar(30) not null default '00.000.000/0000-00;0;',
  moeda_nacional               integer     not null default 1,
  moeda_estrangeira1           integer
);
insert into norva.config_norva default values;

-- Audit log of changes the suite traces.
create sequence norva.sq_log_norva;
create table norva.log_norva (
  id_log_norva integer       primary key default nextval('norva.sq_log_norva'),
  usuario      varchar(30)   not null,
  data         oracle.date   not null,
  form         varchar(100),
  action       varchar(30),
  observacao   varchar(4000)
);
alter sequence norva.sq_log_norva owned by norva.log_norva.id_log_norva;
create index on norva.log_norva (data);

reset role;
