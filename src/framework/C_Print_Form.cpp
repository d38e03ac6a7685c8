/*
 * Builds the report-parameter window's toolbar and popup menu, runs the view and print actions one
 * at a time, and enables them by the user's print right when the form is shown. Each menu item is
 * tied to its toolbar button. The view and print buttons run EventoVisualizaFilho and
 * EventoImprimeFilho through guardado, which holds BotaoClicado set for as long as the handler
 * runs. The print setup dialog and its printer are created on the first B_ConfiguraClick and kept
 * for later calls.
 */
#include "framework/C_Print_Form.h"

#include "db/ScopeExit.h"
#include "framework/U_NORVA.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

namespace norva::fw {

TF_Print_Form::~TF_Print_Form()
{
    delete PrintDialog1; // before the printer it works on
}

TF_Print_Form::TF_Print_Form(QWidget* parent)
    : BaseForm(parent)
{
    EnterKeys = {EnterKeyTable::Grid::NextColumn, EnterKeyTable::Memo::NextControl,
                 EnterKeyTable::GridPack::NextControl};
    B_Visualiza = addButton("B_Visualiza", QStringLiteral("&Visualiza"), QStringLiteral("Exibe o relatório no vídeo"),
                            Glyph::View);
    B_Imprime = addButton("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprime o relatório"), Glyph::Print);
    ToolButton1 = addDivider("ToolButton1");
    B_Sair = addButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"), Glyph::Exit);

    PopupMenu1 = createMenu("PopupMenu1");
    Visualiza1 = addMenuItem(PopupMenu1, "Visualiza1", QStringLiteral("&Visualiza"),
                             QKeySequence(Qt::CTRL | Qt::Key_L), B_Visualiza);
    Imprime1 = addMenuItem(PopupMenu1, "Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                           B_Imprime);
    N1 = addMenuSeparator(PopupMenu1, "N1");
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), B_Sair);

    QCoreApplication::processEvents();
    // The lambdas call the virtual handlers at click time, after construction, so a descendant's
    // override is reached; a descendant can also replace these functions outright.
    EventoVisualizaFilho = [this] { B_VisualizaClick(); };
    EventoImprimeFilho = [this] { B_ImprimeClick(); };
    BotaoClicado = false;
    onClick(B_Visualiza, [this] { guardado(EventoVisualizaFilho); });
    onClick(B_Imprime, [this] { guardado(EventoImprimeFilho); });
    onClick(B_Sair, [this] { B_SairClick(); });
}

void TF_Print_Form::guardado(const std::function<void()>& evento)
{
    // This runs even for a click that the busy check below ignores.
    clearActiveControl();
    if (BotaoClicado)
        return; // a report is already being produced
    BotaoClicado = true;
    // The flag is reset when this function leaves scope, whether the handler returns or throws, so
    // a failed report does not lock both buttons.
    ScopeExit clear([this] { BotaoClicado = false; });
    if (evento)
        evento();
}

void TF_Print_Form::FormShow()
{
    // The right is checked at every show, so menu shortcuts follow the same rule as the buttons.
    const bool allowed = HasPermission(QStringLiteral("print"), objectName());
    B_Imprime->setEnabled(allowed);
    B_Visualiza->setEnabled(allowed);
    Imprime1->setEnabled(allowed);
    Visualiza1->setEnabled(allowed);
}

void TF_Print_Form::B_SairClick()
{
    close();
}

void TF_Print_Form::B_ConfiguraClick()
{
    // The first call creates the printer and dialog; later calls reuse them, so choices made in
    // the dialog stay on the same QPrinter.
    if (!PrintDialog1) {
        printer_ = std::make_unique<QPrinter>();
        PrintDialog1 = new QPrintDialog(printer_.get(), this);
        PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
        PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    PrintDialog1->exec();
}

} // namespace norva::fw
