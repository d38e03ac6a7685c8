-- The guard of offer headers checks every suite user, not only statements run through the
-- application role: a buyer connected with the user's own login, without SET ROLE norva_user,
-- could change the offers of a quotation with winners or orders. The suite's routines (run as
-- the owner) and administrators are not concerned. Rules otherwise unchanged.

set local role "NORVA";

create or replace function norva_mat.cotacao_compra_fornecedor_guarda()
returns trigger
language plpgsql
set search_path = pg_catalog, pg_temp as $$
declare
  -- Columns that only extend a closed offer, and the sending format the editor sets on save.
  v_prazos constant text[] := array['prazo_entrega', 'id_condicao_pagamento_compra', 'formato_envio'];
begin
  if norva.em_rotina_suite()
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

reset role;
