-- Demo company group: units, families and groups, food-safety (BRC) material types,
-- storerooms, the material catalogue with purchase units and conversions, and stock.

insert into norva_mat.unidade_medida (codigo_unidade_medida, descricao) values
  ('UN', 'UNIDADE'), ('PC', 'PEÇA'), ('PAR', 'PAR'), ('CX', 'CAIXA'), ('PCT', 'PACOTE'),
  ('FD', 'FARDO'), ('KG', 'QUILOGRAMA'), ('G', 'GRAMA'), ('SC', 'SACO'), ('L', 'LITRO'),
  ('GL', 'GALÃO'), ('BD', 'BALDE'), ('TB', 'TAMBOR'), ('BB', 'BOMBONA'), ('M', 'METRO'),
  ('RL', 'ROLO'), ('MIL', 'MILHEIRO'), ('JG', 'JOGO'), ('CJ', 'CONJUNTO'), ('RS', 'RESMA'),
  ('FR', 'FRASCO'), ('TUB', 'TUBO'), ('BOB', 'BOBINA');

insert into norva_mat.familia (codigo_familia, nome) values
  (1, 'EMBALAGENS'), (2, 'INGREDIENTES E ADITIVOS'), (3, 'LIMPEZA E HIGIENIZAÇÃO'),
  (4, 'EPI E SEGURANÇA DO TRABALHO'), (5, 'MANUTENÇÃO MECÂNICA'), (6, 'MATERIAL ELÉTRICO'),
  (7, 'ESCRITÓRIO E INFORMÁTICA'), (8, 'FERRAMENTAS');

insert into norva_mat.grupo (codigo_familia, codigo_grupo, nome) values
  (1, 1, 'CAIXAS DE PAPELÃO'), (1, 2, 'FILMES E SACOS PLÁSTICOS'), (1, 3, 'RÓTULOS E ETIQUETAS'),
  (1, 4, 'BANDEJAS E POTES'),
  (2, 1, 'CONDIMENTOS E ESPECIARIAS'), (2, 2, 'ADITIVOS E CONSERVANTES'),
  (2, 3, 'FARINHAS, AMIDOS E PROTEÍNAS'), (2, 4, 'TRIPAS E ENVOLTÓRIOS'),
  (3, 1, 'DETERGENTES E SANITIZANTES'), (3, 2, 'UTENSÍLIOS DE LIMPEZA'), (3, 3, 'PAPÉIS DESCARTÁVEIS'),
  (4, 1, 'PROTEÇÃO DAS MÃOS'), (4, 2, 'PROTEÇÃO DA CABEÇA, OLHOS E OUVIDOS'), (4, 3, 'VESTIMENTAS E CALÇADOS'),
  (5, 1, 'ROLAMENTOS E MANCAIS'), (5, 2, 'CORREIAS, CORRENTES E ENGRENAGENS'), (5, 3, 'PARAFUSOS E FIXADORES'),
  (5, 4, 'LUBRIFICANTES E GRAXAS'), (5, 5, 'VEDAÇÕES E RETENTORES'),
  (6, 1, 'CABOS E FIOS'), (6, 2, 'ILUMINAÇÃO'), (6, 3, 'COMANDO E PROTEÇÃO'),
  (7, 1, 'PAPELARIA'), (7, 2, 'SUPRIMENTOS DE INFORMÁTICA'),
  (8, 1, 'FERRAMENTAS MANUAIS'), (8, 2, 'FERRAMENTAS ELÉTRICAS E ACESSÓRIOS');

