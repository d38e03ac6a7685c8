-- Purchase processes and their quotation: participants (offer headers), offered items,
-- payment terms offered, the item change log and the process change history.
set local role "NORVA";

create sequence norva_mat.sq_numero_processo_compra;

-- The process header. situacao: D from creation, E once its orders were released for approval.
-- codigo_usuario is the suite user who created it (upper case, as all_users lists it).
create table norva_mat.processo_compra (
  ano_processo             integer       not null check (ano_processo between 1900 and 9999),
  numero_processo          integer       not null check (numero_processo > 0),
  data_abertura            oracle.date   not null check (data_abertura = date_trunc('day', data_abertura)),
  data_encerramento        oracle.date,
  descricao                varchar(200),
  situacao                 varchar(1)    not null default 'D' check (situacao in ('D', 'E')),
  codigo_usuario           varchar(30)   not null default upper(session_user),
  codigo_empresa           integer       not null references norva_fis.empresa,
  sequencial_local_entrega integer       not null references norva_mat.local_entrega,
  pos_for1                 numeric,
  pos_for2                 numeric,
  pos_for3                 numeric,
  pos_for4                 numeric,
  pos_for5                 numeric,
  redespacho               integer       not null default 0 check (redespacho in (0, 1)),
  primary key (ano_processo, numero_processo)
);
create index on norva_mat.processo_compra (codigo_empresa, data_abertura);

-- The creator is stored as all_users shows the account (upper case), whatever the client sent.
create or replace function norva_mat.processo_compra_usuario() returns trigger
language plpgsql as $$
begin
  new.codigo_usuario := upper(coalesce(new.codigo_usuario, session_user));
  return new;
end $$;
create trigger processo_compra_usuario before insert or update of codigo_usuario on norva_mat.processo_compra
  for each row execute function norva_mat.processo_compra_usuario();

-- Exactly one quotation per process.
create sequence norva_mat.sq_cotacao_compra;
create table norva_mat.cotacao_compra (
  id_cotacao_compra integer primary key default nextval('norva_mat.sq_cotacao_compra'),
  ano_processo      integer not null,
  numero_processo   integer not null,
  unique (ano_processo, numero_processo),
  foreign key (ano_processo, numero_processo) references norva_mat.processo_compra
);

-- Participants: one row per supplier invited to a quotation, numbered by ordem 1..n.
-- Deleting a participant removes its offered items and payment terms with it.
create sequence norva_mat.sq_cotacao_compra_fornecedor;
create table norva_mat.cotacao_compra_fornecedor (
  id_cotacao_compra_fornecedor integer        primary key default nextval('norva_mat.sq_cotacao_compra_fornecedor'),
  id_cotacao_compra            integer        not null references norva_mat.cotacao_compra,
  codigo_fornecedor            integer        not null references norva_mat.fornecedor,
  ordem                        integer        not null check (ordem > 0),
  codigo_moeda                 integer        not null default 1 references norva_fin.indice,
  tipo_frete                   varchar(1)     not null default 'C' check (tipo_frete in ('C', 'F', 'R')),
  valor_frete                  numeric(15, 2) not null default 0 check (valor_frete >= 0),
  desconto                     numeric(15, 4) not null default 0 check (desconto >= 0),
  tipo_desconto                varchar(1)     not null default 'P' check (tipo_desconto in ('P', 'V')),
  acrescimo                    numeric(15, 4) not null default 0 check (acrescimo >= 0),
  tipo_acrescimo               varchar(1)     not null default 'P' check (tipo_acrescimo in ('P', 'V')),
  prazo_entrega                integer        not null default 0 check (prazo_entrega >= 0),
  valor_total                  numeric(15, 2) not null default 0,
  encerrada                    integer        not null default 0 check (encerrada in (0, 1)),
  encerrada_web                integer        not null default 0 check (encerrada_web in (0, 1)),
  data_validade                oracle.date,
  observacao                   varchar(4000),
  observacao_fornecedor        varchar(4000),
  enviou_proposta              integer        not null default 0 check (enviou_proposta in (0, 1)),
  sequencial_local_entrega     integer        references norva_mat.local_entrega,
  id_condicao_pagamento_compra integer        references norva_mat.condicao_pagamento_compra,
  nome_anexo                   varchar(255),
  anexo                        bytea,
  formato_envio                varchar(1)     check (formato_envio in ('I', 'E', 'W')),
  unique (id_cotacao_compra, codigo_fornecedor),
  -- Checked at the end of each statement, so that renumbering 1..n in one update works.
  constraint cotacao_compra_fornecedor_ordem_unica unique (id_cotacao_compra, ordem) deferrable initially immediate
);
create index on norva_mat.cotacao_compra_fornecedor (codigo_fornecedor);

