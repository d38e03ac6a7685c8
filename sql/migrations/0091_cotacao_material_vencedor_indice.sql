-- Whether a quotation has winners is asked at every price saved and every offer header saved
-- (the stage checks of the editor and of the guard triggers). Winner flags are few: a partial
-- index over them answers at once, however many offered items the quotations hold.

set local role "NORVA";

create index cotacao_compra_material_vencedor on norva_mat.cotacao_compra_material (id_cotacao_compra_fornecedor)
  where vencedor = 1;

reset role;
