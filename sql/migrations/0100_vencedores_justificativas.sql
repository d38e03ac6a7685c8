-- Winners and justifications: what the database adds for the winner buttons and dialogs.
--
-- 1. A buyer whose stage change meets another buyer's change in progress (the quotation's row
--    lock not granted within 3 s) reads the same advice as for any other stale screen: leave the
--    process and enter it again.
-- 2. The winners dialog writes the quantities of a material's offers while winners exist; it
--    takes the stage routines' lock first (3 s at most) and is refused once the winners were
--    cleared or the purchase closed by another buyer.
-- 3. The justification a winner change wrote to the item change log is the routines' record:
--    buyers may still annotate other log rows, never that one.

set local role "NORVA";

create or replace function norva_mat.cotacao_compra_trava_registro(p_id_cotacao_compra numeric)
returns norva_mat.cotacao_compra
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp
set lock_timeout = '3s' as $$
declare
  c norva_mat.cotacao_compra;
begin
  if p_id_cotacao_compra is null then
    perform norva.pkg_erro__levantar(20002, 'Cotação de compra não informada.');
  end if;
  begin
    select * into c from norva_mat.cotacao_compra
     where id_cotacao_compra = p_id_cotacao_compra::integer
       for no key update;
  exception when lock_not_available then
    perform norva.pkg_erro__levantar(20010,
      'Este processo de compra está sendo alterado por outro usuário! Por favor, saia e entre novamente neste '
      'Processo de Compra para Atualizar sua tela!');
  end;
  if c.id_cotacao_compra is null then
    perform norva.pkg_erro__levantar(20001, format('Cotação de compra %s não encontrada.', p_id_cotacao_compra));
  end if;
  return c;
end $$;
revoke execute on function norva_mat.cotacao_compra_trava_registro(numeric) from public;

-- The lock of the winners stage for work the screens do by statements (the winners dialog's
-- quantities): held until the caller's transaction ends.
create or replace function norva_mat.cotacao_compra_trava_vencedores(p_id_cotacao_compra numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
begin
  perform norva_mat.cotacao_compra_exige_vencedor(norva_mat.cotacao_compra_trava(p_id_cotacao_compra));
end $$;
revoke execute on function norva_mat.cotacao_compra_trava_vencedores(numeric) from public;
grant execute on function norva_mat.cotacao_compra_trava_vencedores(numeric) to norva_user;

create or replace function norva_mat.cotacao_compra_material_log_confere() returns trigger
language plpgsql set search_path = pg_catalog, pg_temp as $$
begin
  if not norva.em_rotina_suite() and old.nome_campo = 'VENCEDOR'
     and new.observacao is distinct from old.observacao then
    raise exception 'NORVA-20041: A justificativa da troca de vencedor só é gravada pela troca de vencedor.'
      using errcode = 'insufficient_privilege';
  end if;
  return new;
end $$;
create trigger cotacao_compra_material_log_confere before update on norva_mat.cotacao_compra_material_log
  for each row execute function norva_mat.cotacao_compra_material_log_confere();

reset role;
