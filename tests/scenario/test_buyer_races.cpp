// Two buyers racing each stage change of one process. Buyer A is this program; buyer B is a
// second instance of it: the same binary started again as a child (NORVA_RACE_CHILD set), the
// demo buyer COMPRADOR2 on a connection of its own, driving its own screens on one command line
// at a time from stdin and answering on stdout. Every race runs twice:
// - stale: A's screen is open, B makes the change through its screens and commits, then A acts;
// - at the same moment: a connection of B on another thread holds the change uncommitted, A acts,
//   and B commits once A's statement waits on its lock (seen in pg_stat_activity) or A is done.
// Exactly one buyer succeeds; A is told the stored state moved (or to leave and re-enter); nothing
// is half-done; A's program goes on and shows B's change when it re-enters.
// A watchdog cancels A's statement, kills B and fails the race instead of letting it hang.
// With NORVA_SHOTS_DIR set, both buyers' screens after a refused race are written there as PNG.
#include "quotation/QuotationHarness.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace norva;
using namespace norva::test;
using namespace norva::test::quotation;

namespace {

const QString kReenter = QStringLiteral(" Por favor, saia e entre novamente neste Processo de Compra para Atualizar sua tela!");
const QString kPanelReenter = QStringLiteral(" Por favor, saia e entre novamente neste Processo de Compra para Atualizar a sua tela!");
// The lock time-out's advice (the stage routines' 3 s, or a plain statement's).
const QString kEmUso = QStringLiteral("Este processo de compra está sendo alterado por outro usuário!") + kReenter;

bool isChild()
{
    return !qEnvironmentVariableIsEmpty("NORVA_RACE_CHILD");
}

QString shotsDir()
{
    return qEnvironmentVariable("NORVA_SHOTS_DIR");
}

// Whether anything is drawn in the image (more than one colour).
bool drawn(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

// ---- one buyer's session --------------------------------------------------------------------

// Connects as the buyer, loads the module the way the host does and hands it the connection.
void startBuyer(const QString& conninfo, const QString& user)
{
    qputenv("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::cerr << "cannot connect as " << qPrintable(user) << ": " << PQerrorMessage(c) << '\n';
        std::abort();
    }
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    hostConnection() = c;
    sql("set role norva_user");
    sql("select norva.set_nls_parameters()");
    sql("select norva.pkg_norva__set_empresa(1)");
    module().load();
    writeSessionRows(c, {{"SERVER NAME", "local"}, {"USER NAME", user}, {"DEFAULT COMPANY", "1"}, {"LANGUAGE", "1"}});
    module().DBSync(c);
}

// Answers every modal window of one buyer's action: a window named in `handlers` gets its work,
// a message box its "Yes" (else "OK"), anything else is closed. Every window is recorded.
class Buyer {
public:
    struct Seen {
        QString objectName;
        QString text;
    };
    using Handler = std::function<void(QWidget*)>;

    explicit Buyer(std::map<QString, Handler> handlers) : handlers_(std::move(handlers))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }

    // Called with each message box before it is answered (pictures of a refusal).
    std::function<void(QMessageBox*)> onMessage;
    std::vector<Seen> seen;

    // The texts of the message boxes and of the error dialog, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const Seen& s : seen)
            if (s.objectName != QLatin1String("F_CotacaoCompraDetalhe") && !handlers_.count(s.objectName))
                out << s.text;
        return out;
    }
    bool errorDialog() const
    {
        return std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.objectName == QLatin1String("F_Erro"); });
    }

