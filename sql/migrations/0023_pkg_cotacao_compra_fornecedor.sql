-- NORVA_MAT.PKG_COTACAO_COMPRA_FORNECEDOR: the participants of a quotation.

set local role "NORVA";

-- Renumbers the participants' positions 1..n without gaps, keeping their order (after a
-- participant was removed). The position decides the participant's column in the comparison
-- map, so the quotation's row is locked while it changes.
create or replace function norva_mat.pkg_cotacao_compra_fornecedor__reorganiza_ordem(p_id_cotacao_compra numeric)
returns void
language plpgsql security definer
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  c norva_mat.cotacao_compra;
begin
  c := norva_mat.cotacao_compra_trava(p_id_cotacao_compra);
  update norva_mat.cotacao_compra_fornecedor cf
     set ordem = n.nova_ordem
    from (select id_cotacao_compra_fornecedor,
                 row_number() over (order by ordem, id_cotacao_compra_fornecedor) as nova_ordem
            from norva_mat.cotacao_compra_fornecedor
           where id_cotacao_compra = c.id_cotacao_compra) n
   where cf.id_cotacao_compra_fornecedor = n.id_cotacao_compra_fornecedor
     and cf.ordem <> n.nova_ordem;
end $$;

revoke execute on function norva_mat.pkg_cotacao_compra_fornecedor__reorganiza_ordem(numeric) from public;
grant execute on function norva_mat.pkg_cotacao_compra_fornecedor__reorganiza_ordem(numeric) to norva_user;

reset role;