-- Stock account of each group (head office's chart).
update norva_mat.grupo g
   set codigo_conta_contabil = (select c.codigo_conta_contabil from norva_fis.conta_contabil c
                                 where c.codigo_empresa = 1
                                   and c.conta = case g.codigo_familia when 1 then 11301 when 2 then 11302
                                                                       when 5 then 11303 when 6 then 11303
                                                                       when 8 then 11303 else 11304 end);

insert into norva_mat.grupo_conta_contabil (codigo_empresa, codigo_familia, codigo_grupo, codigo_conta_estoque)
select c.codigo_empresa, g.codigo_familia, g.codigo_grupo, c.codigo_conta_contabil
  from norva_mat.grupo g
  join norva_fis.conta_contabil h on h.codigo_conta_contabil = g.codigo_conta_contabil
  join norva_fis.conta_contabil c on c.conta = h.conta;

-- Material types whose suppliers must hold a BRC homologation in force.
insert into norva_mat.brc_tipo_material (id_tipo_material_brc, descricao) values
  (1, 'EMBALAGEM PRIMÁRIA (CONTATO DIRETO COM ALIMENTO)'),
  (2, 'INGREDIENTE E ADITIVO ALIMENTAR'),
  (3, 'PRODUTO QUÍMICO DE HIGIENIZAÇÃO');

insert into norva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) values
  (1, 1, 'ALMOXARIFADO CENTRAL'), (2, 1, 'ALMOXARIFADO DE EMBALAGENS E INSUMOS'),
  (3, 1, 'ALMOXARIFADO DE MANUTENÇÃO'), (4, 2, 'ALMOXARIFADO GERAL CHAPECÓ'),
  (5, 3, 'ALMOXARIFADO CD JOINVILLE');

insert into norva_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, descricao)
select a.codigo_almoxarifado * 100 + r.n, a.codigo_almoxarifado, 'RUA ' || chr(64 + r.n) || ' - PRATELEIRAS 01 A 12'
  from norva_mat.almoxarifado a cross join generate_series(1, 3) r(n);

insert into norva_mat.identificacao (codigo_identificacao, descricao) values
  (1, 'LOTE ÚNICO'), (2, 'LOTE DO FORNECEDOR'), (3, 'LOTE COM VALIDADE CONTROLADA');

