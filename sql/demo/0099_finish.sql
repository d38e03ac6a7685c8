-- Demo company group: loose ends after the load.

-- Rows inserted with their own keys leave the key sequences behind; move every sequence that
-- serves as a column default past the highest key, so that the screens' next values are free.
do $$
declare
  r record;
  v_max bigint;
begin
  for r in
    select n.nspname, c.relname, a.attname, pg_get_serial_sequence(format('%I.%I', n.nspname, c.relname), a.attname) as seq,
           substring(pg_get_expr(d.adbin, d.adrelid) from 'nextval\(''([^'']+)''') as seq_default
      from pg_attrdef d
      join pg_class c on c.oid = d.adrelid
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum
     where n.nspname like 'norva%' and c.relkind = 'r'
       and pg_get_expr(d.adbin, d.adrelid) like 'nextval(%'
  loop
    execute format('select max(%I) from %I.%I', r.attname, r.nspname, r.relname) into v_max;
    if v_max is not null then
      perform setval(coalesce(r.seq, r.seq_default)::regclass,
                     greatest(v_max, (select last_value from pg_sequences
                                       where format('%I.%I', schemaname, sequencename)::regclass
                                             = coalesce(r.seq, r.seq_default)::regclass)));
    end if;
  end loop;
end $$;

-- The stored order figures of each process, for the processes copied without triggers.
select norva_mat.recalcula_situacao_ordens_todas();

-- Back to the real server clock for whatever runs later in this session.
select set_config('norva.clock_offset', '0 seconds', true);

-- Planner statistics travel with the database into every clone.
do $$
declare
  r record;
begin
  for r in select n.nspname, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
            where n.nspname like 'norva%' and c.relkind = 'r' loop
    execute format('analyze %I.%I', r.nspname, r.relname);
  end loop;
end $$;
