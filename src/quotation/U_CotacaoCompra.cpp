#include "quotation/U_CotacaoCompra.h"

#include "framework/Guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace norva::quotation {

TF_CotacaoCompra* F_CotacaoCompra = nullptr;

TF_CotacaoCompra::TF_CotacaoCompra(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_CotacaoCompra"));
    setWindowTitle(QStringLiteral("Compra de Suprimentos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette pal = Panel_ToolBar->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(pal);
    auto* bar = new QHBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(4, 5, 4, 3);

    B_Sair = new QPushButton(QStringLiteral("&Sair"), Panel_ToolBar);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a tela"));
    B_Sair->setFlat(true);
    B_Sair->setAutoDefault(false);
    QFont bold = B_Sair->font();
    bold.setBold(true);
    B_Sair->setFont(bold);
    B_Sair->setStyleSheet(QStringLiteral("QPushButton { color: #000080; }"));
    B_Sair->setMinimumSize(65, 26);
    bar->addWidget(B_Sair);
    bar->addStretch();
    connect(B_Sair, &QPushButton::clicked, this, fw::guarded(this, [this] { B_SairClick(); }));

    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Body, 1);
}

TF_CotacaoCompra::~TF_CotacaoCompra()
{
    if (F_CotacaoCompra == this)
        F_CotacaoCompra = nullptr;
}

void TF_CotacaoCompra::B_SairClick()
{
    close();
}

} // namespace norva::quotation