-- The catalogue: family|group|name|stock unit|reference price|purchase unit|units per purchase unit.
-- The reference price (per stock unit) anchors every price of the demo: offers, orders and
-- receipts vary around it. A purchase unit, when given, is the unit requests are made in.
create temp table demo_material on commit drop as
select (split_part(l, '|', 1))::integer as familia,
       (split_part(l, '|', 2))::integer as grupo,
       split_part(l, '|', 3) as nome,
       split_part(l, '|', 4) as unidade,
       (split_part(l, '|', 5))::numeric as preco,
       nullif(split_part(l, '|', 6), '') as unidade_compra,
       nullif(split_part(l, '|', 7), '')::numeric as fator,
       row_number() over (partition by split_part(l, '|', 1), split_part(l, '|', 2) order by ord) as seq
  from regexp_split_to_table($lista$
1|1|CAIXA PAPELÃO ONDULADO PAREDE SIMPLES 30X20X15 CM|UN|2.35|MIL|1000
1|1|CAIXA PAPELÃO ONDULADO PAREDE SIMPLES 40X30X20 CM|UN|3.10|MIL|1000
1|1|CAIXA PAPELÃO ONDULADO PAREDE DUPLA 50X35X30 CM|UN|5.80|MIL|1000
1|1|CAIXA PAPELÃO PARA CONGELADOS 12 KG COM IMPRESSÃO 2 CORES|UN|4.95|MIL|1000
1|1|CAIXA PAPELÃO PARA CORTES SUÍNOS 20 KG|UN|6.40|MIL|1000
1|1|CHAPA DIVISÓRIA PAPELÃO ONDULADO 40X30 CM|UN|0.62|MIL|1000
1|1|CANTONEIRA DE PAPELÃO 50X50X3 MM X 1,20 M|UN|1.45||
1|1|FITA ADESIVA PARA ARQUEAR CAIXA 48 MM X 100 M TRANSPARENTE|RL|7.90|CX|36
1|1|FITA DE ARQUEAR PP 12 MM X 1,2 MM|KG|9.80|RL|18
1|2|BOBINA FILME ESTICÁVEL STRETCH 500 MM X 25 MICRA|KG|11.40|BOB|15
1|2|FILME TERMOENCOLHÍVEL PARA BANDEJAS 350 MM|KG|24.60|BOB|20
1|2|SACO PLÁSTICO PEAD TRANSPARENTE 40X60 CM|KG|13.20||
1|2|SACO A VÁCUO COEXTRUSADO 20X30 CM BARREIRA|UN|0.39|MIL|1000
1|2|SACO A VÁCUO COEXTRUSADO 25X40 CM BARREIRA|UN|0.52|MIL|1000
1|2|SACO TERMOENCOLHÍVEL PARA PEÇAS SUÍNAS 30X45 CM|UN|0.68|MIL|1000
1|2|FILME LAMINADO PARA EMBALAGEM DE SALSICHA 280 MM|KG|38.90|BOB|25
1|2|FILME PVC ESTICÁVEL PARA ALIMENTOS 380 MM X 1000 M|RL|62.50|CX|4
1|2|SACO PLÁSTICO PARA LINGUIÇA TOSCANA 5 KG IMPRESSO|UN|0.31|MIL|1000
1|3|ETIQUETA TÉRMICA 100X150 MM PARA BALANÇA|RL|28.90|CX|12
1|3|ETIQUETA ADESIVA COUCHÊ 60X40 MM IMPRESSA 4 CORES|UN|0.09|MIL|1000
1|3|RIBBON CERA 110 MM X 300 M|RL|21.40|CX|10
1|3|ETIQUETA DE VALIDADE ADESIVA 30X20 MM|RL|8.70||
1|3|LACRE PLÁSTICO NUMERADO PARA CAIXA|UN|0.18|MIL|1000
1|3|RÓTULO TERMOENCOLHÍVEL PARA BANDEJA 1 KG|UN|0.14|MIL|1000
1|3|ETIQUETA RFID PARA PALETE UHF|UN|0.95|MIL|1000
1|3|FITA ADESIVA IMPRESSA COM LOGOTIPO 48 MM X 100 M|RL|9.60|CX|36
1|4|BANDEJA DE ISOPOR EPS 22X15 CM BRANCA|UN|0.16|MIL|1000
1|4|BANDEJA PET TRANSPARENTE 1 KG COM ABSORVENTE|UN|0.48|MIL|1000
1|4|POTE PLÁSTICO PP 500 ML COM TAMPA|UN|0.72|MIL|1000
1|4|BANDEJA PP PRETA TERMOFORMADA 20X14 CM|UN|0.41|MIL|1000
1|4|ABSORVENTE PARA BANDEJA DE CARNES 10X8 CM|UN|0.07|MIL|1000
1|4|BALDE PLÁSTICO 3,6 L COM TAMPA E ALÇA PARA TORRESMO|UN|2.85|CX|50
1|4|POTE PLÁSTICO PP 250 ML PARA PATÊ|UN|0.44|MIL|1000
1|4|TAMPA PLÁSTICA PARA POTE 500 ML|UN|0.21|MIL|1000
2|1|PIMENTA DO REINO PRETA MOÍDA|KG|38.50|SC|25
2|1|ALHO DESIDRATADO EM PÓ|KG|29.80|SC|25
2|1|CEBOLA DESIDRATADA EM FLOCOS|KG|24.30|SC|20
2|1|PÁPRICA DOCE EM PÓ|KG|42.70|SC|25
2|1|NOZ MOSCADA MOÍDA|KG|96.00||
2|1|SAL REFINADO IODADO|KG|1.18|SC|25
2|1|CONDIMENTO PARA LINGUIÇA TOSCANA|KG|21.90|CX|20
2|1|CONDIMENTO PARA SALSICHA|KG|23.40|CX|20
2|1|ORÉGANO DESIDRATADO|KG|34.60|SC|10
2|2|NITRITO DE SÓDIO (SAL DE CURA)|KG|18.70|SC|25
2|2|ERITORBATO DE SÓDIO|KG|32.40|SC|25
2|2|TRIPOLIFOSFATO DE SÓDIO|KG|14.90|SC|25
2|2|CARRAGENA SEMI-REFINADA|KG|58.30|SC|25
2|2|CORANTE NATURAL DE URUCUM LÍQUIDO|L|27.50|BB|20
2|2|AROMA DE FUMAÇA LÍQUIDO|L|46.80|BB|20
2|2|LACTATO DE SÓDIO 60%|KG|12.60|BB|25
2|2|GLUTAMATO MONOSSÓDICO|KG|15.40|SC|25
2|2|ANTIOXIDANTE ASCORBATO DE SÓDIO|KG|41.20|SC|25
2|3|PROTEÍNA ISOLADA DE SOJA|KG|19.80|SC|20
2|3|FÉCULA DE MANDIOCA|KG|4.35|SC|25
2|3|AMIDO DE MILHO MODIFICADO|KG|6.90|SC|25
2|3|FARINHA DE ROSCA|KG|5.70|SC|25
2|3|FIBRA DE TRIGO|KG|8.40|SC|20
2|3|PROTEÍNA TEXTURIZADA DE SOJA|KG|11.20|SC|20
2|3|PLASMA SUÍNO EM PÓ|KG|22.60|SC|25
2|3|FARINHA DE TRIGO TIPO 1|KG|3.15|SC|25
2|4|TRIPA NATURAL SUÍNA CALIBRE 32/34 MM|M|0.62|RL|91
2|4|TRIPA DE COLÁGENO 26 MM|M|0.38|CX|1200
2|4|TRIPA CELULÓSICA 22 MM PARA SALSICHA|M|0.09|CX|8000
2|4|TRIPA PLÁSTICA 60 MM PARA MORTADELA|M|0.74|CX|500
2|4|TRIPA NATURAL OVINA 20/22 MM|M|0.85|RL|91
2|4|REDE ELÁSTICA PARA PRESUNTO|M|1.90|RL|50
2|4|GRAMPO DE ALUMÍNIO PARA EMBUTIDOS|UN|0.02|CX|10000
3|1|DETERGENTE ALCALINO CLORADO ESPUMANTE|L|9.40|BB|50
3|1|DETERGENTE ÁCIDO PARA LIMPEZA CIP|L|12.80|BB|50
3|1|SANITIZANTE ÁCIDO PERACÉTICO 15%|L|18.90|BB|50
3|1|SANITIZANTE QUATERNÁRIO DE AMÔNIO|L|15.60|BB|20
3|1|DESINCRUSTANTE ÁCIDO PARA EQUIPAMENTOS|L|11.70|BB|50
3|1|SABONETE LÍQUIDO ANTISSÉPTICO INODORO|L|8.90|GL|5
3|1|ÁLCOOL EM GEL 70% PARA MÃOS|L|10.20|GL|5
3|1|HIPOCLORITO DE SÓDIO 12%|L|3.10|BB|50
3|1|DETERGENTE NEUTRO CONCENTRADO|L|5.40|GL|5
3|2|VASSOURA SANITÁRIA DE CERDAS DE NYLON AZUL|UN|24.90||
3|2|RODO SANITÁRIO 60 CM CABO DE ALUMÍNIO|UN|38.50||
3|2|ESCOVA SANITÁRIA DE MÃO CERDAS DURAS|UN|12.80||
3|2|PÁ COLETORA SANITÁRIA COM CABO|UN|29.70||
3|2|ESPONJA DUPLA FACE 110X75 MM|UN|0.95|PCT|10
3|2|PANO DE LIMPEZA MULTIUSO 50 CM X 300 M|RL|89.00||
3|2|MANGUEIRA ATÓXICA PARA LAVAGEM 3/4 POL|M|14.60|RL|50
3|2|BALDE PLÁSTICO 20 L GRADUADO|UN|21.30||
3|2|PISTOLA PARA MANGUEIRA DE LAVAGEM ALTA PRESSÃO|UN|146.00||
3|3|PAPEL TOALHA INTERFOLHADO 2 DOBRAS 20X21 CM|PCT|6.90|FD|12
3|3|PAPEL HIGIÊNICO ROLÃO 300 M|RL|11.80|FD|8
3|3|SACO DE LIXO 100 L PRETO REFORÇADO|UN|0.58|PCT|100
3|3|SACO DE LIXO 60 L AZUL PARA RECICLÁVEIS|UN|0.36|PCT|100
3|3|TOUCA DESCARTÁVEL SANFONADA BRANCA|UN|0.05|PCT|100
3|3|PROPÉ DESCARTÁVEL TNT|UN|0.07|PCT|100
3|3|PAPEL TOALHA BOBINA 20 CM X 200 M|RL|14.20|FD|6
3|3|COPO DESCARTÁVEL 200 ML|UN|0.04|CX|2500
4|1|LUVA NITRÍLICA DESCARTÁVEL AZUL TAM. M|UN|0.29|CX|100
4|1|LUVA NITRÍLICA DESCARTÁVEL AZUL TAM. G|UN|0.29|CX|100
4|1|LUVA DE MALHA DE AÇO PARA DESOSSA TAM. M|UN|498.00||
4|1|LUVA TÉRMICA PARA CÂMARA FRIA|PAR|32.90||
4|1|LUVA DE VAQUETA PETROLEIRA|PAR|14.80||
4|1|LUVA DE PVC CANO LONGO 46 CM|PAR|12.40||
4|1|LUVA ANTICORTE NÍVEL 5 TAM. G|PAR|39.60||
4|1|CREME DE PROTEÇÃO PARA AS MÃOS GRUPO 3|UN|18.30||
4|2|CAPACETE DE SEGURANÇA ABA FRONTAL BRANCO|UN|19.90||
4|2|ÓCULOS DE SEGURANÇA LENTE INCOLOR ANTIEMBAÇANTE|UN|7.40|CX|12
4|2|PROTETOR AURICULAR PLUG SILICONE|UN|1.65|CX|100
4|2|PROTETOR AURICULAR TIPO CONCHA|UN|42.80||
4|2|MÁSCARA DESCARTÁVEL PFF2 SEM VÁLVULA|UN|2.10|CX|20
4|2|PROTETOR FACIAL INCOLOR 8 POL|UN|26.40||
4|2|TOUCA BALACLAVA TÉRMICA|UN|21.90||
4|2|RESPIRADOR SEMIFACIAL COM FILTRO QUÍMICO|UN|68.00||
4|3|BOTA DE PVC BRANCA CANO LONGO Nº 41|PAR|48.90||
4|3|BOTA DE PVC BRANCA CANO LONGO Nº 39|PAR|48.90||
4|3|AVENTAL DE PVC BRANCO 1,20 X 0,70 M|UN|21.80||
4|3|JAQUETA TÉRMICA PARA CÂMARA FRIA TAM. G|UN|189.00||
4|3|CALÇA TÉRMICA PARA CÂMARA FRIA TAM. G|UN|164.00||
4|3|JALECO DE BRIM BRANCO TAM. M|UN|46.50||
4|3|CALÇADO DE SEGURANÇA COM BICO DE COMPOSITE Nº 42|PAR|112.00||
4|3|MANGOTE DE PVC BRANCO|PAR|9.80||
5|1|ROLAMENTO RÍGIDO DE ESFERAS 6205 2RS|PC|24.60||
5|1|ROLAMENTO RÍGIDO DE ESFERAS 6306 ZZ|PC|46.90||
5|1|ROLAMENTO AUTOCOMPENSADOR DE ROLOS 22212 EK|PC|612.00||
5|1|MANCAL COM ROLAMENTO UCP 208 INOX|PC|289.00||
5|1|MANCAL FLANGEADO UCF 206|PC|118.00||
5|1|ROLAMENTO DE ROLOS CÔNICOS 30207|PC|58.40||
5|1|BUCHA DE FIXAÇÃO H 310|PC|64.30||
5|1|ROLAMENTO RÍGIDO DE ESFERAS 6004 2RS INOX|PC|37.80||
5|2|CORREIA EM V PERFIL B 54|PC|42.70||
5|2|CORREIA EM V PERFIL A 38|PC|28.30||
5|2|CORREIA SINCRONIZADORA HTD 1400-8M-30|PC|238.00||
5|2|CORRENTE DE ROLOS ASA 60 SIMPLES|M|96.40||
5|2|CORRENTE DE ROLOS ASA 80 SIMPLES INOX|M|412.00||
5|2|ENGRENAGEM PARA CORRENTE ASA 60 Z 15|PC|87.50||
5|2|ESTEIRA MODULAR PLÁSTICA PASSO 1 POL|M|694.00||
5|2|ACOPLAMENTO ELÁSTICO AT 40|PC|154.00||
5|3|PARAFUSO SEXTAVADO INOX M10 X 40 MM|UN|2.45|CX|100
5|3|PARAFUSO SEXTAVADO INOX M8 X 30 MM|UN|1.38|CX|100
5|3|PORCA SEXTAVADA INOX M10|UN|0.46|CX|100
5|3|ARRUELA LISA INOX M10|UN|0.21|CX|100
5|3|BARRA ROSCADA INOX M12 X 1 M|UN|38.60||
5|3|CHUMBADOR PARABOLT 3/8 X 3 POL|UN|3.90|CX|50
5|3|PARAFUSO ALLEN CABEÇA CILÍNDRICA M6 X 20 MM|UN|0.58|CX|100
5|3|REBITE DE REPUXO ALUMÍNIO 4,8 X 16 MM|UN|0.12|CX|500
5|4|GRAXA GRAU ALIMENTÍCIO NSF H1|KG|68.90|BD|18
5|4|ÓLEO LUBRIFICANTE GRAU ALIMENTÍCIO ISO 68 H1|L|42.50|BD|20
5|4|ÓLEO HIDRÁULICO ISO 68|L|13.80|TB|200
5|4|ÓLEO PARA COMPRESSOR DE REFRIGERAÇÃO ISO 68|L|57.20|GL|5
5|4|GRAXA DE LÍTIO EP 2|KG|21.60|BD|20
5|4|ÓLEO PARA REDUTOR ISO 220|L|24.30|BD|20
5|4|LUBRIFICANTE SPRAY GRAU ALIMENTÍCIO 300 ML|UN|39.70|CX|12
5|4|DESENGRIPANTE SPRAY 300 ML|UN|17.40|CX|12
5|5|RETENTOR 45X62X8 NBR|PC|14.20||
5|5|ANEL O'RING VITON 50 X 3 MM|PC|6.80||
5|5|GAXETA DE TEFLON GRAFITADO 3/8 POL|M|44.60||
5|5|JUNTA DE VEDAÇÃO SANITÁRIA CLAMP 2 POL SILICONE|PC|9.40||
5|5|SELO MECÂNICO PARA BOMBA SANITÁRIA 25 MM|PC|386.00||
5|5|PAPELÃO HIDRÁULICO 1,5 MM|KG|58.00||
5|5|KIT REPARO PARA VÁLVULA PNEUMÁTICA 1/2 POL|JG|212.00||
5|5|FITA VEDA ROSCA 18 MM X 50 M|UN|6.30|CX|20
6|1|CABO FLEXÍVEL 2,5 MM² 750 V PRETO|M|2.38|RL|100
6|1|CABO FLEXÍVEL 4,0 MM² 750 V AZUL|M|3.86|RL|100
6|1|CABO PP 3 X 2,5 MM²|M|9.70|RL|100
6|1|CABO PP 4 X 6,0 MM²|M|27.40|RL|100
6|1|CABO DE COMANDO 12 X 1,0 MM² BLINDADO|M|18.60||
6|1|ELETRODUTO CORRUGADO 3/4 POL|M|1.95|RL|50
6|1|TERMINAL PRÉ-ISOLADO TIPO PINO 2,5 MM²|UN|0.19|PCT|100
6|1|ABRAÇADEIRA DE NYLON 200 X 4,8 MM|UN|0.14|PCT|100
6|2|LUMINÁRIA LED HERMÉTICA IP65 2 X 18 W|UN|148.00||
6|2|LÂMPADA LED TUBULAR T8 18 W 120 CM|UN|17.90|CX|25
6|2|REFLETOR LED 100 W IP66|UN|139.00||
6|2|LUMINÁRIA LED PARA CÂMARA FRIA -30 °C|UN|389.00||
6|2|LÂMPADA LED BULBO 15 W E27|UN|8.40|CX|10
6|2|LUMINÁRIA DE EMERGÊNCIA 30 LEDS|UN|32.60||
6|2|REATOR ELETRÔNICO 2 X 32 W|UN|29.80||
6|2|SENSOR DE PRESENÇA DE TETO|UN|36.70||
6|3|CONTATOR TRIPOLAR 25 A BOBINA 220 V|PC|164.00||
6|3|DISJUNTOR TERMOMAGNÉTICO TRIPOLAR 32 A|PC|72.40||
6|3|RELÉ TÉRMICO DE SOBRECARGA 9-13 A|PC|138.00||
6|3|BOTÃO DE EMERGÊNCIA COGUMELO 40 MM|PC|46.90||
6|3|INVERSOR DE FREQUÊNCIA 5 CV 380 V|PC|3480.00||
6|3|SENSOR INDUTIVO M18 PNP|PC|118.00||
6|3|FONTE CHAVEADA 24 VCC 5 A TRILHO DIN|PC|196.00||
6|3|DISJUNTOR MOTOR 6-10 A|PC|214.00||
7|1|PAPEL SULFITE A4 75 G/M²|RS|26.90|CX|10
7|1|CANETA ESFEROGRÁFICA AZUL|UN|1.15|CX|50
7|1|PASTA SUSPENSA MARMORIZADA|UN|2.30|CX|50
7|1|CLIPS NIQUELADO 2/0|CX|4.80||
7|1|GRAMPO PARA GRAMPEADOR 26/6|CX|5.60||
7|1|CADERNO DE ANOTAÇÕES 96 FOLHAS|UN|9.40||
7|1|ENVELOPE PARDO A4|UN|0.62|CX|250
7|1|BLOCO DE RECADOS AUTOADESIVO 76X76 MM|UN|4.90||
7|1|PINCEL MARCADOR PARA QUADRO BRANCO|UN|6.20|CX|12
7|2|TONER PARA IMPRESSORA LASER MONOCROMÁTICA 3K|UN|248.00||
7|2|MOUSE ÓPTICO USB|UN|36.90||
7|2|TECLADO USB ABNT2|UN|58.40||
7|2|CABO DE REDE CAT6 CAIXA 305 M|CX|689.00||
7|2|CONECTOR RJ45 CAT6|UN|1.35|PCT|100
7|2|PEN DRIVE 32 GB|UN|42.00||
7|2|BOBINA DE PAPEL TÉRMICO 80 MM X 40 M|RL|4.70|CX|30
7|2|MONITOR LED 24 POL FULL HD|UN|899.00||
7|2|LEITOR DE CÓDIGO DE BARRAS SEM FIO|UN|548.00||
8|1|JOGO DE CHAVES COMBINADAS 6 A 22 MM|JG|214.00||
8|1|CHAVE DE FENDA 1/4 X 6 POL|UN|18.90||
8|1|ALICATE UNIVERSAL 8 POL ISOLADO 1000 V|UN|64.50||
8|1|MARTELO DE BORRACHA 60 MM|UN|38.70||
8|1|TRENA DE AÇO 5 M|UN|29.40||
8|1|CHAVE INGLESA 12 POL|UN|87.20||
8|1|JOGO DE CHAVES ALLEN 1,5 A 10 MM|JG|46.80||
8|1|ARCO DE SERRA AJUSTÁVEL 12 POL|UN|42.30||
8|1|FACA DE DESOSSA 6 POL CABO BRANCO|UN|38.90|CX|12
8|1|CHAIRA PARA AFIAR FACAS 12 POL|UN|74.60||
8|2|FURADEIRA DE IMPACTO 1/2 POL 750 W|UN|469.00||
8|2|ESMERILHADEIRA ANGULAR 4 1/2 POL 850 W|UN|389.00||
8|2|BROCA DE AÇO RÁPIDO 8 MM|UN|9.70|CX|10
8|2|DISCO DE CORTE INOX 4 1/2 POL|UN|4.30|CX|25
8|2|DISCO FLAP GRÃO 80 4 1/2 POL|UN|8.90|CX|10
8|2|PARAFUSADEIRA A BATERIA 12 V|UN|529.00||
8|2|SERRA COPO BIMETÁLICA 32 MM|UN|48.60||
8|2|BATERIA PARA PARAFUSADEIRA 12 V 2 AH|UN|219.00||
$lista$, E'\n') with ordinality t(l, ord)
 where l <> '';