-- Offered items: one per participant and material, in the unit the supplier quotes.
create sequence norva_mat.sq_cotacao_compra_material;
create table norva_mat.cotacao_compra_material (
  id_cotacao_compra_material   integer        primary key default nextval('norva_mat.sq_cotacao_compra_material'),
  id_cotacao_compra_fornecedor integer        not null references norva_mat.cotacao_compra_fornecedor on delete cascade,
  codigo_material              integer        not null references norva_mat.material,
  codigo_unidade_medida        varchar(6)     references norva_mat.unidade_medida,
  quantidade                   numeric(15, 4) not null default 0 check (quantidade >= 0),
  quantidade_compra            numeric(15, 4) not null default 0 check (quantidade_compra >= 0),
  valor_unitario               numeric(17, 6) not null default 0 check (valor_unitario >= 0),
  tipo_imposto                 varchar(1)     check (tipo_imposto in ('P', 'V')),
  valor_imposto                numeric(15, 4) not null default 0,
  percentual_icms              numeric(7, 4)  not null default 0,
  valor_icms_st                numeric(15, 2) not null default 0,
  valor_acrescimo              numeric(15, 2) not null default 0,
  valor_desconto               numeric(15, 2) not null default 0,
  valor_total                  numeric(18, 6) not null default 0,
  vencedor                     integer        not null default 0 check (vencedor in (0, 1)),
  prazo_entrega                integer        not null default 0 check (prazo_entrega >= 0),
  marca                        varchar(60),
  id_contrato_fornecedor_item  integer        references norva_mat.contrato_fornecedor_item on delete set null,
  justificativa_quantidade     varchar(500),
  data_justificativa_qtd       oracle.date,
  usuario_justificativa_qtd    varchar(30),
  unique (id_cotacao_compra_fornecedor, codigo_material)
);
create index on norva_mat.cotacao_compra_material (codigo_material);

-- Payment terms offered by a participant.
create sequence norva_mat.sq_cotacao_compra_forma_pagar;
create table norva_mat.cotacao_compra_forma_pagar (
  id_cotacao_compra_forma_pagar integer primary key default nextval('norva_mat.sq_cotacao_compra_forma_pagar'),
  id_cotacao_compra_fornecedor  integer not null references norva_mat.cotacao_compra_fornecedor on delete cascade,
  id_condicao_pagamento_compra  integer not null references norva_mat.condicao_pagamento_compra
);
create index on norva_mat.cotacao_compra_forma_pagar (id_cotacao_compra_fornecedor);

-- Change log of offered items, written by the database; usuario NORVA_WEB marks a change the
-- supplier made on the web portal. Only observacao is edited afterwards.
create sequence norva_mat.sq_cotacao_compra_material_log;
create table norva_mat.cotacao_compra_material_log (
  id_cotacao_compra_material_log integer       primary key default nextval('norva_mat.sq_cotacao_compra_material_log'),
  id_cotacao_compra_material     integer       not null references norva_mat.cotacao_compra_material on delete cascade,
  data_alteracao                 oracle.date   not null default norva.sysdate(),
  usuario                        varchar(30)   not null default upper(session_user),
  nome_campo                     varchar(60)   not null,
  valor_anterior                 varchar(100),
  valor_atual                    varchar(100),
  observacao                     varchar(4000)
);
create index on norva_mat.cotacao_compra_material_log (id_cotacao_compra_material);