private:
    void poll()
    {
        std::erase_if(handled_, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() ||
            std::any_of(handled_.begin(), handled_.end(), [modal](const QPointer<QWidget>& w) { return w == modal; }))
            return;
        handled_.emplace_back(modal);
        seen.push_back({modal->objectName(), modalText(modal)});
        Handler work;
        if (auto h = handlers_.find(modal->objectName()); h != handlers_.end())
            work = h->second;
        QPointer<QWidget> guard(modal);
        // Outside the timer's slot: the work may open windows of its own, answered meanwhile.
        QTimer::singleShot(0, [this, guard, work] {
            if (!guard)
                return;
            if (work) {
                work(guard.data());
            } else if (auto* box = qobject_cast<QMessageBox*>(guard.data())) {
                if (onMessage)
                    onMessage(box);
                QAbstractButton* yes = box->findChild<QAbstractButton*>(QStringLiteral("Yes"));
                QAbstractButton* ok = box->findChild<QAbstractButton*>(QStringLiteral("OK"));
                if (yes)
                    yes->click();
                else if (ok)
                    ok->click();
            }
            if (guard && guard->isVisible())
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
        });
    }

    std::map<QString, Handler> handlers_;
    std::vector<QPointer<QWidget>> handled_;
    QTimer timer_;
};

// ---- the races --------------------------------------------------------------------------------

enum class Stage { Open, OneClosed, Closed, Winners, Orders };

struct Race {
    const char* name;
    Stage stage;          // the process before the race
    const char* opener;   // the editor's button opening the dialog where the change is made, if any
    const char* dialog;   // that dialog
    const char* button;   // the button of the change (the editor's, else the dialog's)
    const char* sqlB;     // B's change as its screens run it: $1 quotation, $2 year, $3 number, $4 extra
    QStringList refusals; // what A may be told besides the lock time-out's advice
    const char* stored;   // the stored outcome, read back ($1..$4 as above)
    const char* expected;
    const char* captionAfter; // the button's caption when A re-enters (the editor's button)
};

// The quotation's lock as the screens take it before a change of their own.
#define kTrava "select 1 from norva_mat.cotacao_compra where id_cotacao_compra = $1 for no key update;"
// Each participant's closed flag, by position; winners over offered items.
const char* const kEncerradas = "select string_agg(encerrada::text, ',' order by ordem) from"
                                " norva_mat.cotacao_compra_fornecedor where id_cotacao_compra = $1";
const char* const kVencedores = "select count(*) filter (where vencedor = 1) || '/' || count(*) from"
                                " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
                                " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = $1";

