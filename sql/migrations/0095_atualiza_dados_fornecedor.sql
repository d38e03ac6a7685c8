-- NORVA_MAT.PKG_COTACAO_COMPRA_FORNECEDOR.ATUALIZA_DADOS: the contact data a buyer edits for a
-- participant of a quotation, written to the registry entity and to every role record of it
-- (the screen's block loops over the entity's roles, which an anonymous block of plain calls
-- cannot carry). It runs with the caller's rights: a buyer changes only the columns the
-- application role may update, as with the statements themselves.

set local role "NORVA";

create or replace function norva_mat.pkg_cotacao_compra_fornecedor__atualiza_dados(
  p_razao_social text, p_nome_fantasia text, p_telefone text, p_fax text, p_e_mail text,
  p_nome_vendedor text, p_id_entidade numeric)
returns void
language plpgsql
set search_path = pg_catalog, pg_temp as $$
declare
  v_id integer := p_id_entidade::integer;
  v_papel integer;
begin
  update norva_ven.entidade
     set nome = p_razao_social, fantasia = p_nome_fantasia, fone = p_telefone, fax = p_fax, e_mail = p_e_mail
   where id_entidade = v_id;
  if not found then
    perform norva.pkg_erro__levantar(20001, 'Entidade ' || coalesce(v_id::text, '(nula)') || ' não encontrada.');
  end if;

  for v_papel in
    select t.codigo_tipo_entidade
      from norva_ven.relacionamento_entidade r
      join norva_ven.tipo_entidade t on t.id_tipo_entidade = r.id_tipo_entidade
     where r.id_entidade = v_id
       and t.codigo_tipo_entidade in (1, 2, 3, 4, 7)
  loop
    case v_papel
      when 1 then
        update norva_fin.cliente
           set razao_social = p_razao_social, nome_fantazia = p_nome_fantasia, fone = p_telefone, fax = p_fax,
               e_mail = p_e_mail
         where id_entidade = v_id;
      when 2 then
        update norva_fin.representante
           set razao_social = p_razao_social, nome_fantasia = p_nome_fantasia, fone = p_telefone, fax = p_fax,
               e_mail = p_e_mail
         where id_entidade = v_id;
      when 3 then
        update norva_mat.fornecedor
           set razao_social = p_razao_social, nome_fantasia = p_nome_fantasia, fone = p_telefone, fax = p_fax,
               e_mail = p_e_mail, nome_vendedor = p_nome_vendedor
         where id_entidade = v_id;
      when 4 then
        update norva_ven.transportadora
           set razao_social = p_razao_social, telefone = p_telefone, fax = p_fax
         where id_entidade = v_id;
      when 7 then
        update norva_rh.funcionario set nome = p_razao_social where id_entidade = v_id;
    end case;
  end loop;
end;
$$;

grant execute on function norva_mat.pkg_cotacao_compra_fornecedor__atualiza_dados(text, text, text, text, text, text, numeric)
  to norva_user;

reset role;
