-- DECODE whose search values differ in type from the expression, as Oracle accepts them:
-- decode(numeric_expr, 1, ...), decode(:number_param, 0, integer_column, :number_param),
-- decode(varchar_column, text_value, ...), decode(date, oracle.date, ...).
--
-- orafce declares decode(anyelement, anyelement, R [, anyelement, R]... [, R]) for a fixed set of
-- result types R, so its expression and search values must have one and the same type. The
-- overloads added here take the expression and the search values as anycompatible (PostgreSQL
-- converts them to their common type) and the results as one of three domains: decode_text,
-- decode_number and decode_datetime. No value has one of these domains as its type and none is
-- a preferred type, so these overloads never win a tie: orafce's take the results' own types
-- (or text, the preferred string type), and whenever orafce's decode applies, resolution keeps
-- choosing it with the same result as before. Results written as bare literals or NULL are
-- taken as text by both (string category first), as PostgreSQL does for unknown literals.
-- A parameter sent without a type that is a result here is typed as the domain, so it must not
-- also appear elsewhere in the statement with another type; numbers are bound typed numeric.
--
-- The three domains cover the three families of results: any text type, any number (integer,
-- bigint and numeric results come back as numeric, Oracle's NUMBER) and any date or timestamp
-- (pg_catalog.date, oracle.date and timestamp come back as timestamp, as orafce returns
-- oracle.date results). Results that mix families are refused, as orafce refuses them.
--
-- As in Oracle, a NULL search value matches a NULL expression and the first matching search
-- value wins.

create domain oracle.decode_text as text;
create domain oracle.decode_number as numeric;
create domain oracle.decode_datetime as timestamp;

do $$
declare
  fam record;
  pairs integer;
  with_default boolean;
  args text;
  body text;
  n integer;
begin
  for fam in
    select * from (values ('oracle.decode_text', 'text'),
                          ('oracle.decode_number', 'numeric'),
                          ('oracle.decode_datetime', 'timestamp')) as f(domain_name, result_type)
  loop
    for pairs in 1..3 loop
      foreach with_default in array array[false, true] loop
        args := 'anycompatible';
        body := 'case';
        for n in 1..pairs loop
          args := args || ', anycompatible, ' || fam.domain_name;
          body := body || format(' when $1 is not distinct from $%s then $%s', 2 * n, 2 * n + 1);
        end loop;
        if with_default then
          args := args || ', ' || fam.domain_name;
          body := body || format(' else $%s', 2 * pairs + 2);
        end if;
        body := body || ' end';
        execute format(
          'create function oracle.decode(%s) returns %s language sql immutable parallel safe as %L',
          args, fam.result_type, format('select (%s)::%s', body, fam.result_type));
      end loop;
    end loop;
  end loop;
end $$;
