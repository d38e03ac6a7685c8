-- Offer totals worked out together. Saving a map row changes the offered items of many
-- participants at once; their offer totals are now computed by one statement for all of them,
-- reading the items as the owner with the company check made once for the statement, instead
-- of one call per offer that summed its items under the item policy.

set local role "NORVA";

-- The one formula of an offer total, from the sum of its items and the header's figures:
-- freight, plus the items, plus the surcharge, minus the discount. Discount and surcharge of
-- type "P" are rates on the items, of any other type amounts. Plain SQL without a FROM, so a
-- caller's statement inlines it.
create or replace function norva_mat.cotacao_oferta_total_itens(p_itens numeric, p_valor_frete numeric,
                                                                p_desconto numeric, p_tipo_desconto text,
                                                                p_acrescimo numeric, p_tipo_acrescimo text)
returns numeric
language sql immutable parallel safe as $$
  select pg_catalog.round(coalesce(p_valor_frete, 0) + coalesce(p_itens, 0)
           + case when coalesce(p_acrescimo, 0) = 0 then 0
                  when p_tipo_acrescimo = 'P' then p_acrescimo / 100 * coalesce(p_itens, 0) else p_acrescimo end
           - case when coalesce(p_desconto, 0) = 0 then 0
                  when p_tipo_desconto = 'P' then p_desconto / 100 * coalesce(p_itens, 0) else p_desconto end, 2)
$$;

-- The total of one offer for the header values given (the screen passes what is being typed).
create or replace function norva_mat.cotacao_oferta_total(p_id_cotacao_compra_fornecedor numeric,
                                                          p_valor_frete numeric,
                                                          p_desconto numeric, p_tipo_desconto text,
                                                          p_acrescimo numeric, p_tipo_acrescimo text)
returns numeric
language sql stable as $$
  select norva_mat.cotacao_oferta_total_itens(sum(cm.valor_total), p_valor_frete, p_desconto, p_tipo_desconto,
                                              p_acrescimo, p_tipo_acrescimo)
    from norva_mat.cotacao_compra_material cm
   where cm.id_cotacao_compra_fornecedor = p_id_cotacao_compra_fornecedor::integer
$$;

-- The stored totals of the offers given, for their headers as stored: one row per offer of a
-- company permitted to the session's user (others are left out, as the policies leave them out
-- of what the user reads). Runs as the owner: the company is checked here, once, and the items
-- are summed through their index without a policy check per item.
create or replace function norva_mat.cotacao_ofertas_totais(p_ids integer[])
returns table (id_cotacao_compra_fornecedor integer, valor_total numeric)
language sql stable security definer
set search_path = pg_catalog, pg_temp as $$
  select cf.id_cotacao_compra_fornecedor,
         norva_mat.cotacao_oferta_total_itens(i.itens, cf.valor_frete, cf.desconto, cf.tipo_desconto,
                                              cf.acrescimo, cf.tipo_acrescimo)
    from norva_mat.cotacao_compra_fornecedor cf
    cross join lateral (select pg_catalog.sum(cm.valor_total) as itens
                          from norva_mat.cotacao_compra_material cm
                         where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor) i
   where cf.id_cotacao_compra_fornecedor = any (p_ids)
     and cf.codigo_empresa = any ((select norva.empresas_acesso())::integer[])
$$;
revoke execute on function norva_mat.cotacao_ofertas_totais(integer[]) from public;
grant execute on function norva_mat.cotacao_ofertas_totais(integer[]) to norva_user;

-- The stored total of one offer: the same routine.
create or replace function norva_mat.cotacao_oferta_total(p_id_cotacao_compra_fornecedor numeric)
returns numeric
language sql stable as $$
  select t.valor_total from norva_mat.cotacao_ofertas_totais(array[p_id_cotacao_compra_fornecedor::integer]) t
$$;

reset role;
