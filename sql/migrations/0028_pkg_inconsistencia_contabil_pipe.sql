-- NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL, corrected: a message is sent to the session's pipe
-- without a size limit of its own (DBMS_PIPE refuses a limit above its shared message area, so
-- every registration failed), and a pipe that was read or discarded is removed so that it does
-- not keep a slot of the server's shared message area.

set local role "NORVA";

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
  if dbms_pipe.send_message(norva_fis.inconsistencia_contabil_pipe(), 0) <> 0 then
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
    -- The items of a message are read one by one, in the order they were packed.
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
  perform dbms_pipe.remove_pipe(v_pipe);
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
  perform dbms_pipe.remove_pipe(norva_fis.inconsistencia_contabil_pipe());
  delete from norva_fis.inconsistencia_contabilizacao;
end $$;

reset role;
