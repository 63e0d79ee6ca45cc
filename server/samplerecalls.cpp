#include "samplerecalls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace {

struct Sample {
    const char *component;
    const char *summary;
    const char *consequence;
    const char *remedy;
};

const Sample kSamples[] = {
    {"SERVICE BRAKES, HYDRAULIC",
     "The brake master cylinder may leak fluid internally, which can reduce braking ability.",
     "Reduced braking ability increases the risk of a crash.",
     "Dealers will replace the brake master cylinder, free of charge."},
    {"AIR BAGS:FRONTAL:DRIVER SIDE:INFLATOR MODULE",
     "The driver's frontal air bag inflator may rupture when the air bag deploys.",
     "An inflator rupture may result in sharp metal fragments striking the driver or other occupants.",
     "Dealers will replace the driver's air bag inflator, free of charge."},
    {"ELECTRICAL SYSTEM:WIRING",
     "A wiring harness near the battery may chafe and short circuit.",
     "An electrical short increases the risk of a fire.",
     "Dealers will inspect the harness and add protective tape, free of charge."},
};

// Zero, one or two recalls, chosen from the vehicle so a demo shows both answers.
QJsonObject answerFor(const QString &make, const QString &model, const QString &year)
{
    const QByteArray seed = (make.toLower() + u'|' + model.toLower() + u'|' + year).toUtf8();
    const auto digest = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    const int count = quint8(digest[0]) % 3;
    QJsonArray results;
    for (int i = 0; i < count; ++i) {
        const Sample &s = kSamples[(quint8(digest[1]) + i) % std::size(kSamples)];
        results.append(QJsonObject{
            {"Manufacturer", make.toUpper() + QStringLiteral(" MOTOR CO.")},
            {"NHTSACampaignNumber", year.right(2) + u'V' + QString::number(100 + quint8(digest[2 + i])) + QStringLiteral("000")},
            {"parkIt", false},
            {"parkOutSide", i == 1 && count == 2},
            {"ReportReceivedDate", QStringLiteral("15/04/%1").arg(year.toInt() + 2)},
            {"Component", QString::fromLatin1(s.component)},
            {"Summary", QString::fromLatin1(s.summary)},
            {"Consequence", QString::fromLatin1(s.consequence)},
            {"Remedy", QString::fromLatin1(s.remedy)},
            {"ModelYear", year},
            {"Make", make.toUpper()},
            {"Model", model.toUpper()},
        });
    }
    return {{"Count", count}, {"Message", "Results returned successfully"}, {"results", results}};
}

void answer(QTcpSocket *socket)
{
    const int end = socket->peek(16384).indexOf("\r\n\r\n");
    if (end < 0) {
        if (socket->bytesAvailable() > 16384)
            socket->abort();
        return;
    }
    const QByteArray head = socket->read(end + 4);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    QByteArray status = "200 OK";
    QByteArray body;
    if (requestLine.size() < 2 || requestLine[0] != "GET") {
        status = "405 Method Not Allowed";
    } else {
        const QUrlQuery query(QUrl(QString::fromLatin1(requestLine[1])));
        const QString make = query.queryItemValue(QStringLiteral("make"), QUrl::FullyDecoded);
        const QString model = query.queryItemValue(QStringLiteral("model"), QUrl::FullyDecoded);
        const QString year = query.queryItemValue(QStringLiteral("modelYear"), QUrl::FullyDecoded);
        if (make.isEmpty() || model.isEmpty() || year.isEmpty())
            status = "400 Bad Request";
        else
            body = QJsonDocument(answerFor(make, model, year)).toJson(QJsonDocument::Compact);
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

int runSampleRecalls(const QHostAddress &host, quint16 port)
{
    QTcpServer server;
    if (!server.listen(host, port)) {
        std::fprintf(stderr, "tavrel-server: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::fprintf(stdout, "listening on http://%s:%u\n", qPrintable(server.serverAddress().toString()),
                 unsigned(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
