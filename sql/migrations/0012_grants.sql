-- What the application role may do: exactly what the purchasing module (and the routines it
-- calls, which run with the caller's rights) does. Reference data is read only; the
-- purchasing tables the screens keep are written; elsewhere only the columns the screens
-- change. Suite users hold these rights through their membership of norva_user.
set local role "NORVA";

grant usage on schema norva, norva_fis, norva_mat, norva_fin, norva_rh, norva_ger, norva_ven,
                      norva_pcp, norva_pec, norva_man
  to norva_user;

-- Reading: every table and view of the business schemas; in norva the configuration, the
-- notification references and the companies the user may use. Not the rights tables, the
-- audit log or the notification queue, which the module only writes through its routines.
grant select on all tables in schema norva_fis, norva_mat, norva_fin, norva_rh, norva_ger, norva_ven,
                                     norva_pcp, norva_pec, norva_man
  to norva_user;
grant select on norva.config_norva, norva.processo_notificacao, norva.auto_texto, norva.empresas_permitidas
  to norva_user;

-- The session's own scratch rows, through the views that show only them.
grant select, insert, update, delete on norva.clausula_in, norva.norva_session, norva_fis.inconsistencia_contabilizacao
  to norva_user;

-- Purchase processes, quotations, their orders and instalments, and payment conditions.
grant insert, update, delete on
  norva_mat.processo_compra, norva_mat.cotacao_compra, norva_mat.cotacao_compra_fornecedor,
  norva_mat.cotacao_compra_material, norva_mat.cotacao_compra_forma_pagar,
  norva_mat.hist_alt_cotacao_compra, norva_mat.ordem_compra, norva_mat.item_compra,
  norva_mat.pagamento_compra, norva_mat.condicao_pagamento_compra,
  norva_mat.condicao_pagamento_compra_item
  to norva_user;

-- Column changes the screens make elsewhere.
grant update (observacao) on norva_mat.cotacao_compra_material_log to norva_user;
grant update (ano_processo, numero_processo, id_item_compra) on norva_mat.solicitacao_compra to norva_user;
grant update (razao_social, nome_fantasia, fone, fax, e_mail, nome_vendedor, forma_envio_cotacao)
  on norva_mat.fornecedor to norva_user;
grant update (nome, fantasia, fone, fax, e_mail) on norva_ven.entidade to norva_user;
grant update (razao_social, nome_fantazia, fone, fax, e_mail) on norva_fin.cliente to norva_user;
grant update (razao_social, nome_fantasia, fone, fax, e_mail) on norva_fin.representante to norva_user;
grant update (razao_social, telefone, fax) on norva_ven.transportadora to norva_user;
grant update (nome) on norva_rh.funcionario to norva_user;
grant update (data_identificacao, usuario_identificacao) on norva_fin.credito_pagar to norva_user;
grant insert, update (conta_acrescimo1, conta_acrescimo2, conta_desconto1, conta_desconto2)
  on norva_fin.pagamento_fatura to norva_user;
grant insert on norva_fin.credito_pagar_identificado to norva_user;
grant insert on norva_ven.entidade_email to norva_user;
grant insert on norva.notificacao, norva.notificacao_anexo, norva.log_norva to norva_user;

-- Sequences: drawn by the screens and by the routines.
grant usage, select on all sequences in schema norva, norva_fis, norva_mat, norva_fin, norva_rh, norva_ger,
                                              norva_ven, norva_pcp, norva_pec, norva_man
  to norva_user;

-- Routines that read what users must not read directly run with the owner's rights; they are
-- for the application role only.
revoke execute on function norva.pkg_norva__direitos(text), norva.limpa_sessoes_encerradas() from public;
grant execute on function norva.pkg_norva__direitos(text), norva.limpa_sessoes_encerradas() to norva_user;

-- Routines and sequences created later by the owner are the application role's too.
alter default privileges for role "NORVA" grant execute on functions to norva_user;
alter default privileges for role "NORVA" grant usage, select on sequences to norva_user;

reset role;
