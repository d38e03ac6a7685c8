-- Offered items a buyer writes directly follow the rules the editor's map applies: once the
-- quotation has winners or orders no quoted value changes, and the prices of a closed offer stay
-- as the participant closed them. Buyers hold their own logins, so the database refuses what the
-- screen refuses. The quantity justification is the justification dialog's and stays writable;
-- quantities and totals of a closed offer still follow when requests leave the process; while
-- winners exist the winners dialog shares a material's quantity among its offers, so the
-- quantity alone stays writable then. The suite's routines run as the owner and are not
-- concerned.

set local role "NORVA";

create or replace function norva_mat.cotacao_compra_material_guarda()
returns trigger
language plpgsql
set search_path = pg_catalog, pg_temp as $$
declare
  v_justificativa constant text[] := array['justificativa_quantidade', 'data_justificativa_qtd',
                                            'usuario_justificativa_qtd'];
  v_precos constant text[] := array['valor_unitario', 'codigo_unidade_medida', 'tipo_imposto', 'valor_imposto',
                                     'percentual_icms', 'valor_icms_st', 'valor_acrescimo', 'valor_desconto',
                                     'prazo_entrega', 'marca'];
  v_cotacao integer;
  v_encerrada integer;
  v_estagio text;
  campo text;
begin
  if current_user::text <> 'norva_user'
     or (to_jsonb(new) - v_justificativa) = (to_jsonb(old) - v_justificativa) then
    return new;
  end if;
  select cf.id_cotacao_compra, cf.encerrada into v_cotacao, v_encerrada
    from norva_mat.cotacao_compra_fornecedor cf
   where cf.id_cotacao_compra_fornecedor = old.id_cotacao_compra_fornecedor;
  v_estagio := norva_mat.cotacao_compra_estagio(v_cotacao);
  if v_estagio = 'V'
     and (to_jsonb(new) - v_justificativa - 'quantidade') = (to_jsonb(old) - v_justificativa - 'quantidade') then
    return new;
  end if;
  if v_estagio <> 'C' then
    perform norva.pkg_erro__levantar(20011, 'Não é possível alterar os dados, a cotação está encerrada!');
  end if;
  if v_encerrada = 1 then
    foreach campo in array v_precos loop
      if (to_jsonb(new) -> campo) is distinct from (to_jsonb(old) -> campo) then
        perform norva.pkg_erro__levantar(20011,
          'A cotação deste fornecedor está encerrada: seus preços não podem ser alterados.');
      end if;
    end loop;
  end if;
  return new;
end $$;

create trigger cotacao_compra_material_guarda before update on norva_mat.cotacao_compra_material
  for each row execute function norva_mat.cotacao_compra_material_guarda();

reset role;
