-- NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: why the on-line accounting refused an operation.
--
-- An accounting run that fails raises an error whose text holds "CTB_ONLINE"; its transaction
-- (or savepoint) is rolled back with everything it wrote. So the run first records each
-- inconsistency with registra_inconsistencia, which keeps it outside the transaction in a
-- message pipe private to the database session (orafce's DBMS_PIPE, the stand-in for the
-- package state the suite keeps on Oracle). The error handler then calls grava_inconsistencia,
-- which moves the inconsistencies of the session's latest failed run into the session's rows of
-- NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO, and zera_inconsistencia, which discards them.

set local role "NORVA";

create or replace function norva_fis.inconsistencia_contabil_pipe()
returns text
language sql stable as $$
  select 'norva_ctb_' || pg_catalog.current_database() || '_' || pg_catalog.pg_backend_pid()
$$;

-- Records one inconsistency of the accounting run in progress (kept even when the run's
-- transaction is rolled back).
create or replace function norva_fis.pkg_inconsistencia_contabil__registra_inconsistencia(
  p_codigo_empresa numeric, p_data oracle.date, p_chave text, p_especie text, p_documento text, p_descricao_erro text)
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
begin
  perform dbms_pipe.pack_message(txid_current()::numeric);
  perform dbms_pipe.pack_message(coalesce(p_codigo_empresa::text, ''));
  perform dbms_pipe.pack_message(coalesce(to_char(p_data::timestamp, 'YYYY-MM-DD HH24:MI:SS'), ''));
  perform dbms_pipe.pack_message(coalesce(p_chave, ''));
  perform dbms_pipe.pack_message(coalesce(p_especie, ''));
  perform dbms_pipe.pack_message(coalesce(p_documento, ''));
  perform dbms_pipe.pack_message(coalesce(left(p_descricao_erro, 2000), ''));
  if dbms_pipe.send_message(norva_fis.inconsistencia_contabil_pipe(), 0, 65536) <> 0 then
    perform dbms_pipe.reset_buffer();
    perform norva.pkg_erro__levantar(20030,
      'Não foi possível registrar a inconsistência contábil: a área de mensagens do servidor está cheia.');
  end if;
end $$;

-- Writes the inconsistencies of the session's latest failed accounting run into the session's
-- rows of NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO and empties the pipe. Older leftovers (of a
-- run whose error was never handled) are discarded.
create or replace function norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  v_pipe text := norva_fis.inconsistencia_contabil_pipe();
  v_lidas jsonb := '[]';
  v_ultima numeric;
  v_txid numeric;
  v_empresa text;
  v_data text;
  v_chave text;
  v_especie text;
  v_documento text;
  v_descricao text;
begin
  while dbms_pipe.receive_message(v_pipe, 0) = 0 loop
    -- The items of a message are read in the order they were packed.
    v_txid := dbms_pipe.unpack_message_number();
    v_empresa := dbms_pipe.unpack_message_text();
    v_data := dbms_pipe.unpack_message_text();
    v_chave := dbms_pipe.unpack_message_text();
    v_especie := dbms_pipe.unpack_message_text();
    v_documento := dbms_pipe.unpack_message_text();
    v_descricao := dbms_pipe.unpack_message_text();
    v_lidas := v_lidas || jsonb_build_array(jsonb_build_object(
      'txid', v_txid, 'empresa', v_empresa, 'data', v_data, 'chave', v_chave, 'especie', v_especie,
      'documento', v_documento, 'descricao', v_descricao));
  end loop;
  select max((x ->> 'txid')::numeric) into v_ultima from jsonb_array_elements(v_lidas) x;
  insert into norva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
  select nullif(x ->> 'empresa', '')::integer,
         nullif(x ->> 'data', '')::timestamp::oracle.date,
         nullif(x ->> 'chave', ''), nullif(x ->> 'especie', ''), nullif(x ->> 'documento', ''),
         nullif(x ->> 'descricao', '')
    from jsonb_array_elements(v_lidas) with ordinality as e(x, n)
   where (x ->> 'txid')::numeric = v_ultima
   order by n;
end $$;

-- Discards the session's recorded inconsistencies: the pipe and the session's rows.
create or replace function norva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
returns void
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
begin
  perform dbms_pipe.purge(norva_fis.inconsistencia_contabil_pipe());
  delete from norva_fis.inconsistencia_contabilizacao;
end $$;

grant execute on function
  norva_fis.inconsistencia_contabil_pipe(),
  norva_fis.pkg_inconsistencia_contabil__registra_inconsistencia(numeric, oracle.date, text, text, text, text),
  norva_fis.pkg_inconsistencia_contabil__grava_inconsistencia(),
  norva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
  to norva_user;

reset role;
