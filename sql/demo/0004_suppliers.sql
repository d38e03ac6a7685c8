-- Demo company group: suppliers with their registry entities, sellers, e-mail addresses of
-- several kinds, payment data, the materials and groups they supply and their BRC
-- homologations. Scale N gives 36 × N suppliers: the 36 below, then suppliers built from
-- name parts, cycling through the families.

create temp table demo_fornecedor_base on commit drop as
select * from (values
  -- code, company name, trade name, families supplied, city, state, area code, postcode,
  -- street, district, person kind, currency of its offers, situation, entity active
  (1,  'EMBALAGENS SANTA CLARA LTDA', 'SANTA CLARA EMBALAGENS', array[1], 'CAXIAS DO SUL', 'RS', '54', '95112-000', 'RUA ATÍLIO ANDREAZZA', 'DISTRITO INDUSTRIAL', 'J', 1, 'A', 1),
  (2,  'PAPELÃO ONDULADO IGUAÇU LTDA', 'IGUAÇU PAPELÃO', array[1], 'SÃO JOSÉ DOS PINHAIS', 'PR', '41', '83090-000', 'RODOVIA BR-376', 'COLÔNIA RIO GRANDE', 'J', 1, 'A', 1),
  (3,  'PLASTIBRAS FILMES TÉCNICOS LTDA', 'PLASTIBRAS', array[1], 'JOINVILLE', 'SC', '47', '89219-500', 'RUA DOUTOR JOÃO COLIN', 'AMÉRICA', 'J', 1, 'A', 1),
  (4,  'ROTULAR INDÚSTRIA GRÁFICA LTDA', 'ROTULAR', array[1], 'CURITIBA', 'PR', '41', '81460-000', 'RUA JOÃO BETTEGA', 'PORTÃO', 'J', 1, 'A', 1),
  (5,  'TERMOPACK BANDEJAS E POTES LTDA', 'TERMOPACK', array[1], 'BLUMENAU', 'SC', '47', '89066-000', 'RUA BAHIA', 'SALTO WEISSBACH', 'J', 1, 'A', 1),
  (6,  'CONDIMENTOS SABOR DO SUL LTDA', 'SABOR DO SUL', array[2], 'PORTO ALEGRE', 'RS', '51', '91040-000', 'AVENIDA ASSIS BRASIL', 'SÃO SEBASTIÃO', 'J', 1, 'A', 1),
  (7,  'AROMAX ADITIVOS ALIMENTÍCIOS LTDA', 'AROMAX', array[2], 'CAMPINAS', 'SP', '19', '13069-000', 'RODOVIA DOM PEDRO I', 'JARDIM SANTA MÔNICA', 'J', 1, 'A', 1),
  (8,  'MOINHO TRÊS FRONTEIRAS S.A.', 'MOINHO TRÊS FRONTEIRAS', array[2], 'CASCAVEL', 'PR', '45', '85818-000', 'RUA CARLOS GOMES', 'CENTRO', 'J', 1, 'A', 1),
  (9,  'QUÍMICA LIMPAMAX LTDA', 'LIMPAMAX', array[3], 'LONDRINA', 'PR', '43', '86079-000', 'AVENIDA TIRADENTES', 'JARDIM RENASCENÇA', 'J', 1, 'A', 1),
  (10, 'HIGIPLUS PRODUTOS DE LIMPEZA LTDA', 'HIGIPLUS', array[3], 'MARINGÁ', 'PR', '44', '87065-000', 'AVENIDA COLOMBO', 'ZONA 07', 'J', 1, 'A', 1),
  (11, 'DISTRIBUIDORA PAPEL NOBRE LTDA', 'PAPEL NOBRE', array[3, 7], 'CURITIBA', 'PR', '41', '80320-000', 'RUA PASTEUR', 'BATEL', 'J', 1, 'A', 1),
  (12, 'PROTEGE EQUIPAMENTOS DE SEGURANÇA LTDA', 'PROTEGE EPI', array[4], 'CURITIBA', 'PR', '41', '81070-000', 'RUA LAMENHA LINS', 'REBOUÇAS', 'J', 1, 'A', 1),
  (13, 'SEGURAMAIS COMÉRCIO DE EPI LTDA', 'SEGURAMAIS', array[4], 'CHAPECÓ', 'SC', '49', '89812-000', 'AVENIDA FERNANDO MACHADO', 'CENTRO', 'J', 1, 'A', 1),
  (14, 'CALÇADOS DE SEGURANÇA PASSO FIRME LTDA', 'PASSO FIRME', array[4], 'NOVO HAMBURGO', 'RS', '51', '93410-000', 'RUA BENTO GONÇALVES', 'CENTRO', 'J', 1, 'A', 1),
  (15, 'ROLAMENTOS PARANÁ COMÉRCIO LTDA', 'ROLAPAR', array[5], 'CURITIBA', 'PR', '41', '80215-000', 'AVENIDA IGUAÇU', 'REBOUÇAS', 'J', 1, 'A', 1),
  (16, 'TRANSMISSÃO E CORREIAS VALE LTDA', 'CORREIAS VALE', array[5], 'JOINVILLE', 'SC', '47', '89204-000', 'RUA ANITA GARIBALDI', 'ANITA GARIBALDI', 'J', 1, 'A', 1),
  (17, 'FIXAR PARAFUSOS E FERRAGENS LTDA', 'FIXAR', array[5, 8], 'PONTA GROSSA', 'PR', '42', '84015-000', 'RUA BALDUÍNO TAQUES', 'CENTRO', 'J', 1, 'A', 1),
  (18, 'LUBRIFICANTES SERRANO LTDA', 'SERRANO LUBRIFICANTES', array[5], 'CANOAS', 'RS', '51', '92310-000', 'AVENIDA GUILHERME SCHELL', 'CENTRO', 'J', 1, 'A', 1),
  (19, 'ELÉTRICA LUZ FORTE LTDA', 'LUZ FORTE', array[6], 'CURITIBA', 'PR', '41', '80610-000', 'AVENIDA REPÚBLICA ARGENTINA', 'ÁGUA VERDE', 'J', 1, 'A', 1),
  (20, 'CONDUTORES ATLÂNTICO CABOS ELÉTRICOS LTDA', 'CABOS ATLÂNTICO', array[6], 'ITAJAÍ', 'SC', '47', '88303-000', 'RUA BLUMENAU', 'CENTRO', 'J', 1, 'A', 1),
  (21, 'PINHEIRAL AUTOMAÇÃO E COMANDOS ELÉTRICOS LTDA', 'PINHEIRAL AUTOMAÇÃO', array[6], 'CURITIBA', 'PR', '41', '81280-000', 'RUA EDUARDO SPRADA', 'CIDADE INDUSTRIAL', 'J', 1, 'A', 1),
  (22, 'PAPELARIA CENTRAL DO SUL LTDA', 'PAPELARIA CENTRAL', array[7], 'CURITIBA', 'PR', '41', '80060-000', 'RUA MARECHAL DEODORO', 'CENTRO', 'J', 1, 'A', 1),
  (23, 'INFOTEC SUPRIMENTOS DE INFORMÁTICA LTDA', 'INFOTEC', array[7], 'FLORIANÓPOLIS', 'SC', '48', '88015-000', 'RUA FELIPE SCHMIDT', 'CENTRO', 'J', 1, 'A', 1),
  (24, 'FERRAMENTAS GUAÍRA COMÉRCIO LTDA', 'FERRAMENTAS GUAÍRA', array[8], 'GUARAPUAVA', 'PR', '42', '85010-000', 'RUA XV DE NOVEMBRO', 'CENTRO', 'J', 1, 'A', 1),
  (25, 'MAQFER FERRAMENTAS ELÉTRICAS LTDA', 'MAQFER', array[8], 'SÃO PAULO', 'SP', '11', '03103-000', 'RUA FLORÊNCIO DE ABREU', 'CENTRO', 'J', 1, 'A', 1),
  (26, 'CASA DO MECÂNICO PEÇAS E SERVIÇOS LTDA', 'CASA DO MECÂNICO', array[5, 8], 'CHAPECÓ', 'SC', '49', '89803-000', 'RUA MARECHAL BORMANN', 'CENTRO', 'J', 1, 'A', 1),
  (27, 'ATACADÃO INDUSTRIAL OESTE LTDA', 'ATACADÃO OESTE', array[3, 4, 7], 'CHAPECÓ', 'SC', '49', '89805-000', 'AVENIDA NEREU RAMOS', 'JARDIM ITÁLIA', 'J', 1, 'A', 1),
  (28, 'NORTE PARANAENSE DISTRIBUIDORA LTDA', 'NORTE DISTRIBUIDORA', array[2, 3], 'LONDRINA', 'PR', '43', '86020-000', 'AVENIDA HIGIENÓPOLIS', 'CENTRO', 'J', 1, 'A', 1),
  (29, 'EMBALAGENS FLEXÍVEIS MARINGÁ LTDA', 'FLEXMAR', array[1], 'MARINGÁ', 'PR', '44', '87035-000', 'AVENIDA MORANGUEIRA', 'JARDIM ALVORADA', 'J', 1, 'A', 1),
  (30, 'ESPECIARIAS BOM TEMPERO LTDA', 'BOM TEMPERO', array[2], 'CURITIBA', 'PR', '41', '81200-000', 'RUA JOÃO DEMBINSKI', 'CIDADE INDUSTRIAL', 'J', 1, 'A', 1),
  (31, 'SANITIZA SOLUÇÕES EM HIGIENE LTDA', 'SANITIZA', array[3], 'BLUMENAU', 'SC', '47', '89035-000', 'RUA HUMBERTO DE CAMPOS', 'VELHA', 'J', 1, 'A', 1),
  (32, 'COMERCIAL ELÉTRICA GUARANI LTDA', 'ELÉTRICA GUARANI', array[6], 'CASCAVEL', 'PR', '45', '85812-000', 'RUA PARANÁ', 'CENTRO', 'J', 1, 'B', 1),
  (33, 'JOSÉ CARLOS PEREIRA', 'JC MANUTENÇÃO INDUSTRIAL', array[5], 'ARAUCÁRIA', 'PR', '41', '83705-000', 'RUA PEDRO DRUSZCZ', 'CENTRO', 'F', 1, 'A', 1),
  (34, 'ANA PAULA DE SOUZA', 'ANA PAULA UNIFORMES', array[4], 'PINHAIS', 'PR', '41', '83320-000', 'RUA AMAZONAS', 'CENTRO', 'F', 1, 'A', 0),
  (35, 'IMPORTADORA EUROTÉCNICA LTDA', 'EUROTÉCNICA', array[5, 6], 'SÃO PAULO', 'SP', '11', '04711-000', 'AVENIDA DAS NAÇÕES UNIDAS', 'SANTO AMARO', 'J', 3, 'A', 1),
  (36, 'GLOBAL PACK TRADING LTDA', 'GLOBAL PACK', array[1], 'ITAJAÍ', 'SC', '47', '88301-000', 'AVENIDA CORONEL EUGÊNIO MÜLLER', 'CENTRO', 'J', 2, 'A', 1)
) v(codigo, razao, fantasia, familias, cidade, uf, ddd, cep, endereco, bairro, tipo_pessoa, moeda, situacao, ativa);

