-- Demo company group: delivery places, notification processes and text templates, the
-- companies' purchasing parameters and participant minimums, approval-level rules, printed
-- supply conditions, supply contracts and the suite users' companies and rights.

insert into norva_mat.local_entrega
  (sequencial_local_entrega, descricao_local, local_default, codigo_empresa, endereco, numero, bairro, cidade, uf, cep,
   cnpj, inscricao_estadual)
select v.seq, v.descricao, v.padrao, e.codigo_empresa, v.endereco, v.numero, v.bairro, e.cidade, e.uf, v.cep,
       e.cnpj, e.inscricao_estadual
  from (values
    (1, 'ALMOXARIFADO CENTRAL - CURITIBA', 1, 1, 'AV. DAS INDÚSTRIAS', '4150', 'CIDADE INDUSTRIAL', '81290-000'),
    (2, 'DOCA DE RECEBIMENTO DE INSUMOS - CURITIBA', 0, 1, 'RUA JOSÉ RODRIGUES PINHEIRO', '980', 'CIDADE INDUSTRIAL', '81290-410'),
    (3, 'ALMOXARIFADO - FILIAL CHAPECÓ', 0, 2, 'RUA FREI BRUNO', '1280', 'EFAPI', '89809-000'),
    (4, 'CD SERRA AZUL - JOINVILLE', 0, 3, 'RUA DONA FRANCISCA', '8300', 'ZONA INDUSTRIAL NORTE', '89219-600'),
    (5, 'OFICINA DE MANUTENÇÃO (PORTÃO 3) - CURITIBA', 0, 1, 'AV. DAS INDÚSTRIAS', '4150', 'CIDADE INDUSTRIAL', '81290-000')
  ) v(seq, descricao, padrao, empresa, endereco, numero, bairro, cep)
  join norva_fis.empresa e on e.codigo_empresa = v.empresa;

-- Kinds of notification: 1 financial (FI addresses), 2 purchasing (CP addresses).
insert into norva.processo_notificacao (id_processo_notificacao, descricao, remetente_default) values
  (1, 'FINANCEIRO', 'financeiro@campodourado.com.br'),
  (2, 'COMPRAS', 'compras@campodourado.com.br')
on conflict (id_processo_notificacao) do update set remetente_default = excluded.remetente_default;

insert into norva.auto_texto (id_auto_texto, nome, assunto, mensagem, id_processo_notificacao) values
  (1, 'CONVITE PARA COTAÇÃO POR E-MAIL',
   'Solicitação de cotação - Processo <NUMERO_PROCESSO> - <RAZAO_SOCIAL_EMPRESA>',
   E'Prezado(a) <NOME_VENDEDOR>,\n\nA <RAZAO_SOCIAL_EMPRESA> solicita a sua proposta para os materiais relacionados no arquivo anexo (<LISTA_ANEXO>), referente ao processo de compra <NUMERO_PROCESSO>.\n\nPor favor, informe preço unitário, impostos, prazo de entrega e condição de pagamento e devolva a proposta em até 3 dias úteis.\n\nAtenciosamente,\n<NOME_COMPRADOR>\nSuprimentos - <RAZAO_SOCIAL_EMPRESA>\n<E_MAIL_COMPRADOR> - <FONE_EMPRESA>\n<ENDERECO_EMPRESA>',
   2),
  (2, 'CONVITE PARA COTAÇÃO NO PORTAL DO FORNECEDOR',
   'Convite para cotação no Portal do Fornecedor - Processo <NUMERO_PROCESSO>',
   E'Prezado(a) <NOME_VENDEDOR>,\n\nA <RAZAO_SOCIAL_EMPRESA> convida a <RAZAO_SOCIAL_FORNECEDOR> a participar do processo de compra <NUMERO_PROCESSO>.\n\nAcesse o link abaixo para informar os seus preços diretamente no Portal do Fornecedor:\n<LINK_COTACAO>\n\nAtenciosamente,\n<NOME_COMPRADOR>\n<E_MAIL_COMPRADOR> - <FONE_EMPRESA>',
   2),
  (3, 'ENVIO DE ORDEM DE COMPRA',
   'Ordem de Compra <NUMERO_ORDEM_COMPRA> - <RAZAO_SOCIAL_EMPRESA>',
   E'Prezado(a) <NOME_VENDEDOR>,\n\nSegue em anexo a ordem de compra <NUMERO_ORDEM_COMPRA> (processo <NUMERO_PROCESSO>) emitida pela <RAZAO_SOCIAL_EMPRESA> para a <RAZAO_SOCIAL_FORNECEDOR>.\n\nArquivos anexos: <LISTA_ANEXO>\n\nSolicitamos confirmar o recebimento e o prazo de entrega. A nota fiscal deve informar o número da ordem de compra.\n\nEndereço de faturamento: <ENDERECO_EMPRESA>\n\nAtenciosamente,\n<NOME_COMPRADOR>\n<E_MAIL_COMPRADOR> - <FONE_EMPRESA>',
   2),
  (4, 'COBRANÇA DE PRAZO DE ENTREGA',
   'Ordem de Compra <NUMERO_ORDEM_COMPRA> - entrega em atraso',
   E'Prezado(a) <NOME_VENDEDOR>,\n\nA ordem de compra <NUMERO_ORDEM_COMPRA> está com a entrega em atraso. Por favor, informe a nova previsão de entrega.\n\nAtenciosamente,\n<NOME_COMPRADOR>',
   2),
  (5, 'AVISO DE PAGAMENTO',
   'Aviso de pagamento - <RAZAO_SOCIAL_EMPRESA>',
   E'Prezados,\n\nInformamos que o pagamento dos títulos relacionados foi programado.\n\nDepartamento Financeiro\n<RAZAO_SOCIAL_EMPRESA>',
   1);

