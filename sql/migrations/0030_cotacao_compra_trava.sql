-- The stage routines' lock on the quotation's row, corrected: FOR NO KEY UPDATE instead of FOR
-- UPDATE. Stage routines still exclude each other, but rows that merely reference the quotation
-- (a participant inserted, a history row written) take only a key-share lock on it and are no
-- longer held up while another buyer's stage change (the closing dialog, for one) is open.

set local role "NORVA";

create or replace function norva_mat.cotacao_compra_trava(p_id_cotacao_compra numeric)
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
      'Este processo de compra está sendo alterado por outro usuário. Aguarde alguns instantes e tente novamente.');
  end;
  if c.id_cotacao_compra is null then
    perform norva.pkg_erro__levantar(20001, format('Cotação de compra %s não encontrada.', p_id_cotacao_compra));
  end if;
  return c;
end $$;

revoke execute on function norva_mat.cotacao_compra_trava(numeric) from public;

reset role;
