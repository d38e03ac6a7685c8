-- An offer header a buyer changes directly (the editor's save) is refused once the quotation has
-- winners or orders, as the editor refuses it: buyers hold their own logins, so the database
-- refuses what the screen does. Only the lead time and the payment condition of a closed offer
-- may still change then, and only for a user whose employee row allows extending them (the
-- orders follow through PKG_COTACAO_COMPRA.ALTERAR_ORDEM_COMPRA). The stage routines run as the
-- owner and are not concerned.

set local role "NORVA";

-- Stage of a quotation as stored: "O" orders exist, "V" winners exist, "C" collecting offers.
create or replace function norva_mat.cotacao_compra_estagio(p_id_cotacao_compra integer)
returns text
language sql stable security definer
set search_path = pg_catalog, pg_temp as $$
  select case
           when exists (select 1 from norva_mat.ordem_compra o
                          join norva_mat.cotacao_compra c
                            on c.ano_processo = o.ano_processo and c.numero_processo = o.numero_processo
                         where c.id_cotacao_compra = p_id_cotacao_compra) then 'O'
           when exists (select 1 from norva_mat.cotacao_compra_material cm
                          join norva_mat.cotacao_compra_fornecedor cf
                            on cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor
                         where cf.id_cotacao_compra = p_id_cotacao_compra and cm.vencedor = 1) then 'V'
           else 'C'
         end
$$;

-- Whether the session's user may extend a closed offer's lead time and payment terms.
create or replace function norva_mat.usuario_prorroga_oferta()
returns boolean
language sql stable security definer
set search_path = pg_catalog, pg_temp as $$
  select coalesce((select f.permite_prorrogar_entr_venc = 1 from norva_rh.funcionario f
                    where f.username = session_user::text), false)
$$;

create or replace function norva_mat.cotacao_compra_fornecedor_guarda()
returns trigger
language plpgsql
set search_path = pg_catalog, pg_temp as $$
declare
  -- Columns that only extend a closed offer, and the sending format the editor sets on save.
  v_prazos constant text[] := array['prazo_entrega', 'id_condicao_pagamento_compra', 'formato_envio'];
begin
  if current_user::text <> 'norva_user'
     or norva_mat.cotacao_compra_estagio(old.id_cotacao_compra) = 'C' then
    return new;
  end if;
  if old.encerrada = 1
     and (to_jsonb(new) - v_prazos) = (to_jsonb(old) - v_prazos)
     and norva_mat.usuario_prorroga_oferta() then
    return new;
  end if;
  perform norva.pkg_erro__levantar(20011, 'Não é possível alterar os dados, a cotação está encerrada!');
  return null;
end $$;

create trigger cotacao_compra_fornecedor_guarda before update on norva_mat.cotacao_compra_fornecedor
  for each row execute function norva_mat.cotacao_compra_fornecedor_guarda();

revoke execute on function norva_mat.cotacao_compra_estagio(integer), norva_mat.usuario_prorroga_oferta() from public;
grant execute on function norva_mat.cotacao_compra_estagio(integer), norva_mat.usuario_prorroga_oferta() to norva_user;

reset role;
