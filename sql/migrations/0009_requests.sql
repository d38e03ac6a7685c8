-- Purchase requests and their attachments, the views the request screens and reports read,
-- and the participants of a purchase process as the history report sees them.
set local role "NORVA";

create sequence norva_mat.sq_solicitacao_compra;
create sequence norva_mat.sq_id_solicitacao_compra;

-- A request for one material, in one quantity, for one company. aprovado: P awaiting approval,
-- S approved, N not approved. tipo: 1 stock, 2 direct application. (ano_processo,
-- numero_processo) is the purchase process it joined; both null while it is in none, and both
-- become null again when the process is deleted. sequencial_solicitacao is the year followed by
-- the number, read as one figure (2007 and 32657 give 200732657).
create table norva_mat.solicitacao_compra (
  ano_solicitacao               integer        not null check (ano_solicitacao between 1900 and 9999),
  numero_solicitacao            integer        not null unique check (numero_solicitacao > 0),
  data                          oracle.date    not null default norva.sysdate(),
  codigo_empresa                integer        not null references norva_fis.empresa,
  codigo_material               integer        references norva_mat.material,
  quantidade                    numeric(15, 4) not null check (quantidade > 0),
  codigo_unidade_medida         varchar(6)     references norva_mat.unidade_medida,
  marca                         varchar(60),
  previsao_entrega              oracle.date,
  tipo                          integer        not null default 1 check (tipo in (1, 2)),
  forma                         integer        not null default 1,
  prioridade                    integer        not null default 0 check (prioridade in (0, 1)),
  aprovado                      varchar(1)     not null default 'P' check (aprovado in ('P', 'S', 'N')),
  autorizante                   varchar(30),
  data_aprovacao                oracle.date,
  codigo_usuario                varchar(30)    not null default upper(session_user),
  codigo_funcionario            integer        references norva_rh.funcionario,
  codigo_objeto_custo_orcamento integer        references norva_ger.objeto_custo,
  codigo_objeto_custo           integer        references norva_ger.objeto_custo,
  codigo_empenho                bigint,
  observacao                    varchar(1024),
  uso_interno                   varchar(250),
  codigo_almoxarifado           integer        references norva_mat.almoxarifado,
  sequencial_ordem_servico      integer        references norva_man.ordem_servico,
  ano_processo                  integer,
  numero_processo               integer,
  data_baixa                    oracle.date,
  usuario_baixa                 varchar(30),
  codigo_antigo                 varchar(30),
  usuario_redirecionamento      varchar(30),
  data_redirecionamento         oracle.date,
  id_item_compra                integer        references norva_mat.item_compra on delete set null,
  bk_usuario                    varchar(30),
  id_solicitacao_compra         integer        not null unique default nextval('norva_mat.sq_id_solicitacao_compra'),
  id_solicitacao_lote           integer,
  sequencial_solicitacao        bigint generated always as ((ano_solicitacao::text || numero_solicitacao::text)::bigint) stored,
  primary key (ano_solicitacao, numero_solicitacao),
  foreign key (ano_processo, numero_processo) references norva_mat.processo_compra on delete set null,
  check (previsao_entrega is null or previsao_entrega >= date_trunc('day', data)),
  check ((ano_processo is null) = (numero_processo is null)),
  check ((data_baixa is null) = (usuario_baixa is null))
);
alter sequence norva_mat.sq_id_solicitacao_compra owned by norva_mat.solicitacao_compra.id_solicitacao_compra;
create index on norva_mat.solicitacao_compra (ano_processo, numero_processo);
create index on norva_mat.solicitacao_compra (codigo_material);
create index on norva_mat.solicitacao_compra (codigo_empresa, aprovado) where ano_processo is null;
create index on norva_mat.solicitacao_compra (id_item_compra);
create trigger solicitacao_compra_zero_para_nulo before insert or update on norva_mat.solicitacao_compra
  for each row execute function norva.zero_para_nulo('ano_processo', 'numero_processo', 'sequencial_ordem_servico',
    'codigo_objeto_custo_orcamento', 'codigo_objeto_custo', 'codigo_almoxarifado', 'codigo_funcionario',
    'id_item_compra');

-- Files attached to a request; enviar_fornecedor = 1 sends them with the purchase documents.
-- They go with their request.
create sequence norva_mat.sq_solicitacao_compra_anexos;
create table norva_mat.solicitacao_compra_anexos (
  id_solicitacao_compra_anexos integer      primary key default nextval('norva_mat.sq_solicitacao_compra_anexos'),
  ano_solicitacao              integer      not null,
  numero_solicitacao           integer      not null,
  nome_arquivo                 varchar(255) not null,
  observacao                   varchar(200),
  anexo                        bytea,
  enviar_fornecedor            integer      not null default 1 check (enviar_fornecedor in (0, 1)),
  usuario                      varchar(30)  not null default upper(session_user),
  data                         oracle.date  not null default date_trunc('day', norva.sysdate()),
  foreign key (ano_solicitacao, numero_solicitacao) references norva_mat.solicitacao_compra on delete cascade
);
create index on norva_mat.solicitacao_compra_anexos (ano_solicitacao, numero_solicitacao);