-- Cities of the suppliers built from name parts.
create temp table demo_cidade on commit drop as
select row_number() over () - 1 as n, * from (values
  ('CURITIBA', 'PR', '41', '81'), ('LONDRINA', 'PR', '43', '86'), ('MARINGÁ', 'PR', '44', '87'),
  ('CASCAVEL', 'PR', '45', '85'), ('JOINVILLE', 'SC', '47', '89'), ('BLUMENAU', 'SC', '47', '89'),
  ('CHAPECÓ', 'SC', '49', '89'), ('CRICIÚMA', 'SC', '48', '88'), ('PORTO ALEGRE', 'RS', '51', '90'),
  ('CAXIAS DO SUL', 'RS', '54', '95'), ('SÃO PAULO', 'SP', '11', '03'), ('CAMPINAS', 'SP', '19', '13'),
  ('SOROCABA', 'SP', '15', '18'), ('BELO HORIZONTE', 'MG', '31', '30'), ('GOIÂNIA', 'GO', '62', '74')
) v(cidade, uf, ddd, cep);

create temp table demo_fornecedor on commit drop as
select b.codigo, b.razao, b.fantasia, b.familias, b.cidade, b.uf, b.ddd, b.cep, b.endereco, b.bairro,
       b.tipo_pessoa, b.moeda, b.situacao, b.ativa
  from demo_fornecedor_base b
