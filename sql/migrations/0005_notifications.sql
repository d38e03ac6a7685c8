-- The e-mail notification queue: kinds of notification process, text templates, queued
-- notifications and their attachments. A service of the suite outside this module reads the
-- queue and sends the mails.
set local role "NORVA";

-- Kinds of notification process: 1 financial, 2 purchase orders.
create table norva.processo_notificacao (
  id_processo_notificacao integer      primary key,
  descricao               varchar(100) not null,
  remetente_default       varchar(200)
);

create sequence norva.sq_auto_texto;
create table norva.auto_texto (
  id_auto_texto           integer       primary key default nextval('norva.sq_auto_texto'),
  nome                    varchar(100)  not null,
  assunto                 varchar(200)  not null,
  mensagem                varchar(4000) not null,
  id_processo_notificacao integer       references norva.processo_notificacao
);
alter sequence norva.sq_auto_texto owned by norva.auto_texto.id_auto_texto;

-- One row per recipient; enviado stays 0 until the mail service has sent it.
create sequence norva.sq_notificacao;
create table norva.notificacao (
  id_notificacao          integer       primary key default nextval('norva.sq_notificacao'),
  id_processo_notificacao integer       references norva.processo_notificacao,
  data_criacao            oracle.date   not null,
  usuario_criacao         varchar(30)   not null,
  tipo                    varchar(1)    not null default 'E',
  remetente               varchar(200)  not null,
  destinatario            varchar(4000) not null,
  assunto                 varchar(500)  not null,
  mensagem                text          not null,
  enviado                 integer       not null default 0 check (enviado in (0, 1)),
  data_envio              oracle.date,
  tabela                  varchar(100),
  chave                   varchar(100),
  codigo_empresa          integer       references norva_fis.empresa
);
create index on norva.notificacao (enviado) where enviado = 0;

create sequence norva.sq_notificacao_anexo;
create table norva.notificacao_anexo (
  id_notificacao_anexo integer      primary key default nextval('norva.sq_notificacao_anexo'),
  id_notificacao       integer      not null references norva.notificacao on delete cascade,
  anexo                bytea        not null,
  nome_arquivo         varchar(255) not null
);
create index on norva.notificacao_anexo (id_notificacao);

reset role;
