-- NORVA.PKG_ERRO.MENSAGEM_ERRO also translates the value errors a buyer causes by typing: a
-- number out of the range of its column's type (99999999999 in an integer field), a text that
-- is not a number or a date of the type expected, a date out of range. The rest is as before;
-- a row refused by the company policies says so.

set local role "NORVA";

-- The texts known before stay in the base function; this one tries the value errors first.
alter function norva.pkg_erro__mensagem_erro(text) rename to pkg_erro__mensagem_erro_base;

create or replace function norva.pkg_erro__mensagem_erro(p_mensagem text)
returns text
language plpgsql stable as $$
declare
  m text[];
begin
  if p_mensagem is null then
    return null;
  end if;
  if pg_catalog.strpos(p_mensagem, 'NORVA-') > 0 then
    return norva.pkg_erro__mensagem_erro_base(p_mensagem);
  end if;

  -- Input that does not fit its type: 'value "99999999999" is out of range for type integer',
  -- 'integer out of range' (arithmetic), 'bigint out of range', 'value out of range: overflow'.
  if p_mensagem ~ 'value "[^"]*" is out of range for type (smallint|integer|bigint)'
     or p_mensagem ~ '(^|\s|:)(smallint|integer|bigint) out of range'
     or p_mensagem ~ 'value out of range: (overflow|underflow)'
     or pg_catalog.strpos(p_mensagem, 'is out of range for type double precision') > 0
     or pg_catalog.strpos(p_mensagem, 'is out of range for type real') > 0 then
    m := pg_catalog.regexp_match(p_mensagem, 'value "([^"]*)" is out of range');
    if m is not null then
      return format('Valor fora do limite permitido para o campo: %s.', m[1]);
    end if;
    return 'Valor fora do limite permitido para o campo.';
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'invalid input syntax for type (smallint|integer|bigint|numeric|double precision|real): "([^"]*)"');
  if m is not null then
    return format('Valor numérico inválido: %s.', m[2]);
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'invalid input syntax for type (date|timestamp[a-z ]*|time[a-z ]*|interval): "([^"]*)"');
  if m is not null then
    return format('Data inválida: %s.', m[2]);
  end if;

  if pg_catalog.strpos(p_mensagem, 'date/time field value out of range') > 0
     or pg_catalog.strpos(p_mensagem, 'date out of range') > 0
     or pg_catalog.strpos(p_mensagem, 'timestamp out of range') > 0 then
    m := pg_catalog.regexp_match(p_mensagem, 'out of range: "([^"]*)"');
    if m is not null then
      return format('Data inválida: %s.', m[1]);
    end if;
    return 'Data fora do limite permitido.';
  end if;

  if pg_catalog.strpos(p_mensagem, 'violates row-level security policy') > 0 then
    return 'Usuário sem permissão para esta operação: o registro é de uma empresa não permitida ao usuário.';
  end if;

  if pg_catalog.strpos(p_mensagem, 'invalid byte sequence for encoding') > 0
     or pg_catalog.strpos(p_mensagem, 'character with byte sequence') > 0 then
    return 'Texto com caractere inválido.';
  end if;

  return norva.pkg_erro__mensagem_erro_base(p_mensagem);
end $$;

grant execute on function norva.pkg_erro__mensagem_erro(text) to norva_user;

reset role;
