-- NORVA.PKG_ERRO: the routines' own errors and the translation of server errors into short
-- Portuguese texts for the error dialog; plus the small text helpers of the NORVA schema
-- (SO_NUMERO, FORMATA_CNPJ, FORMATA_CPF).
--
-- Every routine of the suite raises its own refusals through norva.pkg_erro__levantar, whose
-- message reads "NORVA-<code>: <text>" (the way Oracle shows ORA-20xxx application errors):
-- the code stays in the technical report, the text is what the buyer reads.
--   20001  record not found (process, quotation, participant, order)
--   20002  invalid argument
--   20010  the quotation is locked by another session's transaction
--   20011  another user moved the quotation to another stage meanwhile
--   20020  and up: business rules of the routine concerned

set local role "NORVA";

create or replace function norva.pkg_erro__levantar(p_codigo integer, p_texto text)
returns void
language plpgsql as $$
begin
  raise exception using message = format('NORVA-%s: %s', p_codigo, p_texto), errcode = 'P0001';
end $$;

-- Readable text for an error message as the data layer hands it over: the server's message,
-- optionally followed by lines of detail (with or without libpq's "ERROR:"/"DETAIL:" labels).
-- Recognised kinds get a short Portuguese text; any other message comes back unchanged.
create or replace function norva.pkg_erro__mensagem_erro(p_mensagem text)
returns text
language plpgsql stable as $$
declare
  m text[];
  d text[];
begin
  if p_mensagem is null then
    return null;
  end if;

  -- The suite's own refusals: the text after the code, first line only.
  m := pg_catalog.regexp_match(p_mensagem, 'NORVA-[0-9]{5}: ([^\n]*)');
  if m is not null then
    return pg_catalog.btrim(m[1]);
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'duplicate key value violates unique constraint "([^"]+)"');
  if m is not null then
    d := pg_catalog.regexp_match(p_mensagem, 'Key \((.*)\)=\((.*)\) already exists');
    if d is not null then
      return format('Registro já cadastrado: já existe um registro com %s = %s.', pg_catalog.upper(d[1]), d[2]);
    end if;
    return format('Registro já cadastrado (chave única %s).', pg_catalog.upper(m[1]));
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'update or delete on table "([^"]+)" violates foreign key constraint "([^"]+)" on table "([^"]+)"');
  if m is not null then
    return format('Registro em uso: não é possível excluir ou alterar este registro de %s porque existem registros dependentes em %s.',
                  pg_catalog.upper(m[1]), pg_catalog.upper(m[3]));
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'insert or update on table "([^"]+)" violates foreign key constraint "([^"]+)"');
  if m is not null then
    d := pg_catalog.regexp_match(p_mensagem, 'Key \((.*)\)=\((.*)\) is not present in table "([^"]+)"');
    if d is not null then
      return format('Valor não cadastrado: %s = %s não existe em %s.', pg_catalog.upper(d[1]), d[2], pg_catalog.upper(d[3]));
    end if;
    return format('Valor não cadastrado: a referência %s da tabela %s não foi encontrada.', pg_catalog.upper(m[2]), pg_catalog.upper(m[1]));
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'null value in column "([^"]+)"(?: of relation "([^"]+)")? violates not-null constraint');
  if m is not null then
    if m[2] is not null then
      return format('Campo obrigatório não informado: %s (%s).', pg_catalog.upper(m[1]), pg_catalog.upper(m[2]));
    end if;
    return format('Campo obrigatório não informado: %s.', pg_catalog.upper(m[1]));
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'violates check constraint "([^"]+)"');
  if m is not null then
    d := pg_catalog.regexp_match(p_mensagem, 'new row for relation "([^"]+)"');
    if d is not null then
      return format('Valor inválido: a regra %s da tabela %s não foi atendida.', pg_catalog.upper(m[1]), pg_catalog.upper(d[1]));
    end if;
    return format('Valor inválido: a regra %s não foi atendida.', pg_catalog.upper(m[1]));
  end if;

  m := pg_catalog.regexp_match(p_mensagem, 'value too long for type (?:character varying|character|varchar)\(([0-9]+)\)');
  if m is not null then
    return format('Texto maior que o permitido: o campo aceita no máximo %s caracteres.', m[1]);
  end if;

  if pg_catalog.strpos(p_mensagem, 'numeric field overflow') > 0 then
    return 'Valor numérico maior que o permitido para o campo.';
  end if;

  if pg_catalog.strpos(p_mensagem, 'could not obtain lock') > 0
     or pg_catalog.strpos(p_mensagem, 'canceling statement due to lock timeout') > 0
     or pg_catalog.strpos(p_mensagem, 'deadlock detected') > 0 then
    return 'Registro em uso por outro usuário. Tente novamente em instantes.';
  end if;

  if pg_catalog.strpos(p_mensagem, 'permission denied for') > 0 then
    return 'Usuário sem permissão para esta operação.';
  end if;

  return p_mensagem;
end $$;

-- Digits of a text (documents typed with punctuation); null when there are none.
create or replace function norva.so_numero(p_texto text)
returns text
language sql immutable parallel safe as $$
  select nullif(pg_catalog.regexp_replace(p_texto, '[^0-9]', '', 'g'), '')
$$;

-- CNPJ punctuated as 99.999.999/9999-99 (leading zeros restored); a text with more than 14
-- digits is no CNPJ and comes back as it was.
create or replace function norva.formata_cnpj(p_cnpj text)
returns text
language sql immutable parallel safe as $$
  select case
           when norva.so_numero(p_cnpj) is null then p_cnpj
           when pg_catalog.length(norva.so_numero(p_cnpj)) > 14 then p_cnpj
           else pg_catalog.regexp_replace(pg_catalog.lpad(norva.so_numero(p_cnpj), 14, '0'),
                                          '^([0-9]{2})([0-9]{3})([0-9]{3})([0-9]{4})([0-9]{2})$',
                                          '\1.\2.\3/\4-\5')
         end
$$;

-- CPF punctuated as 999.999.999-99 (leading zeros restored); more than 11 digits: unchanged.
create or replace function norva.formata_cpf(p_cpf text)
returns text
language sql immutable parallel safe as $$
  select case
           when norva.so_numero(p_cpf) is null then p_cpf
           when pg_catalog.length(norva.so_numero(p_cpf)) > 11 then p_cpf
           else pg_catalog.regexp_replace(pg_catalog.lpad(norva.so_numero(p_cpf), 11, '0'),
                                          '^([0-9]{3})([0-9]{3})([0-9]{3})([0-9]{2})$',
                                          '\1.\2.\3-\4')
         end
$$;

grant execute on function norva.pkg_erro__mensagem_erro(text), norva.so_numero(text),
  norva.formata_cnpj(text), norva.formata_cpf(text), norva.pkg_erro__levantar(integer, text)
  to norva_user;

reset role;