union all
select i,
       x.prefixo || ' ' || s.sobrenome || ' ' ||
       (array['DE EMBALAGENS', 'DE INGREDIENTES', 'DE PRODUTOS DE LIMPEZA', 'DE EPI', 'DE PEÇAS INDUSTRIAIS',
              'DE MATERIAIS ELÉTRICOS', 'DE SUPRIMENTOS', 'DE FERRAMENTAS'])[1 + (i - 1) % 8]
         || case when x.prefixo = 'INDÚSTRIA' then ' S.A.' else pg_temp.demo_pick(array[' LTDA', ' LTDA', ' EIRELI'], i / 3) end,
       s.sobrenome || ' ' ||
       (array['EMBALAGENS', 'INGREDIENTES', 'HIGIENE', 'EPI', 'PEÇAS', 'ELÉTRICA', 'SUPRIMENTOS', 'FERRAMENTAS'])[1 + (i - 1) % 8]
         || ' ' || c.cidade || case when i > 156 then ' ' || (i / 120)::text else '' end,
       array[1 + (i - 1) % 8],
       c.cidade, c.uf, c.ddd, c.cep || lpad((pg_temp.demo_h(i, 3) % 1000)::text, 3, '0') || '-000',
       pg_temp.demo_pick(array['RUA DAS INDÚSTRIAS', 'AVENIDA BRASIL', 'RUA SETE DE SETEMBRO', 'RODOVIA BR-101',
                               'RUA DOM PEDRO II', 'AVENIDA INDEPENDÊNCIA', 'RUA SANTOS DUMONT'], i),
       pg_temp.demo_pick(array['DISTRITO INDUSTRIAL', 'CENTRO', 'JARDIM AMÉRICA', 'VILA NOVA', 'BOA VISTA'], i / 7),
       'J', 1, 'A', 1
  from generate_series(37, 36 * pg_temp.demo_escala()) i
  join demo_nome s on s.n = 1 + (i * 13 % 40)
  join demo_cidade c on c.n = i % 15
  cross join lateral (select pg_temp.demo_pick(array['COMERCIAL', 'DISTRIBUIDORA', 'INDÚSTRIA', 'ATACADO', 'CENTRAL'], i / 8)
                             as prefixo) x;
