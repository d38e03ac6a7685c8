-- Per-database settings, plus JIT compilation off. The screens' statements are short and
-- interactive; at a large company's scale the planner's cost estimates of the quotation list
-- crossed jit_above_cost and the server spent seconds compiling a statement that runs in a
-- fraction of that. Run after every upgrade and after every clone, like the rest.
create or replace function public.norva_apply_database_settings() returns void
language plpgsql as $$
begin
  execute format('alter database %I set search_path = oracle, pg_catalog, public', current_database());
  execute format('alter database %I set datestyle = %L', current_database(), 'ISO, DMY');
  execute format('alter database %I set jit = off', current_database());
end $$;
