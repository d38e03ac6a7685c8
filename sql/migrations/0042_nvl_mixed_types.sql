-- NVL of two values of different types, as Oracle accepts them: nvl(integer_column, 0.5),
-- nvl(integer_column, :number_param), nvl(varchar_column, text_expression).
--
-- orafce declares nvl(anyelement, anyelement) plus nvl(integer, integer), nvl(numeric, integer)
-- and nvl(bigint, integer), so two values of different types are refused unless the second is an
-- integer. The overloads added here are plain (not polymorphic) types on purpose: for every call
-- that orafce's nvl(anyelement, anyelement) already accepts, one of them matches at least one
-- argument exactly, or takes text, the preferred type of the string category, so resolution
-- picks it over the polymorphic one instead of calling the two ambiguous. Same-type calls keep
-- their value and type, except that varchar and the other string types but char(n) now come
-- back as text. One mix orafce accepted becomes ambiguous: numeric or bigint with smallint (the
-- suite has no smallint); overloads for it would make nvl(integer, smallint) ambiguous instead.
--
--   nvl(numeric, numeric)  integer, bigint or numeric mixed with numeric; numeric with NULL
--   nvl(bigint, bigint)    integer mixed with bigint; bigint with bigint or NULL
--   nvl(text, text)        varchar mixed with text; any string type with NULL or a literal
--   nvl(bpchar, bpchar)    char(n) with char(n) or NULL keeps its padding
--
-- Dates are left to orafce on purpose: an overload that took oracle.date could never be
-- preferred over nvl(anyelement, anyelement) for nvl(oracle_date_column, NULL) (overload
-- resolution compares a domain by its base type, timestamp) and would make that call ambiguous;
-- one that took timestamp would win it but return timestamp, so date arithmetic on the result
-- would stop being Oracle's (days) and become PostgreSQL's (intervals).

create function oracle.nvl(numeric, numeric) returns numeric
language sql immutable parallel safe as 'select coalesce($1, $2)';

create function oracle.nvl(bigint, bigint) returns bigint
language sql immutable parallel safe as 'select coalesce($1, $2)';

create function oracle.nvl(text, text) returns text
language sql immutable parallel safe as 'select coalesce($1, $2)';

create function oracle.nvl(bpchar, bpchar) returns bpchar
language sql immutable parallel safe as 'select coalesce($1, $2)';