insert into norva_mat.material
  (codigo_material, nome, codigo_familia, codigo_grupo, codigo_unidade_medida, minimo_participante,
   id_tipo_material_brc, codigo_almoxarifado, estoque_minimo, estoque_maximo, lead_time,
   icms_entrada, ipi_entrada, icms_saida, ipi_saida)
select m.familia * 10000 + m.grupo * 100 + m.seq,
       m.nome,
       m.familia, m.grupo, m.unidade,
       -- Expensive items need a second offer.
       case when m.preco >= 1000 then 2 else 0 end,
       case when m.familia = 1 and m.grupo in (2, 4) then 1
            when m.familia = 2 then 2
            when m.familia = 3 and m.grupo = 1 then 3 end,
       case when m.familia in (1, 2) then 2 when m.familia in (5, 6, 8) then 3 else 1 end,
       round(coalesce(m.fator, 1) * (2 + pg_temp.demo_h(m.seq, m.familia * 10 + m.grupo) % 4)),
       round(coalesce(m.fator, 1) * (8 + pg_temp.demo_h(m.seq, m.familia * 10 + m.grupo + 7) % 12)),
       5 + pg_temp.demo_h(m.seq, m.grupo) % 20,
       case when m.familia in (1, 2) then 12 else 18 end,
       case when m.familia in (5, 6, 8) then 5 when m.familia = 1 then 10 else 0 end,
       12, 0
  from demo_material m;