const Race kRaces[] = {
    {"closeParticipant", Stage::Open, nullptr, nullptr, "btnEncerrarCotacao_1",
     kTrava "update norva_mat.cotacao_compra_fornecedor set encerrada = 1 where id_cotacao_compra = $1 and ordem = 1",
     {"Cotação já encerrada por Outro Usuário!" + kPanelReenter + " "},
     kEncerradas,
     "1,0", "Desfazer Encerramento Cotação"},
    {"reopenParticipant", Stage::OneClosed, nullptr, nullptr, "btnEncerrarCotacao_1",
     kTrava "update norva_mat.cotacao_compra_fornecedor set encerrada = 0 where id_cotacao_compra = $1 and ordem = 1",
     {"Cotação já Desfeita por Outro Usuário!" + kPanelReenter + " "},
     kEncerradas,
     "0,0", "Encerrar Cotação"},
    {"determineWinners", Stage::Closed, nullptr, nullptr, "b_vencedor",
     "select norva_mat.pkg_cotacao_compra__apurar_vencedor($1, trunc(norva.sysdate()), 'N')",
     {"O Vencedor já foi apurado por outro usuário!" + kReenter + " "},
     kVencedores,
     "1/2", "Limpar Venced&or"},
    {"clearWinners", Stage::Winners, nullptr, nullptr, "b_vencedor",
     "select norva_mat.pkg_cotacao_compra__cancelar_apuracao_vencedor($1)",
     {"O processo de cancelamento da Apuração do Vencedor já foi feito por outro usuário!" + kReenter + " "},
     kVencedores,
     "0/2", "&Obter Vencedor"},
    {"closePurchase", Stage::Winners, nullptr, "F_CotacaoCompraDetalheFechamento", "b_FecharCotacao",
     "select norva_mat.pkg_cotacao_compra__gerar_ordem_compra($2, $3)",
     {"Esta Compra já foi fechada por outro usuário!" + kReenter + " "},
     "select count(*) from norva_mat.ordem_compra where ano_processo = $2 and numero_processo = $3", "1",
     "&Reabrir Compra"},
    {"undoClosing", Stage::Orders, "b_FecharCotacao", "F_CotacaoCompraDetalheFechamento", "b_DesfazerFechamento",
     "select norva_mat.pkg_cotacao_compra__excluir_ordem_compra($2, $3)",
     {"Esta Compra já foi reaberta por outro usuário!" + kReenter},
     "select count(*) from norva_mat.ordem_compra where ano_processo = $2 and numero_processo = $3", "0",
     "&Fechar Compra"},
    {"release", Stage::Orders, "b_FecharCotacao", "F_CotacaoCompraDetalheFechamento", "b_EnviarAprovacao",
     "select norva_mat.pkg_cotacao_compra__liberar_ordem_compra($2, $3)",
     {"As ordens de compra deste processo já foram enviadas para aprovação por outro usuário!" + kReenter},
     "select situacao || '/' || (select count(*) from norva_mat.ordem_compra o where o.ano_processo = $2 and"
     " o.numero_processo = $3) from norva_mat.processo_compra where ano_processo = $2 and numero_processo = $3",
     "E/1", "&Reabrir Compra"},
    {"addParticipant", Stage::Open, "b_AdicionaParticipante", "F_CotacaoCompraDetalheParticipante", "B_OK",
     "select norva_mat.pkg_cotacao_compra_fornecedor__insere_fornecedor($4, 1, null,"
     " nextval('norva_mat.sq_cotacao_compra_fornecedor'), $1, null)",
     {},
     "select string_agg(ordem || ':' || codigo_fornecedor, ' ' order by ordem) from norva_mat.cotacao_compra_fornecedor"
     " where id_cotacao_compra = $1",
     nullptr, nullptr},
    {"attachRequest", Stage::Open, "b_AdicionaSolicitacao", "F_CotacaoCompraDetalheSolicitacao", "B_OK",
     kTrava "update norva_mat.solicitacao_compra set ano_processo = $2, numero_processo = $3 where ano_solicitacao || '/' ||"
     " numero_solicitacao = $4 and ano_processo is null",
     {"A solicitação $4 já foi incluída em outro processo de compras. Atualize a lista de solicitações e tente novamente."},
     "select string_agg(ano_processo || '/' || numero_processo, ' ') from norva_mat.solicitacao_compra where"
     " ano_solicitacao || '/' || numero_solicitacao = $4",
     nullptr, nullptr},
};

const Race& race(const QString& name)
{
    for (const Race& r : kRaces)
        if (name == QLatin1String(r.name))
            return r;
    std::cerr << "no race " << qPrintable(name) << '\n';
    std::abort();
}

// The process a buyer's action works on: "year/number", and `extra` (a supplier or a request).
struct Target {
    QString process;
    QString extra;
};