alter table demo_fornecedor add primary key (codigo);
alter table demo_fornecedor add column dominio text;
alter table demo_fornecedor add column vendedor text;
alter table demo_fornecedor add column documento text;
update demo_fornecedor
   set dominio = left(pg_temp.demo_slug(fantasia), 24) || '.com.br',
       vendedor = pg_temp.demo_pessoa(codigo * 3 + 1),
       documento = case tipo_pessoa when 'J' then pg_temp.demo_cnpj(10000000 + pg_temp.demo_h(codigo, 21) % 89999999, 1)
                                    else pg_temp.demo_cpf(100000000 + pg_temp.demo_h(codigo, 22) % 899999999) end;

-- Registry entities of the suppliers: id and code 100000 + the supplier code.
insert into norva_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, tipo_pessoa, cnpj_cpf, fone, fax, e_mail, ativa)
select 100000 + codigo, 100000 + codigo, razao, left(fantasia, 60), tipo_pessoa, documento,
       pg_temp.demo_fone(ddd, codigo), case when codigo % 4 = 0 then pg_temp.demo_fone(ddd, codigo + 5000) end,
       'vendas@' || dominio, ativa
  from demo_fornecedor;

insert into norva_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
select 100000 + codigo, 3 from demo_fornecedor
union all
select 100000 + codigo, 1 from demo_fornecedor where codigo in (26, 27);

