-- Oracle's concatenation: NULL operands count as empty text ('a' || NULL is 'a'), and since Oracle
-- has no empty text, a result that comes out empty is NULL. PostgreSQL's || gives NULL as soon
-- as one operand is NULL.
--
-- The operator lives in schema norva, which is not on the search path, and is reached only by
-- its qualified form: a || OPERATOR(norva.||) b. It is not put in schema oracle, ahead of
-- pg_catalog, because every statement parsed under that search path would then take it,
-- including the suite's own SQL routines written for PostgreSQL's rule, such as
-- norva_mat.nome_material, whose coalesce(' / ' || supplier_name, '') relies on a NULL result
-- and would append " / " to every material without a supplier's name. The qualified form has
-- the same precedence as || (both are "any other operator"), so a statement rewriter can put it
-- in place of each || of a statement written for Oracle without changing its grouping.
--
-- The three forms mirror PostgreSQL's own || for text: text with text, and text with any other
-- non-array value (a number or a date, converted by its output function, which is why those two
-- are stable, as PostgreSQL's are). Each is one expression using each operand once, so the
-- planner inlines it.

set local role "NORVA";

create function norva.oracle_concat(text, text) returns text
language sql immutable parallel safe as
$$select nullif(pg_catalog.textcat(coalesce($1, ''), coalesce($2, '')), '')$$;

create function norva.oracle_concat(text, anynonarray) returns text
language sql stable parallel safe as
$$select nullif(pg_catalog.textcat(coalesce($1, ''), coalesce($2::pg_catalog.text, '')), '')$$;

create function norva.oracle_concat(anynonarray, text) returns text
language sql stable parallel safe as
$$select nullif(pg_catalog.textcat(coalesce($1::pg_catalog.text, ''), coalesce($2, '')), '')$$;

create operator norva.|| (leftarg = text, rightarg = text, function = norva.oracle_concat);
create operator norva.|| (leftarg = text, rightarg = anynonarray, function = norva.oracle_concat);
create operator norva.|| (leftarg = anynonarray, rightarg = text, function = norva.oracle_concat);

reset role;
