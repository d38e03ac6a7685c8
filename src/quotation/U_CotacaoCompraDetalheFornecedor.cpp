/*
 * Shows one supplier, loaded by :codigo_fornecedor, in a grid of edits built by a local helper.
 * Q_Fornecedor keeps cached updates behind an update object whose SQL is only a placeholder, so
 * posting stores nothing by itself. When OnCommit reports operation 0, atualizaDados sends the
 * row's names, contacts and ID_ENTIDADE to a package procedure. Code and CNPJ are read-only and
 * skipped by focus, and the two names are disabled at each show, so of all the edits only seller,
 * telephone, fax and e-mail take input.
 */
#include "quotation/U_CotacaoCompraDetalheFornecedor.h"

#include "framework/CharCase.h"
#include "framework/DBControls.h"
#include "framework/U_NORVA.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QGridLayout>
#include <QLabel>

namespace norva::quotation {

namespace {

// The menu colour of the suite's screens: the background of names shown but not edited here.
const QColor kCorMenu(0xF0, 0xF0, 0xF0);

} // namespace

TF_CotacaoCompraDetalheFornecedor::TF_CotacaoCompraDetalheFornecedor(QWidget* parent)
    : TF_DetailGrid2(parent)
{
    setObjectName(QStringLiteral("F_CotacaoCompraDetalheFornecedor"));
    setWindowTitle(QStringLiteral("Detalhes Participante"));

    Q_Fornecedor = fw::NewQuery(
        this, QStringLiteral("Q_Fornecedor"),
        {QStringLiteral("SELECT /*PRG #7371*/ id_entidade, codigo_fornecedor, cgc, razao_social, nome_fantasia, fone, fax,"),
         QStringLiteral("       e_mail, nome_vendedor FROM norva_mat.fornecedor WHERE codigo_fornecedor = :codigo_fornecedor")});
    // With cached updates, posted values stay in the row until commit. The same placeholder is
    // used for modify, insert and delete, so none of them issues real SQL of its own.
    Q_Fornecedor->setCachedUpdates(true);
    // Posting stores nothing by itself: the data go to every role of the entity in atualizaDados.
    Upd_Fornecedor.modifySql = {QStringLiteral("/* Q_AtualizaDados */")};
    Upd_Fornecedor.insertSql = Upd_Fornecedor.modifySql;
    Upd_Fornecedor.deleteSql = Upd_Fornecedor.modifySql;
    Q_Fornecedor->setUpdateObject(&Upd_Fornecedor);
    DS_Fornecedor = new fw::TDataSource(this, Q_Fornecedor);
    DS_Fornecedor->setObjectName(QStringLiteral("DS_Fornecedor"));

    auto* g = new QGridLayout(ClientArea());
    g->setContentsMargins(10, 10, 10, 10);
    int linha = 0;
    // Each call adds a label and its edit on the next grid row and advances linha. The order of
    // the calls below is the order on screen.
    auto campo = [&](const char* nome, const char* legenda, const char* coluna, int tamanho, fw::CharCase caixa,
                     int largura) {
        auto* e = new fw::TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DS_Fornecedor);
        e->setDataField(QString::fromLatin1(coluna));
        e->setMaxLength(tamanho);
        fw::setCharCase(e, caixa);
        e->setMinimumWidth(largura);
        auto* l = new QLabel(QString::fromUtf8(legenda), ClientArea());
        l->setBuddy(e);
        g->addWidget(l, linha, 0);
        g->addWidget(e, linha, 1, Qt::AlignLeft);
        ++linha;
        return e;
    };
    using fw::CharCase;
    DBEdit_Codigo = campo("DBEdit_Codigo", "Código", "CODIGO_FORNECEDOR", 10, CharCase::Normal, 90);
    DBEdit_CGC = campo("DBEdit_CGC", "CNPJ", "CGC", 20, CharCase::Normal, 160);
    DBEdit_RazaoSocial = campo("DBEdit_RazaoSocial", "Razão Social", "RAZAO_SOCIAL", 100, CharCase::Upper, 420);
    DBEdit_NomeFantasia = campo("DBEdit_NomeFantasia", "Nome Fantasia", "NOME_FANTASIA", 60, CharCase::Upper, 420);
    DBEdit_Vendedor = campo("DBEdit_Vendedor", "Vendedor", "NOME_VENDEDOR", 60, CharCase::Upper, 420);
    DBEdit_Telefone = campo("DBEdit_Telefone", "Telefone", "FONE", 15, CharCase::Normal, 160);
    DBEdit_Fax = campo("DBEdit_Fax", "Fax", "FAX", 15, CharCase::Normal, 160);
    DBEdit_Email = campo("DBEdit_Email", "E-Mail", "E_MAIL", 200, CharCase::Lower, 420);
    // Stretching the row after the last field keeps the fields packed at the top.
    g->setRowStretch(linha, 1);
    g->setColumnStretch(1, 1);
    // Shown, never typed in: the look of the names that cannot be changed here.
    for (fw::TDBEdit* e : {DBEdit_Codigo, DBEdit_CGC}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, kCorMenu);
        e->setPalette(p);
    }
    FirstTabField = DBEdit_RazaoSocial;

    // Only existing suppliers are edited here.
    B_Novo->hide();
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    // Only operation 0 writes the data; every other operation reported to OnCommit does nothing
    // here.
    OnCommit = [this](int operacao) {
        if (operacao == 0)
            atualizaDados();
    };
    resize(600, 340);
}

TF_CotacaoCompraDetalheFornecedor::~TF_CotacaoCompraDetalheFornecedor() = default;

void TF_CotacaoCompraDetalheFornecedor::FormShow()
{
    TF_DetailGrid2::FormShow();
    // The names are disabled again at every show. The disabled palette gets the menu background
    // and dark grey text so the names stay readable.
    for (fw::TDBEdit* e : {DBEdit_RazaoSocial, DBEdit_NomeFantasia}) {
        e->setEnabled(false);
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, kCorMenu);
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x30, 0x30, 0x30));
        e->setPalette(p);
    }
    // Focus goes to the seller only when that edit is enabled.
    if (DBEdit_Vendedor->isEnabled())
        DBEdit_Vendedor->setFocus();
}

void TF_CotacaoCompraDetalheFornecedor::atualizaDados()
{
    // Null fields are sent as empty strings rather than as null; ID_ENTIDADE is sent as a number.
    auto campo = [this](const char* nome) {
        const db::Field& f = Q_Fornecedor->fieldByName(QString::fromLatin1(nome));
        return f.isNull() ? QVariant(QString()) : QVariant(f.asString());
    };
    operacoes::executa(
        {QStringLiteral("BEGIN"),
         QStringLiteral("  norva_mat.pkg_cotacao_compra_fornecedor.atualiza_dados(:razao_social, :nome_fantasia, :telefone,"),
         QStringLiteral("    :fax, :e_mail, :nome_vendedor, :id_entidade);"),
         QStringLiteral("END;")},
        {{"razao_social", campo("RAZAO_SOCIAL")},
         {"nome_fantasia", campo("NOME_FANTASIA")},
         {"telefone", campo("FONE")},
         {"fax", campo("FAX")},
         {"e_mail", campo("E_MAIL")},
         {"nome_vendedor", campo("NOME_VENDEDOR")},
         {"id_entidade", Q_Fornecedor->fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat()}});
}

} // namespace norva::quotation
