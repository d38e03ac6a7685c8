-- Demo company group at scale N (norva-db demo --scale N): the standalone requests, the
-- receipts and the purchase processes written by the scripts before this one are one block;
-- this script copies the block N - 1 times, table by table in one statement each, so that a
-- load of 20 000 processes costs little more than writing its rows (the scripts before ran
-- the suite's routines for the first block only, and every copy keeps what they produced).
--
-- Copy b (1 .. N - 1) gets every key moved past the keys of the copies before it (key +
-- b × the block's highest key; the year part of a key follows the moved date of the row it
-- names) and every date moved back 2 × b days, so that the processes spread over the years
-- before today like a working company's: at 20 000 processes a few hundred opened in the
-- quotation list's default period (the last 30 days) and over three years of history behind
-- them. With norva.demo_todos_no_periodo = 1 (norva-db demo --all-in-period) the dates stay
-- as they are and every process opens in the default period: the list's worst case.
--
-- Triggers are off while copying (session_replication_role = replica): the rows are copies of
-- rows that the routines and triggers already checked and logged, and their logs are copied
-- with them. Copies keep the suppliers, materials and companies of the first block.

do $$
declare
  escala integer := pg_temp.demo_escala();
  todos_no_periodo boolean := coalesce(current_setting('norva.demo_todos_no_periodo', true), '') = '1';
  -- the tables of the block, with the rows that belong to it
  tabelas text[][] := array[
    ['norva_mat', 'solicitacao_compra', 'true'],
    ['norva_mat', 'solicitacao_compra_anexos', 'true'],
    ['norva_mat', 'nota_entrada', 'true'],
    ['norva_mat', 'item_entrada', 'true'],
    ['norva_mat', 'ordem_compra', 'true'],
    ['norva_mat', 'item_compra', 'true'],
    ['norva_mat', 'ordem_compra_entregue', 'true'],
    ['norva_mat', 'processo_compra', 'true'],
    ['norva_mat', 'cotacao_compra', 'true'],
    ['norva_mat', 'cotacao_compra_fornecedor', 'true'],
    ['norva_mat', 'cotacao_compra_forma_pagar', 'true'],
    ['norva_mat', 'cotacao_compra_material', 'true'],
    ['norva_mat', 'cotacao_compra_material_log', 'true'],
    ['norva_mat', 'hist_alt_cotacao_compra', 'true'],
    ['norva_mat', 'pagamento_compra', 'true'],
    ['norva_mat', 'aprovacao_ordem_compra', 'true'],
    ['norva_ger', 'historico_workflow',
     't.id_tabela_base = 2 and t.chave in (select o.sequencial_ordem_compra from norva_mat.ordem_compra o)']];
  i integer;
  a record;
  v_dominio text;
  v_passo bigint;
  v_colunas text;
  v_valores text;
  v_expr text;
begin
  if escala <= 1 then
    return;
  end if;
  perform set_config('session_replication_role', 'replica', true);

  -- Keys: the column that owns each kind of key, and the step between copies.
  create temp table demo_passo (dominio text primary key, passo bigint not null) on commit drop;
  insert into demo_passo
  select d.dominio, coalesce(d.maximo, 0)
    from (select 'proc' as dominio, (select max(numero_processo) from norva_mat.processo_compra) as maximo
          union all select 'oc', (select max(numero_ordem_compra) from norva_mat.ordem_compra)
          union all select 'ocseq', (select max(sequencial_ordem_compra) from norva_mat.ordem_compra)
          union all select 'sol', (select max(numero_solicitacao) from norva_mat.solicitacao_compra)
          union all select 'solid', (select max(id_solicitacao_compra) from norva_mat.solicitacao_compra)
          union all select 'cot', (select max(id_cotacao_compra) from norva_mat.cotacao_compra)
          union all select 'cf', (select max(id_cotacao_compra_fornecedor) from norva_mat.cotacao_compra_fornecedor)
          union all select 'cm', (select max(id_cotacao_compra_material) from norva_mat.cotacao_compra_material)
          union all select 'nota', (select max(sequencial_nota_entrada) from norva_mat.nota_entrada)
          union all select 'item', (select max(id_item_compra) from norva_mat.item_compra)) d;

  -- The dates that give the year part of process, order and request keys.
  create temp table demo_ano_proc on commit drop as
    select numero_processo as numero, min(data_abertura)::timestamp as data from norva_mat.processo_compra group by 1;
  create temp table demo_ano_oc on commit drop as
    select numero_ordem_compra as numero, min(data_emissao)::timestamp as data from norva_mat.ordem_compra group by 1;
  create temp table demo_ano_ocseq on commit drop as
    select sequencial_ordem_compra as numero, min(data_emissao)::timestamp as data from norva_mat.ordem_compra group by 1;
  create temp table demo_ano_sol on commit drop as
    select numero_solicitacao as numero, min(data)::timestamp as data from norva_mat.solicitacao_compra group by 1;
  alter table demo_ano_proc add primary key (numero);
  alter table demo_ano_oc add primary key (numero);
  alter table demo_ano_ocseq add primary key (numero);
  alter table demo_ano_sol add primary key (numero);

  create temp table demo_copia on commit drop as
    select b, case when todos_no_periodo then 0 else 2 * b end as recuo from generate_series(1, escala - 1) b;

  for i in 1 .. array_length(tabelas, 1) loop
    v_colunas := '';
    v_valores := '';
    for a in
      select att.attname::text as nome, format_type(att.atttypid, att.atttypmod) as tipo,
             coalesce(pg_get_expr(d.adbin, d.adrelid), '') like 'nextval(%' as serial
        from pg_attribute att
        left join pg_attrdef d on d.adrelid = att.attrelid and d.adnum = att.attnum
       where att.attrelid = format('%I.%I', tabelas[i][1], tabelas[i][2])::regclass
         and att.attnum > 0 and not att.attisdropped and att.attgenerated = ''
       order by att.attnum
    loop
      v_dominio := case
        when a.nome = 'numero_processo' then 'proc'
        when a.nome = 'numero_ordem_compra' and tabelas[i][2] = 'aprovacao_ordem_compra' then 'ocseq'
        when a.nome = 'numero_ordem_compra' then 'oc'
        when a.nome = 'sequencial_ordem_compra' then 'ocseq'
        when a.nome = 'chave' and tabelas[i][2] = 'historico_workflow' then 'ocseq'
        when a.nome = 'numero_solicitacao' then 'sol'
        when a.nome = 'id_solicitacao_compra' then 'solid'
        when a.nome = 'id_cotacao_compra' then 'cot'
        when a.nome = 'id_cotacao_compra_fornecedor' then 'cf'
        when a.nome = 'id_cotacao_compra_material' then 'cm'
        when a.nome = 'sequencial_nota_entrada' then 'nota'
        when a.nome = 'id_item_compra' then 'item'
        when a.serial then tabelas[i][2] || '.' || a.nome
      end;
      if v_dominio is not null and not exists (select 1 from demo_passo where dominio = v_dominio) then
        -- a key of this table alone (its own sequence)
        execute format('select coalesce(max(%I), 0) from %I.%I', a.nome, tabelas[i][1], tabelas[i][2]) into v_passo;
        insert into demo_passo values (v_dominio, v_passo);
      end if;
      v_expr := case
        when v_dominio is not null then
          format('t.%I + c.b * %s', a.nome, (select passo from demo_passo where dominio = v_dominio))
        when a.nome = 'ano_processo' then
          'extract(year from (select x.data from demo_ano_proc x where x.numero = t.numero_processo) - c.recuo * interval ''1 day'')::integer'
        when a.nome = 'ano_ordem_compra' and tabelas[i][2] = 'aprovacao_ordem_compra' then
          'extract(year from (select x.data from demo_ano_ocseq x where x.numero = t.sequencial_ordem_compra) - c.recuo * interval ''1 day'')::integer'
        when a.nome = 'ano_ordem_compra' then
          'extract(year from (select x.data from demo_ano_oc x where x.numero = t.numero_ordem_compra) - c.recuo * interval ''1 day'')::integer'
        when a.nome = 'ano_solicitacao' then
          'extract(year from (select x.data from demo_ano_sol x where x.numero = t.numero_solicitacao) - c.recuo * interval ''1 day'')::integer'
        when a.tipo in ('oracle.date', 'timestamp without time zone', 'date') then
          format('(t.%I::timestamp - c.recuo * interval ''1 day'')', a.nome)
        else format('t.%I', a.nome)
      end;
      v_colunas := v_colunas || case when v_colunas = '' then '' else ', ' end || format('%I', a.nome);
      v_valores := v_valores || case when v_valores = '' then '' else ', ' end || v_expr;
    end loop;
    execute format('insert into %I.%I (%s) select %s from %I.%I t cross join demo_copia c where %s',
                   tabelas[i][1], tabelas[i][2], v_colunas, v_valores, tabelas[i][1], tabelas[i][2], tabelas[i][3]);
  end loop;

  -- The screens draw these numbers from their sequences: past every copy.
  perform setval('norva_mat.sq_numero_processo_compra', greatest((select max(numero_processo) from norva_mat.processo_compra),
                 (select last_value from pg_sequences where schemaname = 'norva_mat' and sequencename = 'sq_numero_processo_compra')));
  perform setval('norva_mat.sq_numero_ordem_compra', greatest((select max(numero_ordem_compra) from norva_mat.ordem_compra),
                 (select last_value from pg_sequences where schemaname = 'norva_mat' and sequencename = 'sq_numero_ordem_compra')));
  perform setval('norva_mat.sq_solicitacao_compra', greatest((select max(numero_solicitacao) from norva_mat.solicitacao_compra),
                 (select last_value from pg_sequences where schemaname = 'norva_mat' and sequencename = 'sq_solicitacao_compra')));
  perform set_config('session_replication_role', 'origin', true);
end $$;