bool activate(QWidget* w)
{
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Selects the rows whose `field` is `value` in the view and gives it the focus.
void selectRow(QTableView* v, const char* field, const QString& value)
{
    v->setFocus();
    v->selectionModel()->clearSelection();
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (cell(v, r, QString::fromLatin1(field)).toString() == value) {
            v->setCurrentIndex(v->model()->index(r, 0));
            v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    EXPECT_EQ(v->selectionModel()->selectedRows().size(), 1) << field << " " << qPrintable(value);
}

// The work in the race's dialog: the supplier chosen in "Todos", the request in its family and
// group, or the dialog's button. `meanwhile` runs once the dialog shows what the buyer chooses.
void changeInDialog(const Race& r, QWidget* d, const Target& t, const std::function<void()>& meanwhile)
{
    activate(d);
    if (QLatin1String(r.name) == QLatin1String("attachRequest")) {
        const QStringList grupo = sql("select m.codigo_familia || '/' || m.codigo_grupo from norva_mat.solicitacao_compra s"
                                      " join norva_mat.material m using (codigo_material) where s.ano_solicitacao || '/' ||"
                                      " s.numero_solicitacao = '" + t.extra + "'")
                                      .split('/');
        QTableView* f = view(d, "DTVFamilia");
        for (int row = 0; row < f->model()->rowCount(); ++row)
            if (cell(f, row, "CODIGO_FAMILIA").toString() == grupo.value(0) &&
                cell(f, row, "CODIGO_GRUPO").toString() == grupo.value(1))
                f->setCurrentIndex(f->model()->index(row, 0));
        QApplication::processEvents();
    }
    meanwhile();
    if (QLatin1String(r.name) == QLatin1String("addParticipant"))
        selectRow(view(d, "DTVTodos"), "Fornecedor", t.extra);
    else if (QLatin1String(r.name) == QLatin1String("attachRequest"))
        selectRow(view(d, "DTVSolicitacao"), "SOLICITACAO", t.extra);
    click(d, r.button);
}

// One buyer's action through the screens: the process opened from the list, the change made
// where the race makes it, every window answered. `meanwhile` runs right before the change
// (another buyer's change), `shot` names a picture of the editor once the change is done.
struct Outcome {
    QStringList messages; // message boxes and the error dialog, in order
    bool errorDialog = false;
};

Outcome act(QWidget* list, const Race& r, const Target& t, const std::function<void()>& meanwhile,
            const QString& shot = {}, std::function<void(QMessageBox*)> onMessage = {})
{
    click(list, "B_Localiza");
    if (!standOnProcess(view(list, "DTVMaintable"), t.process))
        return {};
    std::map<QString, Buyer::Handler> handlers;
    handlers["F_CotacaoCompraDetalhe"] = [&](QWidget* editor) {
        if (r.opener) {
            click(editor, r.opener);
        } else {
            meanwhile();
            click(editor, r.button);
        }
        if (!shot.isEmpty()) {
            EXPECT_TRUE(drawn(QImage(grabToPng(editor, shot))));
        }
        if (editor->isVisible())
            click(editor, "B_Sair");
    };
    if (r.dialog)
        handlers[r.dialog] = [&](QWidget* d) {
            if (r.opener)
                changeInDialog(r, d, t, meanwhile);
            for (const char* sair : {"B_Sair", "B_Cancela"})
                if (d->isVisible())
                    if (auto* b = findWidget<QAbstractButton>(QString::fromLatin1(sair), d))
                        b->click();
        };
    Buyer buyer(std::move(handlers));
    buyer.onMessage = std::move(onMessage);
    click(list, "B_Altera");
    QApplication::processEvents();
    return {buyer.messages(), buyer.errorDialog()};
}

// ---- buyer B as a child program --------------------------------------------------------------

// Reads commands "race<TAB>process<TAB>extra<TAB>picture" and answers each with one line: "RACE",
// then "ok" or "error" (the error dialog came), then the messages B was shown, separated by TAB.
int childMain()
{
    startBuyer(clusterConnInfo(qEnvironmentVariable("NORVA_RACE_DB"), QStringLiteral("COMPRADOR2")),
               QStringLiteral("COMPRADOR2"));
    QWidget* list = openList();
    if (!list)
        return 2;
    showEverySituation(list);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList f = QString::fromStdString(line).split('\t');
        if (f.size() < 4)
            break;
        const Outcome b = act(list, race(f[0]), {f[1], f[2]}, [] {}, f[3]);
        QStringList reply{QStringLiteral("RACE"), b.errorDialog ? QStringLiteral("error") : QStringLiteral("ok")};
        for (QString m : b.messages)
            reply << m.replace('\t', ' ').replace('\n', ' ');
        std::cout << reply.join('\t').toStdString() << std::endl;
    }
    closeWindow(list);
    module().unload();
    PQfinish(hostConnection());
    return 0;
}

class ChildBuyer {
public:
    ChildBuyer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVA_RACE_CHILD", "1");
        env.insert("NORVA_RACE_DB", testDatabaseName());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {});
        EXPECT_TRUE(process_.waitForStarted(30000)) << qPrintable(process_.errorString());
    }
    ~ChildBuyer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    qint64 pid() const { return process_.processId(); }

    // B's action; its answer (see childMain) without "RACE", empty when B did not answer in time.
    QStringList run(const Race& r, const Target& t, const QString& shot)
    {
        process_.write((QStringList{r.name, t.process, t.extra, shot}.join('\t') + '\n').toUtf8());
        // Lines that are not the answer (anything the module may print) are skipped.
        QByteArray line;
        while (!line.startsWith("RACE\t") && process_.state() == QProcess::Running) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(120000))
                break;
            if (process_.canReadLine())
                line = process_.readLine();
        }
        EXPECT_TRUE(line.startsWith("RACE\t")) << "buyer B did not answer " << r.name;
        return QString::fromUtf8(line).trimmed().split('\t').mid(1);
    }