-- Two suppliers are also customers of the group.
insert into norva_fin.cliente (id_entidade, razao_social, nome_fantazia, fone, fax, e_mail)
select e.id_entidade, e.nome, e.fantasia, e.fone, e.fax, e.e_mail
  from norva_ven.entidade e where e.id_entidade in (100026, 100027);

insert into norva_mat.fornecedor
  (codigo_fornecedor, id_entidade, cgc, tipo_pessoa, razao_social, nome_fantasia, fone, fax, e_mail, nome_vendedor,
   endereco, numero, bairro, cidade, uf, cep, inscricao_estadual, forma_envio_cotacao, situacao)
select f.codigo, e.id_entidade, f.documento, f.tipo_pessoa, f.razao, left(f.fantasia, 60), e.fone, e.fax, e.e_mail,
       f.vendedor, f.endereco, (100 + pg_temp.demo_h(f.codigo, 4) % 4800)::text, f.bairro, f.cidade, f.uf, f.cep,
       case when f.tipo_pessoa = 'J' then (100000000 + pg_temp.demo_h(f.codigo, 5) % 899999999)::text else 'ISENTO' end,
       case when f.codigo % 7 = 3 then 'F' else 'E' end, f.situacao
  from demo_fornecedor f
  join norva_ven.entidade e on e.id_entidade = 100000 + f.codigo;

-- Addresses by kind: orders go to the CP ("Compras") addresses, some suppliers keep two;
-- sellers, billing, finance, export and the electronic-invoice mailbox have their own.
insert into norva_ven.entidade_email (id_entidade, tipo_mail, email)
select 100000 + f.codigo, k.tipo,
       case k.tipo
         when 'CP' then 'pedidos@' || f.dominio
         when 'C2' then pg_temp.demo_slug(split_part(f.vendedor, ' ', 1)) || '.' || pg_temp.demo_slug(split_part(f.vendedor, ' ', 2)) || '@' || f.dominio
         when 'CO' then 'comercial@' || f.dominio
         when 'FI' then 'financeiro@' || f.dominio
         when 'FA' then 'faturamento@' || f.dominio
         when 'EX' then 'export@' || f.dominio
         else 'nfe@' || f.dominio
       end
  from demo_fornecedor f
  cross join (values ('CP'), ('C2'), ('CO'), ('FI'), ('FA'), ('EX'), ('NF')) k(tipo)
 where k.tipo in ('CP', 'CO', 'FI')
    or (k.tipo = 'C2' and f.codigo % 3 = 0)
    or (k.tipo = 'FA' and f.codigo % 2 = 0)
    or (k.tipo = 'EX' and f.moeda <> 1)
    or (k.tipo = 'NF' and f.codigo % 5 = 1);
update norva_ven.entidade_email set tipo_mail = 'CP' where tipo_mail = 'C2';

-- Payment data: bank slips, bank credit and PIX keys; supplier 13 has an incomplete bank
-- account (no account digit), which the instalment dialog refuses.
insert into norva_fin.fornecedor_dados_pagamento
  (codigo_fornecedor, forma_pagamento, codigo_banco, agencia, digito_agencia, conta, digito_conta, tipo_conta,
   tipo_chave, chave_pix, nome_favorecido, cpf_cnpj_favorecido, tipo_pessoa, forma_lancamento)