-- Purchasing parameters. The head office uses the supplier portal, BRC rules, approval levels
-- and payment validation; the branch counts lead times from the approval and tolerates 10% on
-- payment terms; the logistics company counts from the sending and has no BRC rule.
insert into norva_mat.parametro_materiais
  (id_parametro_materiais, codigo_empresa, permite_varios_vencedores, utiliza_processo_web, url_processo_web,
   url_criptografia_cotacao, utiliza_normativa_brc, ativar_alcadas_compras, tipo_tolerancia_prazo_pagto,
   valor_tolerancia_prazo_pagto, metodo_calc_prazo_entrega_oc, ativa_validacao_pagamento_oc, tamanho_maximo_anexo,
   imprime_prazo_pgto_oc, id_auto_texto_cotacao, id_auto_texto_ordem_compra, id_auto_texto_processo_web,
   formato_assunto_mail, formato_mensagem_mail, formato_assunto_web, formato_mensagem_web, link_cotacao_web,
   assunto_mail_ordem_compra, mensagem_mail_ordem_compra)
values
  (1, 1, 1, 1, 'https://fornecedores.campodourado.com.br/cotacao/',
   'https://fornecedores.campodourado.com.br/api/link-cotacao/', 1, 1, 'D', 5, 'E', 1, 5, 'D', 1, 3, 2,
   'Cotação <NUMERO_PROCESSO>', 'Segue a solicitação de cotação do processo <NUMERO_PROCESSO>.',
   'Convite - Portal do Fornecedor', 'Acesse <LINK_COTACAO> para informar os preços.',
   'https://fornecedores.campodourado.com.br', 'Ordem de Compra <NUMERO_ORDEM_COMPRA>',
   'Segue a ordem de compra <NUMERO_ORDEM_COMPRA>.'),
  (2, 2, 0, 0, null, null, 1, 0, 'P', 10, 'A', 0, 3, 'P', 1, 3, null,
   'Cotação <NUMERO_PROCESSO>', 'Segue a solicitação de cotação do processo <NUMERO_PROCESSO>.', null, null,
   'https://fornecedores.campodourado.com.br', 'Ordem de Compra <NUMERO_ORDEM_COMPRA>',
   'Segue a ordem de compra <NUMERO_ORDEM_COMPRA>.'),
  (3, 3, 0, 0, null, null, 0, 1, 'D', 3, 'V', 0, 10, 'D', 1, 3, null,
   'Cotação <NUMERO_PROCESSO>', 'Segue a solicitação de cotação do processo <NUMERO_PROCESSO>.', null, null,
   null, 'Ordem de Compra <NUMERO_ORDEM_COMPRA>', 'Segue a ordem de compra <NUMERO_ORDEM_COMPRA>.');

-- Minimum participants by the highest offer total of a quotation.
insert into norva_mat.parametro_cotacao_participante
  (id_parametro_materiais, valor_inicial, valor_final, quantidade_participante)
select p.id_parametro_materiais, v.ini, v.fim, v.qtde
  from norva_mat.parametro_materiais p
  cross join (values (0, 2000, 1), (2000.01, 20000, 2), (20000.01, 9999999999999.99, 3)) v(ini, fim, qtde);

