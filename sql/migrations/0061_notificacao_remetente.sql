-- Queued mail goes out under a sender the screens offer the user: the default sender of the
-- notification's process, or one of the addresses registered for the user's own employee
-- entity. Any other address (another buyer's, a made-up one) is refused for a direct
-- connection as well; the suite's routines are not restricted.
set local role "NORVA";

-- Whether the session's user may send under that address for that notification process.
create or replace function norva.remetente_permitido(p_processo integer, p_remetente text) returns boolean
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select exists (select 1 from norva.processo_notificacao p
                  where p.id_processo_notificacao = p_processo
                    and pg_catalog.lower(pg_catalog.btrim(p.remetente_default)) = pg_catalog.lower(pg_catalog.btrim(p_remetente)))
      or exists (select 1 from norva_rh.funcionario f
                   join norva_ven.entidade_email e on e.id_entidade = f.id_entidade
                  where f.username = pg_catalog.upper(pg_catalog.btrim(session_user))
                    and pg_catalog.lower(pg_catalog.btrim(e.email)) = pg_catalog.lower(pg_catalog.btrim(p_remetente)))
$$;
revoke execute on function norva.remetente_permitido(integer, text) from public;
grant execute on function norva.remetente_permitido(integer, text) to norva_user;

-- Runs as the caller (the suite's routines are recognised by their role).
create or replace function norva.notificacao_remetente() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  if not norva.em_rotina_suite() then
    new.usuario_criacao := pg_catalog.upper(session_user);
    new.data_criacao := norva.relogio_servidor();
    new.enviado := 0;
    new.data_envio := null;
    if not norva.remetente_permitido(new.id_processo_notificacao, new.remetente) then
      raise exception 'O remetente "%" não é permitido ao usuário %: use o remetente do processo de notificação ou um e-mail do seu cadastro.',
        new.remetente, pg_catalog.upper(session_user)
        using errcode = 'insufficient_privilege';
    end if;
  end if;
  return new;
end $$;

reset role;
