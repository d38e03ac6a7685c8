/*
 * Consult form that adds Locate, Details, Print and a hidden Chart button before the exit button
 * and wires each through the guard. Clicking a column title reopens the grid's query in that
 * column's order.
 */
#include "framework/C_Consult_Form5.h"

#include "db/Query.h"
#include "framework/DBGrid.h"
#include "framework/TitleClick.h"

#include <QToolButton>

namespace norva::fw {

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent)
    : TF_Single_Form5(parent)
{
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    // Each button is inserted directly before B_Sair, so the bar reads Localizar, Detalhes,
    // Imprime, Gráfico, divider, then B_Sair.
    B_Localiza = addButton("B_Localiza", QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"),
                           Glyph::Find, B_Sair);
    b_detalhe = addButton("b_detalhe", QStringLiteral("&Detalhes"),
                          QStringLiteral("Exibir detalhes do item selecionado"), Glyph::Details, B_Sair);
    b_imprime = addButton("b_imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"),
                          Glyph::Print, B_Sair);
    b_grafico = addButton("b_grafico", QStringLiteral("&Gráfico"), QStringLiteral("Exibir o gráfico da consulta"),
                          Glyph::Chart, B_Sair);
    b_grafico->setVisible(false);
    addDivider("ToolButton1", B_Sair);
    onClick(B_Localiza, [this] { B_LocalizaClick(); });
    onClick(b_detalhe, [this] { b_detalheClick(); });
    onClick(b_imprime, [this] { b_imprimeClick(); });
    onClick(b_grafico, [this] { b_graficoClick(); });
}

void TF_Consult_Form5::B_LocalizaClick()
{
    // The base action only takes the focus away, so a pending edit's leave handler runs first.
    clearActiveControl();
}

void TF_Consult_Form5::CliqueTitulo(TColumn* column)
{
    // Returns when the column is null, has no grid, or its grid has no dataset. Otherwise the
    // query is reopened, ordered by the column's quoted field name.
    db::Query* q = column && column->Grid ? column->Grid->DataSet() : nullptr;
    if (!q)
        return;
    titleclick::reopen(*q, titleclick::lineOrder(q->sql(), titleclick::quotedName(*q, column->FieldName),
                                                 titleclick::WhereRule::UnlessMarkerFound));
}

} // namespace norva::fw
