-- Demo company group: helpers shared by the demo scripts.
--
-- The demo scripts run in one transaction on one connection, so these session-temporary
-- functions and tables serve every later script and vanish with the connection.
-- Every value is derived from row numbers (generate_series indexes and the mixing function
-- demo_h below): loading the demo twice at the same scale gives the same rows, apart from
-- dates, which are placed relative to the server date of the load.

-- Scale of the load: norva-db demo --scale N multiplies the processes, requests, suppliers,
-- receipts and titles by N.
create function pg_temp.demo_escala() returns integer
language sql stable as $$
  select greatest(1, coalesce(nullif(current_setting('norva.demo_scale', true), '')::integer, 1))
$$;

-- The server date of the load, without time of day.
create function pg_temp.demo_hoje() returns oracle.date
language sql stable as $$
  select date_trunc('day', norva.sysdate())::oracle.date
$$;

-- Deterministic mixing of a row number and a salt into 0 .. 2147483646 (a Park-Miller step
-- over a linear combination): stands in for random() so that every load is the same.
create function pg_temp.demo_h(i bigint, salt integer default 0) returns integer
language sql immutable as $$
  select ((((i * 7919 + salt::bigint * 104729 + 1) % 2147483647 + 2147483647) % 2147483647) * 48271 % 2147483647)::integer
$$;

-- Element of an array chosen by a row number.
create function pg_temp.demo_pick(arr text[], n bigint) returns text
language sql immutable as $$
  select arr[1 + (n % cardinality(arr))::integer]
$$;

-- CNPJ (14 digits) from an 8-digit root and a branch number, with valid check digits.
create function pg_temp.demo_cnpj(raiz bigint, filial integer) returns text
language plpgsql immutable as $$
declare
  base text := lpad(raiz::text, 8, '0') || lpad(filial::text, 4, '0');
  p1 integer[] := array[5,4,3,2,9,8,7,6,5,4,3,2];
  p2 integer[] := array[6,5,4,3,2,9,8,7,6,5,4,3,2];
  s integer := 0;
  d integer;
begin
  for i in 1..12 loop s := s + substr(base, i, 1)::integer * p1[i]; end loop;
  d := 11 - s % 11; if d >= 10 then d := 0; end if;
  base := base || d;
  s := 0;
  for i in 1..13 loop s := s + substr(base, i, 1)::integer * p2[i]; end loop;
  d := 11 - s % 11; if d >= 10 then d := 0; end if;
  return base || d;
end $$;

-- CPF (11 digits) from a 9-digit base, with valid check digits.
create function pg_temp.demo_cpf(num bigint) returns text
language plpgsql immutable as $$
declare
  base text := lpad(num::text, 9, '0');
  s integer := 0;
  d integer;
begin
  for i in 1..9 loop s := s + substr(base, i, 1)::integer * (11 - i); end loop;
  d := 11 - s % 11; if d >= 10 then d := 0; end if;
  base := base || d;
  s := 0;
  for i in 1..10 loop s := s + substr(base, i, 1)::integer * (12 - i); end loop;
  d := 11 - s % 11; if d >= 10 then d := 0; end if;
  return base || d;
end $$;

-- Lower-case name without accents or blanks, for e-mail addresses.
create function pg_temp.demo_slug(t text) returns text
language sql immutable as $$
  select regexp_replace(translate(lower(t), 'áàâãäéèêëíìîïóòôõöúùûüç', 'aaaaaeeeeiiiiooooouuuuc'), '[^a-z0-9]+', '', 'g')
$$;

-- Brazilian telephone number of an area code, derived from a row number.
create function pg_temp.demo_fone(ddd text, n bigint) returns text
language sql immutable as $$
  select '(' || ddd || ') ' || (3000 + pg_temp.demo_h(n, 11) % 700)::text || '-' || lpad((pg_temp.demo_h(n, 12) % 10000)::text, 4, '0')
$$;

-- People's names for sellers, requesters and the like.
create temp table demo_nome (n integer primary key, nome text not null, sobrenome text not null) on commit drop;
insert into demo_nome
select i,
       (array['ANA','BRUNO','CARLA','DANIEL','EDUARDO','FERNANDA','GABRIEL','HELENA','IGOR','JULIANA',
              'LEONARDO','LUCIANA','MARCOS','NATÁLIA','OTÁVIO','PATRÍCIA','RODRIGO','SABRINA','TIAGO','VANESSA',
              'ANDRÉ','BEATRIZ','CRISTIANO','DÉBORA','FÁBIO','GISELE','HENRIQUE','ISABELA','JEFERSON','LARISSA',
              'MAURÍCIO','PRISCILA','RENATO','SIMONE','VINÍCIUS','ALINE','CÉSAR','ELIANE','GUSTAVO','MÔNICA'])[i],
       (array['SILVA','SANTOS','OLIVEIRA','SOUZA','RODRIGUES','FERREIRA','ALVES','PEREIRA','LIMA','GOMES',
              'COSTA','RIBEIRO','MARTINS','CARVALHO','ALMEIDA','LOPES','SOARES','FERNANDES','VIEIRA','BARBOSA',
              'ROCHA','DIAS','NASCIMENTO','ANDRADE','MOREIRA','NUNES','MARQUES','MACHADO','MENDES','FREITAS',
              'CARDOSO','RAMOS','GONÇALVES','SANTANA','TEIXEIRA','ARAÚJO','MOURA','CORRÊA','PINTO','CAMPOS'])[1 + (i * 17) % 40]
  from generate_series(1, 40) i;

create function pg_temp.demo_pessoa(k bigint) returns text
language sql stable as $$
  select a.nome || ' ' || b.sobrenome
    from demo_nome a, demo_nome b
   where a.n = 1 + (k % 40)::integer and b.n = 1 + ((k / 40 + k * 7) % 40)::integer
$$;
