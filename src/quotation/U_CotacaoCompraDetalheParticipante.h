#pragma once

#include "framework/C_Filter.h"
#include "quotation/U_CotacaoCompraOperacoes.h"

#include <QVariant>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace norva::db {
class Query;
}

namespace norva::fw {
class TDataSource;
class TcxGrid;
class TcxGridDBTableView;
}

namespace norva::quotation {

class TF_CotacaoCompraDetalhe;

// "Adiciona Participante na Cotação de Compra": the suppliers that may still be invited to the
// quotation, in two lists with a search line each: "Sugeridos" (suppliers of a requested
// material or of its family and group) and "Todos" (every other one). Blocked suppliers and
// those already in the quotation are in neither. The selection of the focused list is checked
// (active entity, food-safety homologation) and added through the editor, one supplier at a
// time; the first refusal or failure stops the run and leaves the dialog open.
class TF_CotacaoCompraDetalheParticipante : public fw::TFilter {
    Q_OBJECT
public:
    // The editor adds the suppliers; without one the dialog only lists and searches.
    TF_CotacaoCompraDetalheParticipante(QWidget* parent, const operacoes::Processo& processo,
                                        TF_CotacaoCompraDetalhe* editor = nullptr);
    ~TF_CotacaoCompraDetalheParticipante() override;

    // One list: its dataset, grid and search line.
    struct Lista {
        bool sugerido = false;
        db::Query* query = nullptr;
        fw::TDataSource* ds = nullptr;
        QGroupBox* grupo = nullptr;
        fw::TcxGrid* grid = nullptr;
        fw::TcxGridDBTableView* view = nullptr;
        QComboBox* campo = nullptr;    // "Fornecedor", "Razão Social", "Nome Fantasia", "CNPJ"
        QComboBox* operador = nullptr; // "Contendo" ... "<>"
        QLineEdit* valor = nullptr;
        QPushButton* pesquisar = nullptr;
        QVariant parametro;            // the bound pParametro of the last search
        bool parametroNumero = false;  // bound as a number (null: finds nothing)
    };

    Lista Sugerido;
    Lista Todos;

    // The search of one list with its line's choices.
    void Pesquisa(Lista& lista);
    // Adds the selection of the list whose grid has the focus ("&OK", Enter, double click).
    void Adiciona();

    // The statements of the two lists before any search or ordering.
    static QStringList SqlSugerido();
    static QStringList SqlTodos();

    // The search line inserted after the WHERE marker and the value bound to pParametro for a
    // choice of field (0 code, 1 company name, 2 trade name, 3 CNPJ), operator and typed text.
    struct Condicao {
        QString linha;
        QVariant valor;      // text, or a number when `numero`
        bool numero = false; // a null number finds nothing (a code compared with what is no number)
    };
    static Condicao MontaCondicao(bool sugerido, int campo, const QString& operador, const QString& digitado);

protected:
    void FormShow() override;
    void B_OKClick() override;
    bool FormKeyEnter(QWidget* focus) override;

private:
    void criaLista(Lista& l, bool sugerido, const char* sufixo, const QString& titulo, const QString& botao);
    void abre(Lista& l);
    void ordena(Lista& l, const QString& campo);
    Lista& listaComFoco();
    bool temFoco(const Lista& l) const;
    void adicionaFornecedor(double codigo);

    operacoes::Processo processo_;
    TF_CotacaoCompraDetalhe* editor_;
};

} // namespace norva::quotation
