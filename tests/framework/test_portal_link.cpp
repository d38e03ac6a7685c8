// The web-portal link service against small web services on 127.0.0.1: the account goes only
// where the installation allows, a redirect is followed only to the same scheme, host and port,
// and what is logged never holds a user or password.
#include "framework/Exceptions.h"
#include "framework/PortalLinkService.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace norva;

namespace {

// A web service on 127.0.0.1 that answers GETs with its answers in turn (the last one again
// when they run out) and keeps the requests.
class Service {
public:
    explicit Service(QList<QByteArray> answers) : answers_(std::move(answers))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s, request] {
                *request += s->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                s->write(answers_.value(requests_.size(), answers_.last()));
                requests_ << *request;
                s->disconnectFromHost();
            });
        });
    }
    static QByteArray body(const QByteArray& text)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(text.size()) +
               "\r\nConnection: close\r\n\r\n" + text;
    }
    static QByteArray redirect(const QString& to)
    {
        return "HTTP/1.1 302 Found\r\nLocation: " + to.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QList<QByteArray>& requests() const { return requests_; }

private:
    QTcpServer server_;
    QList<QByteArray> answers_;
    QList<QByteArray> requests_;
};

QStringList g_log;

void keepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log << message;
}

struct PortalLink : ::testing::Test {
    void SetUp() override
    {
        qputenv("NORVA_SETTINGS", "/nonexistent/norva-compras.ini");
        qputenv("NORVA_PORTAL_WEB_USUARIO", "portal");
        qputenv("NORVA_PORTAL_WEB_SENHA", "s3nha");
        qputenv("NORVA_PORTAL_WEB_PERMITE_HTTP", "1");
        g_log.clear();
        previous = qInstallMessageHandler(keepLog);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        qunsetenv("NORVA_PORTAL_WEB_PERMITE_HTTP");
    }
    // The body, or "error: <text>".
    static QString get(const QString& url)
    {
        try {
            return QString::fromUtf8(fw::portalLinkGet(QUrl(url), "falhou"));
        } catch (const fw::Error& e) {
            return QStringLiteral("error: ") + e.what();
        }
    }
    QtMessageHandler previous = nullptr;
};

TEST_F(PortalLink, theAccountGoesOverHttpsOrWhereTheInstallationAllowsPlainHttp)
{
    Service service({Service::body("\"link\"")});
    qunsetenv("NORVA_PORTAL_WEB_PERMITE_HTTP");
    EXPECT_EQ(get(service.base() + "/cripto?id=42"), "error: falhou");
    EXPECT_TRUE(service.requests().isEmpty()) << "the account went out over plain http";

    qputenv("NORVA_PORTAL_WEB_PERMITE_HTTP", "1");
    EXPECT_EQ(get(service.base() + "/cripto?id=42"), "\"link\"");
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_TRUE(service.requests()[0].startsWith("GET /cripto?id=42 HTTP/1.1\r\n"));
    EXPECT_TRUE(service.requests()[0].contains("Authorization: Basic " + QByteArray("portal:s3nha").toBase64()));
}

TEST_F(PortalLink, aRedirectIsFollowedOnlyToTheSameSchemeHostAndPort)
{
    Service elsewhere({Service::body("\"outro\"")});
    const int port = QUrl(elsewhere.base()).port();
    struct Case {
        const char* what;
        QString location;
        const char* expected;
    } cases[] = {
        {"same server, another path", "/novo?id=42", "\"link\""},
        {"another port", elsewhere.base() + "/roubo", "error: falhou"},
        {"another host name", QStringLiteral("http://localhost:%1/roubo").arg(port), "error: falhou"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Service service({Service::redirect(c.location), Service::body("\"link\"")});
        EXPECT_EQ(get(service.base() + "/cripto?id=42"), c.expected);
        if (QString(c.expected).startsWith("error")) {
            EXPECT_EQ(service.requests().size(), 1);
            continue;
        }
        ASSERT_EQ(service.requests().size(), 2);
        EXPECT_TRUE(service.requests()[1].startsWith("GET /novo?id=42 HTTP/1.1\r\n"));
        EXPECT_TRUE(service.requests()[1].contains("Authorization: Basic "));
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the account was sent to another server: "
                                                << elsewhere.requests().value(0).constData();
}

TEST_F(PortalLink, urlsAreLoggedWithoutUserAndPassword)
{
    // Nothing listens on port 1: the call fails and says why.
    EXPECT_EQ(get("http://conta:segredo@127.0.0.1:1/cripto?id=42"), "error: falhou");
    qunsetenv("NORVA_PORTAL_WEB_PERMITE_HTTP");
    EXPECT_EQ(get("http://conta:segredo@127.0.0.1:1/cripto?id=43"), "error: falhou");
    ASSERT_EQ(g_log.size(), 2);
    for (const QString& line : g_log) {
        EXPECT_FALSE(line.contains("segredo")) << qPrintable(line);
        EXPECT_FALSE(line.contains("conta")) << qPrintable(line);
        EXPECT_TRUE(line.contains("127.0.0.1:1/cripto")) << qPrintable(line);
    }
    EXPECT_EQ(fw::loggableUrl(QUrl("https://conta:segredo@portal.example:8443/x?id=1")), "https://portal.example:8443/x?id=1");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