-- Approval levels (alçadas). Per company one workflow for stock purchases (rules per family
-- and group) and one for direct application (rules per cost object). Production materials
-- are approved by value bands, everything else by fixed levels. At the head office the IT
-- supplies group and the IT cost object have no rule, so their requests cannot join a process.
insert into norva_ger.alcada_wf (id_alcada_wf, codigo_empresa, descricao)
select e.codigo_empresa * 10 + k.n, e.codigo_empresa,
       case k.n when 1 then 'ALÇADA DE COMPRAS - ESTOQUE' else 'ALÇADA DE COMPRAS - APLICAÇÃO DIRETA' end
  from norva_fis.empresa e cross join (values (1), (2)) k(n)
 where e.codigo_empresa in (1, 3);

insert into norva_ger.alcada_wf_grupo (id_alcada_wf, codigo_familia, codigo_grupo, alcada_valor, nivel_1, nivel_2, nivel_3, nivel_4)
select w.id_alcada_wf, g.codigo_familia, g.codigo_grupo,
       case when g.codigo_familia in (1, 2) then 1 else 0 end,
       case when g.codigo_familia in (1, 2) then null
            when g.codigo_familia in (5, 6, 8) then 'SUPERVISOR DE MANUTENÇÃO'
            else 'COORDENADOR DE ÁREA' end,
       case when g.codigo_familia in (1, 2) then null else 'GERENTE DE SUPRIMENTOS' end,
       null, null
  from norva_ger.alcada_wf w
  cross join norva_mat.grupo g
 where w.id_alcada_wf % 10 = 1
   and not (w.codigo_empresa = 1 and g.codigo_familia = 7 and g.codigo_grupo = 2);

insert into norva_ger.alcada_wf_grupo_valor (id_alcada_wf_grupo, alcada_valor, nivel_1, nivel_2, nivel_3, nivel_4)
select r.id_alcada_wf_grupo, v.valor, 'GERENTE DE SUPRIMENTOS', v.n2, v.n3, null
  from norva_ger.alcada_wf_grupo r
  cross join (values (0, null, null), (10000, 'DIRETOR INDUSTRIAL', null),
                     (50000, 'DIRETOR INDUSTRIAL', 'DIRETOR FINANCEIRO')) v(valor, n2, n3)
 where r.alcada_valor = 1;

insert into norva_ger.alcada_wf_custo (id_alcada_wf, codigo_objeto_custo, alcada_valor, nivel_1, nivel_2)
select w.id_alcada_wf, o.codigo_objeto_custo,
       case when o.codigo_objeto_custo % 100 = 4 then 1 else 0 end,
       case when o.codigo_objeto_custo % 100 = 4 then null
            when o.codigo_objeto_custo % 100 in (1, 2, 3) then 'GERENTE DE PRODUÇÃO'
            else 'GESTOR DA ÁREA' end,
       case when o.codigo_objeto_custo % 100 = 4 then null else 'GERENTE DE SUPRIMENTOS' end
  from norva_ger.alcada_wf w
  join norva_ger.objeto_custo o on o.codigo_empresa = w.codigo_empresa
 where w.id_alcada_wf % 10 = 2
   and o.codigo_objeto_custo <> 108;

insert into norva_ger.alcada_wf_custo_valor (id_alcada_wf_custo, alcada_valor, nivel_1, nivel_2)
select r.id_alcada_wf_custo, v.valor, 'SUPERVISOR DE MANUTENÇÃO', v.n2
  from norva_ger.alcada_wf_custo r
  cross join (values (0, 'GERENTE DE SUPRIMENTOS'), (15000, 'DIRETOR INDUSTRIAL')) v(valor, n2)
 where r.alcada_valor = 1;

-- Supply conditions printed on the orders: the general ones of each company, and special ones
-- for food-contact packaging and ingredients at the head office.
insert into norva_mat.alcada (codigo_empresa, descricao, imprime)
select codigo_empresa, 'CONDIÇÕES GERAIS DE FORNECIMENTO', 1 from norva_fis.empresa;

insert into norva_mat.alcada_especial (id_alcada_especial, codigo_empresa, codigo_familia, codigo_grupo, imprime_condicoes)
values (1, 1, 1, 2, 1), (2, 1, 1, 4, 1), (3, 1, 2, 1, 1), (4, 1, 2, 2, 1);

