#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QWidget>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace norva::db {
class Query;
}
namespace norva::fw {
class TcxGridDBTableView;
}

// The comparison map of a quotation: one row per material of the process's requests, with the
// offer of every participant pivoted into columns named after the participant's position
// (VALOR_TOTAL_3 is the total offered by participant 3).
namespace norva::quotation {

class TF_CotacaoCompraDetalhe;
class TPainelFornecedor;

// The map's statement for n participants. Parameters: ano_processo, numero_processo, and when
// n > 0 also data_base (the process's opening date) and converter ("S" when the participants
// quote in more than one currency, "N" otherwise).
QStringList MontarSqlMaterial(int totalFornecedores);
// PostgreSQL returns at most 1 664 columns: the map's statement carries the columns of this many
// participants, and each further group of participants has a statement of its own over the same
// rows, whose columns the dataset appends (db::Query::setJoinedSql).
constexpr int kParticipantesPorConsulta = 80;
std::vector<QStringList> MontarSqlMaterialContinuacao(int totalFornecedores);
// The statement with the columns of participants de..ate only (each group's statement).
QStringList MontarSqlMaterial(int totalFornecedores, int de, int ate);

// The per-participant column name: base + "_" + participant number.
inline QString colunaFornecedor(const QString& base, int k)
{
    return base + QLatin1Char('_') + QString::number(k);
}

// What the editor does with its map dataset (Q_Material) once it is open: formats and which
// columns a buyer may type in, the checks and recomputation of a row being saved, storing it,
// colouring the participants' price grids and their hints. One dataset behind every grid; each
// participant's grid shows its own columns of it.
class TMapaCotacao : public QObject {
    Q_OBJECT
public:
    TMapaCotacao(TF_CotacaoCompraDetalhe* editor, db::Query* mapa);

    // The quantity justification of participant k, asked when the quantity it offers differs
    // from the requested one: the text given (stored with the row), nothing when the buyer
    // gave none. Without a dialog plugged in, a differing quantity is not justified and the old
    // quantity comes back.
    std::function<std::optional<QString>(int k)> JustificaQuantidade;

    // After the map opened: display formats, editable columns, food-safety mark.
    void AposAbrir();
    // Participant k's columns are editable exactly when its offer on the current row exists and
    // is open (ENCERRADA_k not null and not above 0), and the user may change data.
    void AplicaEdicao(int k);
    // Recomputes the current row being edited: each offer's total and converted total, the
    // lowest offer, its sum over the map and each offer's distance from it.
    void RecalculaTotalItem();
    // Posts the row being edited, which saves it.
    void GravaPendente();
    // Wires a participant's price grid: editing, Enter, colours, hints, saving on leaving it.
    void LigaGrade(TPainelFornecedor* painel);
    // Enter in a price grid moves to the next cell (past the last one, to the next row) instead
    // of the next control; true when the key was taken.
    bool TrataEnter(QWidget* focus);
    // The widget is a price grid or one of its cell editors.
    bool NaGradePreco(const QWidget* w) const { return participanteDaGrade(static_cast<const QObject*>(w)) > 0; }
    // Wires the items column: the material hint.
    void LigaGradeMaterial(fw::TcxGridDBTableView* view);

    // The hint of a cell: the material hint over NOME_MATERIAL, the price hint over a
    // participant's unit price or total, empty elsewhere.
    QString Dica(int row, const QString& campo);
    // Background of participant k's price cells on a row.
    Q_INVOKABLE QColor CorCelula(int row, int k) const;

    // The stored winners: per material code, the winning participants' positions in ascending
    // order (one light statement on the module's session, inside the caller's transaction).
    using Vencedores = QHash<qlonglong, std::vector<int>>;
    static Vencedores LeVencedores(double idCotacao);
    // The first row whose material has no winner among them; -1 when every material has one.
    int LinhaSemVencedor(const Vencedores& vencedores) const;
    // Sets the winner columns of every row as a new opening of the map would read them from
    // these winners: VENCEDOR (the first winning position, 0 for none) and each participant's
    // VENCEDOR_k where anyone offers the material. Nothing else of the map depends on the
    // winners, so determining or clearing them need not read the whole map again.
    void AplicaVencedores(const Vencedores& vencedores);

    // Participant count the map was built for.
    int participantes() const { return n_; }

    // The editor is being destroyed: events and signals of its dying widgets are ignored from
    // here on (reading the editor then would read a half-destroyed object).
    void Desliga();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool desligado_ = false;
    void Q_MaterialBeforePost();
    void Q_MaterialAfterPost();
    void ValidaQuantidadeItem();
    void ValidaValorItem();
    double fator(int k);
    QString solicitante(const QVariant& material);
    int participanteDaGrade(const QObject* o) const;
    void proximaCelula(fw::TcxGridDBTableView* view);
    void focoMudou(QWidget* antes, QWidget* agora);
    bool permiteVariosVencedores() const;

    TF_CotacaoCompraDetalhe* editor_;
    db::Query* mapa_;
    int n_ = 0;
    QHash<qlonglong, double> fatores_;        // currency index by currency, per opening
    QHash<qlonglong, QString> solicitantes_;  // requester by material, read once per opening
    bool solicitantesLidos_ = false;
    std::vector<bool> limpaJustificativa_;    // per participant, set by ValidaQuantidadeItem
    std::vector<QString> justificativas_;     // per participant, the justification given for the row
    std::vector<QPointer<fw::TcxGridDBTableView>> grades_;
};

} // namespace norva::quotation
