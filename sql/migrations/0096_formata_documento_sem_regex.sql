-- NORVA.FORMATA_CNPJ and NORVA.FORMATA_CPF with the punctuation put in by position instead of a
-- regular expression with back-references, which cost about 0.2 ms a call: a supplier list of
-- 20,000 rows spent seconds formatting its documents. NORVA.SO_NUMERO drops the characters that
-- are not digits with two translations instead of a regular expression (half the time). Same
-- results (leading zeros restored, texts that are no such document unchanged, null for a text
-- without digits); still plain SQL expressions the planner inlines.

set local role "NORVA";

create or replace function norva.so_numero(p_texto text)
returns text
language sql immutable parallel safe as $$
  select nullif(pg_catalog.translate(p_texto, pg_catalog.translate(p_texto, '0123456789', ''), ''), '')
$$;

create or replace function norva.formata_cnpj(p_cnpj text)
returns text
language sql immutable parallel safe as $$
  select case
           when norva.so_numero(p_cnpj) is null then p_cnpj
           when pg_catalog.length(norva.so_numero(p_cnpj)) > 14 then p_cnpj
           else pg_catalog.overlay(pg_catalog.overlay(pg_catalog.overlay(pg_catalog.overlay(
                  pg_catalog.lpad(norva.so_numero(p_cnpj), 14, '0'), '-', 13, 0), '/', 9, 0), '.', 6, 0), '.', 3, 0)
         end
$$;

create or replace function norva.formata_cpf(p_cpf text)
returns text
language sql immutable parallel safe as $$
  select case
           when norva.so_numero(p_cpf) is null then p_cpf
           when pg_catalog.length(norva.so_numero(p_cpf)) > 11 then p_cpf
           else pg_catalog.overlay(pg_catalog.overlay(pg_catalog.overlay(
                  pg_catalog.lpad(norva.so_numero(p_cpf), 11, '0'), '-', 10, 0), '.', 7, 0), '.', 4, 0)
         end
$$;

reset role;