-- Logs every change of a quoted value of an offered item (not the derived total, the winner
-- flag or the quantity justification). It runs with the owner's rights: the log is the
-- database's record, which buyers read but never write.
create or replace function norva_mat.cotacao_compra_material_registra_log() returns trigger
language plpgsql security definer set search_path = pg_catalog, public as $$
declare
  antes jsonb := to_jsonb(old);
  depois jsonb := to_jsonb(new);
  campo text;
begin
  foreach campo in array array['quantidade', 'quantidade_compra', 'valor_unitario', 'codigo_unidade_medida',
                               'tipo_imposto', 'valor_imposto', 'percentual_icms', 'valor_icms_st',
                               'valor_acrescimo', 'valor_desconto', 'prazo_entrega', 'marca'] loop
    if (antes -> campo) is distinct from (depois -> campo) then
      insert into norva_mat.cotacao_compra_material_log
             (id_cotacao_compra_material, nome_campo, valor_anterior, valor_atual)
      values (new.id_cotacao_compra_material, upper(campo), antes ->> campo, depois ->> campo);
    end if;
  end loop;
  return null;
end $$;
create trigger cotacao_compra_material_registra_log after update on norva_mat.cotacao_compra_material
  for each row execute function norva_mat.cotacao_compra_material_registra_log();

-- Change history of a quotation: extensions (prorrogação) of delivery times and payment
-- conditions granted to participants after they closed their offer. Values are texts
-- holding numbers.
create sequence norva_mat.sq_hist_alt_cotacao_compra;
create table norva_mat.hist_alt_cotacao_compra (
  id_hist_alt_cotacao_compra integer     primary key default nextval('norva_mat.sq_hist_alt_cotacao_compra'),
  id_cotacao_compra          integer     not null references norva_mat.cotacao_compra on delete cascade,
  data_alteracao             oracle.date not null default norva.sysdate(),
  usuario                    varchar(30) not null default upper(session_user),
  nome_campo                 varchar(60) not null,
  valor_anterior             varchar(100),
  valor_atual                varchar(100)
);
create index on norva_mat.hist_alt_cotacao_compra (id_cotacao_compra);

create or replace function norva_mat.cotacao_compra_fornecedor_registra_prorrogacao() returns trigger
language plpgsql security definer set search_path = pg_catalog, public as $$
begin
  if old.encerrada = 1 and new.encerrada = 1 then
    if new.prazo_entrega is distinct from old.prazo_entrega then
      insert into norva_mat.hist_alt_cotacao_compra (id_cotacao_compra, nome_campo, valor_anterior, valor_atual)
      values (new.id_cotacao_compra, 'PRAZO_ENTREGA', old.prazo_entrega::text, new.prazo_entrega::text);
    end if;
    if new.id_condicao_pagamento_compra is distinct from old.id_condicao_pagamento_compra then
      insert into norva_mat.hist_alt_cotacao_compra (id_cotacao_compra, nome_campo, valor_anterior, valor_atual)
      values (new.id_cotacao_compra, 'ID_CONDICAO_PAGAMENTO_COMPRA',
              old.id_condicao_pagamento_compra::text, new.id_condicao_pagamento_compra::text);
    end if;
  end if;
  return null;
end $$;
create trigger cotacao_compra_fornecedor_registra_prorrogacao
  after update of prazo_entrega, id_condicao_pagamento_compra on norva_mat.cotacao_compra_fornecedor
  for each row execute function norva_mat.cotacao_compra_fornecedor_registra_prorrogacao();

reset role;
