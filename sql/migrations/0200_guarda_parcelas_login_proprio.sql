-- The guard of instalments checks every suite user, not only statements run through the
-- application role: a buyer connected with the user's own login, without SET ROLE norva_user,
-- could move a due date past the company's tolerance or change the instalments of an order
-- already approved or sent. The suite's routines (run as the owner) and administrators are not
-- concerned. Rules otherwise unchanged.

set local role "NORVA";

create or replace function norva_mat.pagamento_compra_guarda()
returns trigger
language plpgsql
set search_path = oracle, pg_catalog, public, pg_temp as $$
declare
  o norva_mat.ordem_compra;
  v_tipo text;
  v_valor numeric;
  v_media numeric;
  v_dias integer;
  v_esperado pg_catalog.date;
  v_novo pg_catalog.date;
  v_dia pg_catalog.date;
begin
  if norva.em_rotina_suite() then
    return new;
  end if;
  if exists (select 1 from norva_mat.processo_compra p
              where p.ano_processo = old.ano_processo and p.numero_processo = old.numero_processo
                and p.situacao = 'E') then
    perform norva.pkg_erro__levantar(20011,
      'As ordens de compra deste processo já foram enviadas para aprovação! Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!');
  end if;
  select * into o from norva_mat.ordem_compra x
   where x.ano_processo = old.ano_processo and x.numero_processo = old.numero_processo
     and x.codigo_fornecedor = old.codigo_fornecedor
   order by x.numero_ordem_compra
   limit 1;
  if o.aprovado = 'S' or o.enviada = 1 or o.data_baixa is not null then
    perform norva.pkg_erro__levantar(20028,
      format('A ordem de compra %s/%s já foi aprovada ou enviada: suas parcelas não podem ser alteradas.',
             o.ano_ordem_compra, o.numero_ordem_compra));
  end if;
  v_novo := new.data_vencimento::timestamp::pg_catalog.date;
  if o.ano_ordem_compra is null or v_novo = old.data_vencimento::timestamp::pg_catalog.date then
    return new;
  end if;

  select coalesce(pm.tipo_tolerancia_prazo_pagto, 'D'), coalesce(pm.valor_tolerancia_prazo_pagto, 0)
    into v_tipo, v_valor
    from norva_mat.parametro_materiais pm
   where pm.codigo_empresa = o.codigo_empresa;
  v_tipo := coalesce(v_tipo, 'D');
  v_valor := coalesce(v_valor, 0);
  select avg(coalesce(fp.dias, 0)) into v_media
    from norva_mat.pagamento_compra pc
    left join norva_mat.forma_pagamento fp on fp.codigo_forma_pagamento = pc.codigo_forma_pagamento
   where pc.ano_processo = old.ano_processo and pc.numero_processo = old.numero_processo
     and pc.codigo_fornecedor = old.codigo_fornecedor;
  select coalesce(fp.dias, 0) into v_dias
    from norva_mat.forma_pagamento fp where fp.codigo_forma_pagamento = old.codigo_forma_pagamento;
  v_esperado := norva_fin.pkg_financeiro__vencimento_prorrogado(o.codigo_empresa,
                  (o.data_emissao::timestamp + make_interval(days => coalesce(v_dias, 0))
                   + (o.previsao_entrega::timestamp - o.data_emissao::timestamp))::oracle.date)::timestamp::pg_catalog.date;
  if norva_fin.pkg_financeiro__vencimento_prorrogado(o.codigo_empresa, new.data_vencimento)::timestamp::pg_catalog.date
     <> v_novo then
    perform norva.pkg_erro__levantar(20028, 'O vencimento da parcela deve ser um dia útil.');
  end if;
  -- The typed date may have been a day off that the business day replaced: any day leading to
  -- the stored one counts.
  v_dia := v_novo;
  loop
    if (v_tipo = 'D' and abs(v_dia - v_esperado) <= v_valor)
       or (v_tipo <> 'D' and abs(v_dia - v_esperado) <= v_valor * coalesce(v_media, 0) / 100) then
      return new;
    end if;
    v_dia := v_dia - 1;
    exit when norva_fin.pkg_financeiro__vencimento_prorrogado(o.codigo_empresa, v_dia::timestamp::oracle.date)
                ::timestamp::pg_catalog.date <> v_novo;
  end loop;
  perform norva.pkg_erro__levantar(20028,
    'Atenção! O prazo médio dos vencimentos ultrapassou o limite de dias de tolerância parametrizado ('
    || pg_catalog.rtrim(pg_catalog.rtrim(pg_catalog.replace(v_valor::text, '.', ','), '0'), ',')
    || case when v_tipo = 'D' then ' dias)' else ' %)' end || ' nos parâmetros de Compra.');
  return new;
end $$;

reset role;