-- Reference price per stock unit, kept for the scripts that price offers, orders and receipts.
create temp table demo_preco on commit drop as
select m.familia * 10000 + m.grupo * 100 + m.seq as codigo_material, m.preco, m.unidade,
       coalesce(m.unidade_compra, m.unidade) as unidade_compra, coalesce(m.fator, 1) as fator
  from demo_material m;
alter table demo_preco add primary key (codigo_material);

-- Units: the stock unit converts at 1; a purchase unit, when the material has one, is the
-- default unit of requests.
insert into norva_mat.conversao_unidade (codigo_material, unidade_medida_conversao, fator_conversao, unidade_default)
select codigo_material, unidade, 1, case when unidade_compra = unidade then 1 else 0 end from demo_preco
union all
select codigo_material, unidade_compra, fator, 1 from demo_preco where unidade_compra <> unidade;

-- Stock rows of every material in its standard storeroom; the branch keeps the packaging,
-- ingredients, cleaning and protection items too, and the logistics company its own consumables.
insert into norva_mat.estoque (codigo_material, codigo_almoxarifado, id_endereco_almoxarifado, codigo_unidade_medida,
                               codigo_identificacao, estoque_minimo, estoque_maximo)
select m.codigo_material, a.codigo_almoxarifado,
       a.codigo_almoxarifado * 100 + 1 + m.codigo_material % 3, m.codigo_unidade_medida,
       case when m.id_tipo_material_brc is not null then 3 else 1 end,
       m.estoque_minimo, m.estoque_maximo
  from norva_mat.material m
  join norva_mat.almoxarifado a
    on a.codigo_almoxarifado = m.codigo_almoxarifado
    or (a.codigo_almoxarifado = 4 and m.codigo_familia in (1, 2, 3, 4))
    or (a.codigo_almoxarifado = 5 and m.codigo_familia in (3, 4, 5, 7) and m.codigo_material % 2 = 0);

-- Stock movement of the last 17 weeks, one row per week (on its Monday): an opening balance
-- a little above the maximum, then each week's receipts and issues, so that stock,
-- consumption of this and the last month and the quarterly average all have figures.
insert into norva_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_entrada, quantidade_saida)
select e.codigo_material, e.codigo_almoxarifado, w.dia,
       round(p.fator * (2 + (e.id_estoque * 7 + w.n * 13) % 4)) + case when w.n = 16 then e.estoque_maximo else 0 end,
       round(p.fator * (2 + (e.id_estoque * 11 + w.n * 17) % 4) * 0.9, 2)
  from norva_mat.estoque e
  join demo_preco p on p.codigo_material = e.codigo_material
  cross join (select n, (date_trunc('week', pg_temp.demo_hoje()::timestamp) - n * interval '7 days')::oracle.date as dia
                from generate_series(0, 16) n) w;