private:
    QProcess process_;
};

// ---- the watchdog ----------------------------------------------------------------------------

// Armed for one race: past its limit it cancels A's statement and kills B, so the race ends
// failing instead of hanging; when even that does not help, the program ends with a failure.
class Watchdog {
public:
    Watchdog(PGconn* a, qint64 childPid, std::chrono::seconds limit)
        : cancel_(PQgetCancel(a)), thread_([this, childPid, limit] {
              std::unique_lock lock(mutex_);
              if (cv_.wait_for(lock, limit, [this] { return done_; }))
                  return;
              fired_ = true;
              std::cerr << "race hung: cancelling buyer A's statement and killing buyer B\n";
              char err[256];
              PQcancel(cancel_, err, sizeof err);
              if (childPid > 0)
                  ::kill(pid_t(childPid), SIGKILL);
              if (!cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
                  std::cerr << "race still hung: giving up\n";
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
        PQfreeCancel(cancel_);
    }
    bool fired() const { return fired_; }

private:
    PGcancel* cancel_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// ---- B's change held open on another thread --------------------------------------------------

// Runs B's change in an open transaction on a connection of its own, then commits once A's
// session waits on a lock or A's action has ended.
class HeldChange {
public:
    HeldChange(const QString& statements, int aPid)
    {
        conn_ = openRawConnection(QStringLiteral("COMPRADOR2"));
        observer_ = openRawConnection();
        for (const char* s : {"set role norva_user", "select norva.set_nls_parameters()",
                              "select norva.pkg_norva__set_empresa(1)", "begin"})
            exec(conn_, s);
        thread_ = std::thread([this, statements, aPid] {
            for (const QString& s : statements.split(';'))
                if (error_.isEmpty())
                    error_ = exec(conn_, s);
            {
                std::lock_guard lock(mutex_);
                held_ = true;
            }
            cv_.notify_all();
            const QString pid = QString::number(aPid);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (!aDone_ && std::chrono::steady_clock::now() < limit) {
                if (value(observer_, "select count(*) from pg_stat_activity where pid = " + pid +
                                         " and wait_event_type = 'Lock'") == "1") {
                    sawWait_ = true;
                    break;
                }
                std::this_thread::yield();
            }
            commitError_ = exec(conn_, error_.isEmpty() ? "commit" : "rollback");
        });
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(60), [this] { return held_; });
    }
    ~HeldChange() { finish(); }

    // A's action ended: commit now if not done yet, and wait for it.
    void finish()
    {
        aDone_ = true;
        if (thread_.joinable())
            thread_.join();
        if (conn_) {
            PQfinish(conn_);
            PQfinish(observer_);
            conn_ = observer_ = nullptr;
        }
    }
    QString error() const { return error_.isEmpty() ? commitError_ : error_; }
    bool sawWait() const { return sawWait_; }

private:
    // The statement's error, empty when it succeeds.
    static QString exec(PGconn* c, const QString& text)
    {
        PGresult* r = PQexec(c, text.toUtf8().constData());
        const auto st = PQresultStatus(r);
        const QString err = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return err;
    }
    static QString value(PGconn* c, const QString& text)
    {
        PGresult* r = PQexec(c, text.toUtf8().constData());
        const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

    PGconn* conn_ = nullptr;
    PGconn* observer_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    std::atomic<bool> aDone_{false};
    std::atomic<bool> sawWait_{false};
    QString error_, commitError_;
};

// ---- the test --------------------------------------------------------------------------------

class BuyerRaces : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        adminSql("update norva_mat.parametro_materiais set utiliza_normativa_brc = 0, permite_varios_vencedores = 1,"
                 " ativar_alcadas_compras = 0, ativa_validacao_pagamento_oc = 0 where codigo_empresa = 1");
        adminSql("delete from norva_mat.parametro_cotacao_participante where id_parametro_materiais = 1");
        adminSql("update norva.config_norva set ativa_log_auditoria = 0");
        // Buyer B may undo a closing too.
        adminSql("update norva.permissao_usuario set no_delete = 0 where username = 'COMPRADOR2' and tela = '*'");
        condicao = adminSql("insert into norva_mat.condicao_pagamento_compra (descricao) values ('30/60 DIAS CORRIDA')"
                            " returning id_condicao_pagamento_compra");
        adminSql("insert into norva_mat.condicao_pagamento_compra_item (id_condicao_pagamento_compra, codigo_forma_pagamento,"
                 " percentual_pagamento) values (" + condicao + ", 7, 50), (" + condicao + ", 12, 50)");
    }
    void SetUp() override
    {
        sql("set norva.clock_offset = '0 seconds'");
        list = openList();
        ASSERT_TRUE(list);
        showEverySituation(list);
    }
    void TearDown() override { closeWindow(list); }

    // A process of company 1 at the race's stage: one requested material, two participants (the
    // second the cheaper), priced, with terms. Returns A's target and fills B's.
    Target prepare(const Race& r, Target& b)
    {
        std::tie(ano, numero, cotacao) = newProcessRow(QStringLiteral("CORRIDA"));
        const QString codigos =
            adminSql("select string_agg(codigo_fornecedor::text, ',') from (select f.codigo_fornecedor from"
                     " norva_mat.fornecedor f where f.situacao = 'A' and not exists (select 1 from"
                     " norva_mat.contrato_fornecedor k where k.codigo_fornecedor = f.codigo_fornecedor) order by 1 limit 3) x");
        const QStringList s = codigos.split(',');
        // A free request of an untracked material without contracts: the process's, or the one
        // both buyers attach.
        const QString req = adminSql(
            "select s.ano_solicitacao || '/' || s.numero_solicitacao from norva_mat.solicitacao_compra s join"
            " norva_mat.material m using (codigo_material) where s.ano_processo is null and s.codigo_empresa = 1 and"
            " s.aprovado = 'S' and s.data_baixa is null and m.id_tipo_material_brc is null and not exists (select 1 from"
            " norva_mat.contrato_fornecedor_item i where i.codigo_material = s.codigo_material) order by 1 limit 1");
        const bool requestRace = QLatin1String(r.name) == QLatin1String("attachRequest");
        Target a{ano + "/" + numero, QString()};
        b = a;
        if (requestRace) {
            // An approved stock request of the same material, of its own, for both buyers.
            a.extra = b.extra = adminSql(
                "insert into norva_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_empresa,"
                " codigo_material, quantidade, tipo, forma, prioridade, aprovado, data_aprovacao) select extract(year from"
                " norva.sysdate()), nextval('norva_mat.sq_solicitacao_compra'), 1, codigo_material, 2, 1, 1, 0, 'S',"
                " trunc(norva.sysdate()) from norva_mat.solicitacao_compra where ano_solicitacao || '/' ||"
                " numero_solicitacao = '" + req + "' returning ano_solicitacao || '/' || numero_solicitacao");
            const auto [ano2, numero2, cotacao2] = newProcessRow(QStringLiteral("CORRIDA B"));
            b.process = ano2 + "/" + numero2;
            click(list, "B_Localiza");
            return a;
        }
        adminSql("update norva_mat.solicitacao_compra set ano_processo = " + ano + ", numero_processo = " + numero +
                 ", quantidade = 10 where ano_solicitacao || '/' || numero_solicitacao = '" + req + "'");
        for (int k = 1; k <= 2; ++k) {
            addParticipantRow(cotacao, s[k - 1], k, condicao);
        }
        adminSql("update norva_mat.cotacao_compra_material cm set valor_unitario = 30 - 10 * cf.ordem, valor_total = 300 -"
                 " 100 * cf.ordem, quantidade = 10, quantidade_compra = 10 from norva_mat.cotacao_compra_fornecedor cf where"
                 " cf.id_cotacao_compra_fornecedor = cm.id_cotacao_compra_fornecedor and cf.id_cotacao_compra = " + cotacao);
        const QString encerrada = r.stage >= Stage::Closed     ? QStringLiteral("1")
                                  : r.stage == Stage::OneClosed ? QStringLiteral("case when ordem = 1 then 1 else 0 end")
                                                                : QStringLiteral("0");
        adminSql("update norva_mat.cotacao_compra_fornecedor cf set valor_total = (select sum(valor_total) from"
                 " norva_mat.cotacao_compra_material cm where cm.id_cotacao_compra_fornecedor = cf.id_cotacao_compra_fornecedor),"
                 " encerrada = " + encerrada + " where id_cotacao_compra = " + cotacao);
        if (r.stage >= Stage::Winners)
            adminSql("select norva_mat.pkg_cotacao_compra__apurar_vencedor(" + cotacao + ", null, 'N')");
        if (r.stage >= Stage::Orders)
            adminSql("select norva_mat.pkg_cotacao_compra__gerar_ordem_compra(" + ano + ", " + numero + ")");
        a.extra = b.extra = s[2];
        click(list, "B_Localiza");
        return a;
    }

    // The race's statement for a target: $1 its quotation, $2 and $3 its process, $4 the extra.
    static QString bind(QString text, const Target& t)
    {
        const QStringList p = t.process.split('/');
        const QString id = adminSql("select id_cotacao_compra from norva_mat.cotacao_compra where ano_processo = " +
                                    p.value(0) + " and numero_processo = " + p.value(1));
        return text.replace("$4", "'" + t.extra + "'").replace("$3", p.value(1)).replace("$2", p.value(0)).replace("$1", id);
    }

    // Nothing half-done in A's process, nor anywhere a request or a position could be doubled.
    void expectConsistent()
    {
        EXPECT_EQ(adminSql("select count(*) from (select 1 from norva_mat.cotacao_compra_fornecedor group by"
                           " id_cotacao_compra, ordem having count(*) > 1) x"),
                  "0") << "duplicate ORDEM";
        EXPECT_EQ(adminSql("select count(*) from norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor"
                           " cf using (id_cotacao_compra_fornecedor) where cm.vencedor = 1 and cf.id_cotacao_compra = " +
                           cotacao + " and exists (select 1 from norva_mat.cotacao_compra_fornecedor o where"
                           " o.id_cotacao_compra = cf.id_cotacao_compra and o.encerrada = 0)"),
                  "0") << "winners with an open participant";
        EXPECT_EQ(adminSql("select count(*) from norva_mat.ordem_compra o where o.ano_processo = " + ano +
                           " and o.numero_processo = " + numero + " and not exists (select 1 from"
                           " norva_mat.cotacao_compra_material cm join norva_mat.cotacao_compra_fornecedor cf using"
                           " (id_cotacao_compra_fornecedor) where cf.id_cotacao_compra = " + cotacao +
                           " and cm.vencedor = 1)"),
                  "0") << "orders without winners";
    }

    // One race in one of its two ways.
    void run(const Race& r, bool simultaneous, ChildBuyer& childB)
    {
        SCOPED_TRACE(std::string(r.name) + (simultaneous ? " at the same moment" : " with A's screen stale"));
        Target b;
        const Target a = prepare(r, b);
        const QString shots = shotsDir();
        const QString shotA = shots.isEmpty() ? QString()
                                              : QDir(shots).filePath(QStringLiteral("race-%1-%2-A")
                                                                         .arg(r.name, simultaneous ? "simultaneous" : "stale"));
        const QString shotB =
            shots.isEmpty() || simultaneous ? QString() : QDir(shots).filePath(QStringLiteral("race-%1-B.png").arg(r.name));

        Watchdog watchdog(hostConnection(), childB.pid(), std::chrono::seconds(150));
        QStringList replyB;
        std::unique_ptr<HeldChange> held;
        auto meanwhile = [&] {
            if (simultaneous)
                held = std::make_unique<HeldChange>(bind(r.sqlB, b), PQbackendPID(hostConnection()));
            else
                replyB = childB.run(r, b, shotB);
        };
        // A's refusal, counted, and pictured with the window behind it before it is answered.
        QStringList accepted{kEmUso};
        for (const QString& m : r.refusals)
            accepted << QString(m).replace("$4", a.extra).trimmed();
        int refusals = 0;
        auto onRefusal = [&](QMessageBox* box) {
            if (!accepted.contains(box->text().trimmed()))
                return;
            ++refusals;
            if (held)
                held->finish(); // A's action has met the other's change
            if (shotA.isEmpty())
                return;
            const QImage shot(grabToPng(box, shotA + "-message.png"));
            QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), box->text());
            const qreal dpr = box->devicePixelRatio();
            EXPECT_TRUE(drawn(shot.copy(QRect(label->mapTo(box, QPoint(0, 0)) * dpr, label->size() * dpr))))
                << "the message is not in the picture";
            if (QWidget* behind = box->parentWidget() ? box->parentWidget()->window() : nullptr) {
                EXPECT_TRUE(drawn(QImage(grabToPng(behind, shotA + ".png"))));
            }
        };
        const Outcome outcomeA = act(list, r, a, meanwhile, {}, onRefusal);
        if (held)
            held->finish();
        EXPECT_FALSE(watchdog.fired()) << "the race hung";