insert into norva_mat.condicoes_compra (codigo_empresa, codigo_condicao_compra, descricao, id_alcada_especial)
select e.codigo_empresa, c.n, c.texto, null
  from norva_fis.empresa e
  cross join (values
    (1, 'A nota fiscal deve informar o número desta ordem de compra e ser entregue junto com a mercadoria.'),
    (2, 'Recebimento de segunda a sexta-feira, das 7h30 às 16h00. Entregas fora deste horário serão recusadas.'),
    (3, 'Mercadorias em desacordo com esta ordem (quantidade, preço ou especificação) serão devolvidas às custas do fornecedor.'),
    (4, 'Os boletos devem ser enviados ao e-mail do financeiro com antecedência mínima de 10 dias do vencimento.'),
    (5, 'O atraso na entrega sujeita o fornecedor à multa de 0,5% ao dia sobre o valor do item em atraso.')
  ) c(n, texto)
union all
select 1, 10 + c.n, c.texto, c.especial
  from (values
    (1, 'Material em contato com alimento: apresentar laudo de migração e certificado de análise por lote.', 1),
    (2, 'Embalagem primária: transporte em veículo limpo, sem odores e sem carga compartilhada com produtos químicos.', 2),
    (3, 'Ingredientes: apresentar ficha técnica, laudo microbiológico e declaração de alergênicos de cada lote.', 3),
    (4, 'Aditivos: informar número de registro e prazo de validade mínimo de 12 meses na data da entrega.', 4)
  ) c(n, texto, especial);

-- Supply contracts: four in force at the head office and one at the branch; one expired and
-- one written off, which no longer count.
insert into norva_mat.contrato_fornecedor
  (id_contrato_fornecedor, codigo_fornecedor, codigo_empresa, data_validade, situacao, data_baixa, tipo_frete,
   prazo_entrega, id_condicao_pagamento_compra, sequencial_local_entrega)
values
  (1, 3,  1, (pg_temp.demo_hoje() + 300)::oracle.date, 'A', null, 'C', 10, 12, 2),
  (2, 9,  1, (pg_temp.demo_hoje() + 180)::oracle.date, 'A', null, 'C', 7, 5, 1),
  (3, 15, 1, (pg_temp.demo_hoje() + 420)::oracle.date, 'A', null, 'F', 5, 4, 5),
  (4, 12, 1, (pg_temp.demo_hoje() + 240)::oracle.date, 'A', null, 'C', 7, 14, 1),
  (5, 13, 2, (pg_temp.demo_hoje() + 200)::oracle.date, 'A', null, 'C', 5, 4, 3),
  (6, 1,  1, (pg_temp.demo_hoje() - 20)::oracle.date,  'A', null, 'C', 15, 5, 1),
  (7, 6,  1, (pg_temp.demo_hoje() + 90)::oracle.date,  'A', (pg_temp.demo_hoje() - 45)::oracle.date, 'F', 10, 4, 2);

insert into norva_mat.contrato_fornecedor_item (id_contrato_fornecedor, codigo_material, valor_unitario, valor_imposto)
select c.id_contrato_fornecedor, m.codigo_material,
       round(p.preco * p.fator * 0.94, 4), m.ipi_entrada
  from norva_mat.contrato_fornecedor c
  join norva_mat.material m
    on m.codigo_material in (
         select unnest(case c.id_contrato_fornecedor
                         when 1 then array[10201, 10202, 10204, 10207]
                         when 2 then array[30101, 30102, 30103, 30108]
                         when 3 then array[50101, 50102, 50104, 50105, 50108]
                         when 4 then array[40101, 40102, 40105, 40106]
                         when 5 then array[40101, 40102, 40301, 40302]
                         when 6 then array[10101, 10102]
                         else array[20101, 20106] end))
  join demo_preco p on p.codigo_material = m.codigo_material;

-- Companies of the suite users and their rights. The read-only user may change nothing; the
-- second buyer may not delete and may not edit payment conditions.
insert into norva.usuario_empresa (username, codigo_empresa)
select u.username, e.codigo_empresa
  from (values ('COMPRADOR', array[1, 2, 3]), ('COMPRADOR2', array[1, 2]), ('GERENTE', array[1, 2, 3]),
               ('CONSULTA', array[1, 3])) u(username, empresas)
  join norva_fis.empresa e on e.codigo_empresa = any (u.empresas);

insert into norva.permissao_usuario (username, tela, no_insert, no_update, no_delete, no_print) values
  ('CONSULTA', '*', 1, 1, 1, 0),
  ('COMPRADOR2', '*', 0, 0, 1, 0),
  ('COMPRADOR2', 'F_CondicaoPagamentoCompra', 1, 1, 1, 0);