select f.codigo,
       case f.codigo % 3 when 0 then 'BOLETO' when 1 then 'CRÉDITO EM CONTA' else 'PIX' end,
       case when f.codigo % 3 = 1 then pg_temp.demo_pick(array['001', '033', '104', '237', '341', '748', '756'], f.codigo) end,
       case when f.codigo % 3 = 1 then lpad((pg_temp.demo_h(f.codigo, 31) % 9000 + 1000)::text, 4, '0') end,
       case when f.codigo % 3 = 1 then (pg_temp.demo_h(f.codigo, 32) % 10)::text end,
       case when f.codigo % 3 = 1 then (pg_temp.demo_h(f.codigo, 33) % 900000 + 10000)::text end,
       case when f.codigo % 3 = 1 and f.codigo <> 13 then (pg_temp.demo_h(f.codigo, 34) % 10)::text end,
       case f.codigo % 3 when 1 then 1 when 2 then 3 end,
       case when f.codigo % 3 = 2 then case when f.codigo % 2 = 0 then '01' else '02' end end,
       case when f.codigo % 3 = 2 then case when f.codigo % 2 = 0 then f.documento else 'financeiro@' || f.dominio end end,
       f.razao, f.documento, f.tipo_pessoa,
       case f.codigo % 3 when 0 then 'B' when 1 then 'C' else 'P' end
  from demo_fornecedor f;

-- What each supplier supplies: its families' groups, and the materials of those groups for
-- most suppliers (with their own name of the item now and then).
insert into norva_mat.grupo_fornecedor (codigo_familia, codigo_grupo, codigo_fornecedor)
select g.codigo_familia, g.codigo_grupo, f.codigo
  from demo_fornecedor f
  join norva_mat.grupo g on g.codigo_familia = any (f.familias);

insert into norva_mat.material_fornecedor (codigo_material, codigo_fornecedor, descricao_fornecedor)
select m.codigo_material, f.codigo,
       case when pg_temp.demo_h(m.codigo_material, f.codigo) % 6 = 0
            then left(m.nome || ' - REF. ' || upper(left(f.dominio, 3)) || (m.codigo_material % 997)::text, 250) end
  from demo_fornecedor f
  join norva_mat.material m on m.codigo_familia = any (f.familias)
 where f.codigo <= 36 or pg_temp.demo_h(m.codigo_material, f.codigo) % 3 = 0;

-- BRC homologations of the suppliers of tracked material types: in force for a year, except
-- supplier 29's, which expired last month, and a cancelled older one of supplier 1.
insert into norva_mat.brc_homolog_fornecedor (codigo_fornecedor, data_inicial, data_final, situacao)
select f.codigo,
       (pg_temp.demo_hoje() - 200 - pg_temp.demo_h(f.codigo, 41) % 90)::oracle.date,
       (pg_temp.demo_hoje() + case when f.codigo = 29 then -30 else 165 + pg_temp.demo_h(f.codigo, 42) % 180 end)::oracle.date,
       'A'
  from demo_fornecedor f
 where f.familias && array[1, 2, 3]
union all
select 1, (pg_temp.demo_hoje() - 730)::oracle.date, (pg_temp.demo_hoje() - 366)::oracle.date, 'C';

insert into norva_mat.brc_homolog_fornec_material (id_homolog_fornecedor, id_tipo_material_brc)
select h.id_homolog_fornecedor, t.id_tipo_material_brc
  from norva_mat.brc_homolog_fornecedor h
  join demo_fornecedor f on f.codigo = h.codigo_fornecedor
  join norva_mat.brc_tipo_material t
    on (t.id_tipo_material_brc = 1 and 1 = any (f.familias))
    or (t.id_tipo_material_brc = 2 and 2 = any (f.familias))
    or (t.id_tipo_material_brc = 3 and 3 = any (f.familias))
 where h.situacao = 'A'
   -- Rotular prints labels only: its homologation does not cover primary packaging.
   and not (f.codigo = 4 and t.id_tipo_material_brc = 1);
