-- Free purchase requests in bulk for measuring the request dialog (`norva-db requests CONNINFO
-- --count N`): adds approved requests of the head office (company 1) that no process holds until
-- the company has N of them. The materials cycle over the active catalogue in code order (so
-- every family and group gets its share, tracked materials included); one in five is a direct
-- application with the company's first cost object, one in twenty a purchase priority. Values
-- are deterministic (no random()). Runs in one transaction with the setting
-- norva.gera_solicitacoes = N.

with alvo as (
  select greatest(0, coalesce(nullif(current_setting('norva.gera_solicitacoes', true), ''), '0')::integer
                     - (select count(*) from norva_mat.solicitacao_compra
                         where codigo_empresa = 1 and ano_processo is null and aprovado = 'S' and forma = 1
                           and data_baixa is null)) as n
), materiais as (
  select row_number() over (order by codigo_material) - 1 as k, codigo_material, codigo_unidade_medida
    from norva_mat.material
   where ativo = 1
), total as (
  select count(*) as n from materiais
)
insert into norva_mat.solicitacao_compra
  (ano_solicitacao, numero_solicitacao, codigo_empresa, codigo_material, quantidade, codigo_unidade_medida, tipo, forma,
   prioridade, aprovado, data_aprovacao, codigo_funcionario, codigo_objeto_custo_orcamento, uso_interno)
select extract(year from norva.sysdate())::integer, nextval('norva_mat.sq_solicitacao_compra'), 1, m.codigo_material,
       1 + i % 50, m.codigo_unidade_medida, case when i % 5 = 0 then 2 else 1 end, 1,
       case when i % 20 = 0 then 1 else 0 end, 'S', trunc(norva.sysdate()),
       (select min(codigo_funcionario) from norva_rh.funcionario),
       case when i % 5 = 0 then (select min(codigo_objeto_custo) from norva_ger.objeto_custo where codigo_empresa = 1) end,
       'GERADA ' || i
  from alvo
  cross join total
  cross join generate_series(1, alvo.n) i
  join materiais m on m.k = i % total.n;

analyze norva_mat.solicitacao_compra;