        // B succeeded.
        if (simultaneous) {
            ASSERT_TRUE(held);
            EXPECT_EQ(held->error(), "") << "buyer B's change failed";
            EXPECT_TRUE(held->sawWait()) << "A's change never waited for B's";
        } else {
            EXPECT_EQ(replyB.value(0), "ok") << qPrintable(replyB.join(" | "));
            for (const QString& m : replyB)
                EXPECT_FALSE(accepted.contains(m.trimmed())) << "buyer B was refused: " << qPrintable(m);
            if (!shotB.isEmpty()) {
                EXPECT_TRUE(drawn(QImage(shotB))) << "no picture of buyer B's screen";
            }
        }
        // A was refused, never through the error dialog.
        EXPECT_FALSE(outcomeA.errorDialog) << qPrintable(outcomeA.messages.join(" | "));
        if (!r.refusals.isEmpty()) {
            EXPECT_EQ(refusals, 1) << "A's messages: " << qPrintable(outcomeA.messages.join(" | "));
        }
        const QString stored = adminSql(bind(r.stored, b));
        if (r.expected) {
            EXPECT_EQ(stored, r.expected);
        } else if (QLatin1String(r.name) == QLatin1String("addParticipant")) {
            EXPECT_EQ(stored.count(":" + a.extra), 1) << qPrintable(stored);
        } else {
            EXPECT_EQ(stored, b.process) << "the request is in B's process only";
        }
        expectConsistent();

        // A goes on: leaving and entering again shows B's change.
        if (r.captionAfter) {
            QString caption;
            click(list, "B_Localiza");
            editProcess(list, a.process, [&](QWidget* editor) {
                caption = findWidget<QAbstractButton>(QString::fromLatin1(r.opener ? r.opener : r.button), editor)->text();
            });
            EXPECT_EQ(caption, r.captionAfter);
        }
    }

    QWidget* list = nullptr;
    QString ano, numero, cotacao;
    static inline QString condicao;
};

TEST_F(BuyerRaces, exactlyOneBuyerChangesEachStage)
{
    ChildBuyer childB;
    for (const Race& r : kRaces)
        for (bool simultaneous : {false, true})
            run(r, simultaneous, childB);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (isChild())
        return childMain();
    ::testing::InitGoogleTest(&argc, argv);
    startBuyer(testConnInfo(QStringLiteral("COMPRADOR")), QStringLiteral("COMPRADOR"));
    const int rc = RUN_ALL_TESTS();
    stopModule();
    return rc;
}