-- Every request with the names behind its codes. ordem_compra is the number of the purchase
-- order that serves the request (through its order item, or an order of its process with an
-- item of its material), 0 while there is none. Under the unified chart of accounts the
-- commitment code is an account number, so its description comes from the chart.
create view norva_mat.v_solicitacao_compra_aberto as
  select s.ano_solicitacao, s.numero_solicitacao, s.data, s.codigo_empresa, s.codigo_material,
         s.quantidade, s.codigo_unidade_medida, s.marca, s.previsao_entrega, s.tipo, s.forma,
         s.prioridade, s.aprovado, s.autorizante, s.data_aprovacao, s.codigo_usuario,
         s.codigo_funcionario, s.codigo_objeto_custo_orcamento, s.codigo_objeto_custo,
         s.codigo_empenho, s.observacao, s.uso_interno, s.codigo_almoxarifado,
         s.sequencial_ordem_servico, s.ano_processo, s.numero_processo, s.data_baixa,
         s.usuario_baixa, s.codigo_antigo, s.usuario_redirecionamento, s.data_redirecionamento,
         s.id_item_compra, s.bk_usuario, s.id_solicitacao_compra, s.id_solicitacao_lote,
         s.sequencial_solicitacao,
         case when cfg.plano_contas_unificado = 1
              then (select cc.descricao from norva_fis.conta_contabil cc
                     where cc.conta = s.codigo_empenho and cc.codigo_empresa = s.codigo_empresa)
              else e.descricao
         end::varchar(100) as empenho,
         e.codigo_grupo_empenho,
         ge.descricao as grupo_empenho,
         m.nome as material,
         m.codigo_grupo,
         m.codigo_unidade_medida as unidade_medida_material,
         m.codigo_familia,
         f.nome as familia,
         g.nome as grupo,
         u.descricao as unidade_medida,
         coalesce((select ic.numero_ordem_compra from norva_mat.item_compra ic
                    where ic.id_item_compra = s.id_item_compra),
                  (select max(oc.numero_ordem_compra)
                     from norva_mat.ordem_compra oc
                     join norva_mat.item_compra ic
                       on ic.ano_ordem_compra = oc.ano_ordem_compra and ic.numero_ordem_compra = oc.numero_ordem_compra
                    where oc.ano_processo = s.ano_processo and oc.numero_processo = s.numero_processo
                      and ic.codigo_material = s.codigo_material),
                  0) as ordem_compra,
         os.descricao as descricao_ordem_servico
    from norva_mat.solicitacao_compra s
    cross join norva.config_norva cfg
    left join norva_mat.material m on m.codigo_material = s.codigo_material
    left join norva_mat.familia f on f.codigo_familia = m.codigo_familia
    left join norva_mat.grupo g on g.codigo_familia = m.codigo_familia and g.codigo_grupo = m.codigo_grupo
    left join norva_mat.unidade_medida u on u.codigo_unidade_medida = s.codigo_unidade_medida
    left join norva_ger.empenho e on e.codigo_empenho = s.codigo_empenho
    left join norva_ger.grupo_empenho ge on ge.codigo_grupo_empenho = e.codigo_grupo_empenho
    left join norva_man.ordem_servico os on os.sequencial_ordem_servico = s.sequencial_ordem_servico;

-- Requests as the consumption and purchase history report prints them.
create view norva_mat.v_historico_consumo_compra as
  select s.ano_solicitacao, s.numero_solicitacao, s.sequencial_solicitacao, s.codigo_empresa,
         fu.nome as solicitante, s.codigo_material, m.nome as material, g.nome as grupo,
         f.nome as familia, s.data, s.previsao_entrega, s.quantidade, s.codigo_unidade_medida,
         m.icms_entrada, m.ipi_entrada, m.icms_saida, m.ipi_saida, s.observacao
    from norva_mat.solicitacao_compra s
    left join norva_rh.funcionario fu on fu.codigo_funcionario = s.codigo_funcionario
    left join norva_mat.material m on m.codigo_material = s.codigo_material
    left join norva_mat.familia f on f.codigo_familia = m.codigo_familia
    left join norva_mat.grupo g on g.codigo_familia = m.codigo_familia and g.codigo_grupo = m.codigo_grupo;

-- Participants of a purchase process with their contact (the supplier's seller).
create view norva_mat.participante_compra as
  select c.ano_processo, c.numero_processo, cf.codigo_fornecedor, cf.id_cotacao_compra_fornecedor,
         cf.ordem, fo.nome_vendedor as vendedor, fo.fone
    from norva_mat.cotacao_compra_fornecedor cf
    join norva_mat.cotacao_compra c on c.id_cotacao_compra = cf.id_cotacao_compra
    join norva_mat.fornecedor fo on fo.codigo_fornecedor = cf.codigo_fornecedor;

reset role;
