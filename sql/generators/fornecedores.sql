-- Suppliers in bulk for measuring the supplier lists (`norva-db suppliers CONNINFO --count N`):
-- adds suppliers with their registry entities until the database holds N of them. Codes follow
-- the highest one; entities take 2,000,000 + the code (the demo's are 100,000 + the code). Names
-- are made of a prefix, two words and the code, so a "Contendo" search finds a share of them;
-- one in fifty is registered for the family and group of a material, so the suggested list
-- grows too. Values are deterministic (no random()), so two loads give the same data.
-- Runs in one transaction with the setting norva.gera_fornecedores = N.

create temp table gera_fornecedor on commit drop as
select i as codigo,
       (array['COMERCIAL', 'DISTRIBUIDORA', 'INDÚSTRIA', 'ATACADO', 'CENTRAL', 'FÁBRICA', 'IMPORTADORA'])[1 + i % 7]
         || ' ' || (array['AURORA', 'BANDEIRANTE', 'CAPITAL', 'DIAMANTE', 'ESTRELA', 'FRONTEIRA', 'GUARANI', 'HORIZONTE',
                          'IGUAÇU', 'JEQUITIBÁ', 'LITORAL', 'MONTANHA', 'NORDESTE', 'OCEANO', 'PLANALTO', 'RIACHO'])[1 + (i * 7) % 16]
         || ' ' || (array['EMBALAGENS', 'INGREDIENTES', 'HIGIENE', 'EPI', 'PEÇAS', 'ELÉTRICA', 'SUPRIMENTOS', 'FERRAMENTAS',
                          'QUÍMICA', 'PAPÉIS', 'METAIS', 'PLÁSTICOS'])[1 + (i * 11) % 12]
         || ' ' || i::text || ' LTDA' as razao,
       (array['AURORA', 'BANDEIRANTE', 'CAPITAL', 'DIAMANTE', 'ESTRELA', 'FRONTEIRA', 'GUARANI', 'HORIZONTE'])[1 + (i * 3) % 8]
         || ' ' || i::text as fantasia,
       lpad(((i::bigint * 7919) % 100000000)::text, 8, '0') || '0001' || lpad((i % 100)::text, 2, '0') as documento
  from generate_series((select coalesce(max(codigo_fornecedor), 0) + 1 from norva_mat.fornecedor),
                       current_setting('norva.gera_fornecedores')::integer) i;

insert into norva_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, tipo_pessoa, cnpj_cpf, fone, e_mail, ativa)
select 2000000 + codigo, 2000000 + codigo, razao, fantasia, 'J', documento,
       '(41) ' || lpad((codigo % 10000)::text, 4, '0') || '-' || lpad(((codigo * 13) % 10000)::text, 4, '0'),
       'vendas' || codigo || '@fornecedor.com.br', 1
  from gera_fornecedor;

insert into norva_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
select 2000000 + g.codigo, t.id_tipo_entidade
  from gera_fornecedor g
  cross join norva_ven.tipo_entidade t
 where t.codigo_tipo_entidade = 3;

insert into norva_mat.fornecedor (codigo_fornecedor, id_entidade, cgc, tipo_pessoa, razao_social, nome_fantasia, fone,
                                  e_mail, nome_vendedor, situacao)
select g.codigo, e.id_entidade,
       regexp_replace(g.documento, '^([0-9]{2})([0-9]{3})([0-9]{3})([0-9]{4})([0-9]{2})$', '\1.\2.\3/\4-\5'),
       'J', g.razao, g.fantasia, e.fone, e.e_mail, 'VENDEDOR ' || g.codigo,
       case when g.codigo % 97 = 0 then 'B' else 'A' end
  from gera_fornecedor g
  join norva_ven.entidade e on e.id_entidade = 2000000 + g.codigo;

insert into norva_mat.grupo_fornecedor (codigo_familia, codigo_grupo, codigo_fornecedor)
select x.codigo_familia, x.codigo_grupo, g.codigo
  from gera_fornecedor g
  cross join lateral (select gr.codigo_familia, gr.codigo_grupo
                        from norva_mat.grupo gr
                       order by gr.codigo_familia, gr.codigo_grupo
                      offset g.codigo % greatest((select count(*) from norva_mat.grupo), 1) limit 1) x
 where g.codigo % 50 = 0
on conflict do nothing;

analyze norva_mat.fornecedor;
analyze norva_ven.entidade;
