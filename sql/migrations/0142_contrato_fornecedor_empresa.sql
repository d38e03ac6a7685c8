-- Supplier contracts carry prices negotiated by one company of the group. The module reads them
-- only for a company the session may work with (the process's or the request's company), so a
-- buyer's own login sees no other company's contract either. Buyers hold no write grant on them;
-- the suite's routines read them as the owner.

set local role "NORVA";

alter table norva_mat.contrato_fornecedor enable row level security;
create policy empresa on norva_mat.contrato_fornecedor
  using (codigo_empresa = any ((select norva.empresas_acesso())::integer[]));

-- A contract's items: those of a contract the user may see.
alter table norva_mat.contrato_fornecedor_item enable row level security;
create policy empresa on norva_mat.contrato_fornecedor_item
  using (exists (select 1 from norva_mat.contrato_fornecedor c
                  where c.id_contrato_fornecedor = contrato_fornecedor_item.id_contrato_fornecedor
                    and c.codigo_empresa = any ((select norva.empresas_acesso())::integer[])));

reset role;
