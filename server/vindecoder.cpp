#include "vindecoder.h"

#include "vin.h"
#include "vpic.h"
#include "wmi.h"

#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

namespace {

QUrl lookupAddress(const QUrl &base, const QString &vin)
{
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The VIN is checked before it gets here: 17 letters and digits, nothing to escape.
    url.setPath(path + QStringLiteral("DecodeVinValues/") + vin);
    url.setQuery(QStringLiteral("format=json"));
    return url;
}

// The VIN's own answer with the outside decoder's fields laid over it. The outside decoder knows
// the model year better (it has each maker's own rules) and spells makes its own way, so a make
// we know keeps our spelling.
QJsonObject merged(QJsonObject offline, const QJsonObject &remote)
{
    for (auto it = remote.begin(); it != remote.end(); ++it)
        offline.insert(it.key(), it.value());
    if (offline.contains(QLatin1String("make")))
        offline.insert(QStringLiteral("make"), wmi::ourSpelling(offline.value(QLatin1String("make")).toString()));
    return offline;
}

} // namespace

void VinDecoder::decode(const QString &vin, Finished finished)
{
    const Result<QJsonObject> offline = vin::decodeOffline(vin, vin::latestModelYear());
    if (!offline.ok() || m_remote.isEmpty()) {
        finished(offline);
        return;
    }

    QNetworkRequest request(lookupAddress(m_remote, (*offline).value(QLatin1String("vin")).toString()));
    request.setTransferTimeout(kTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = m_nam.get(request);
    // The transfer timeout restarts with every byte; this bounds the whole call.
    QTimer::singleShot(kTimeoutMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswer)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer = *offline, finished = std::move(finished)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        std::optional<QJsonObject> remote;
        if (reply->error() == QNetworkReply::NoError && status == 200)
            remote = vpic::vehicleFields(reply->readAll());
        if (!remote) {
            // Neither the address nor the VIN goes to the log.
            qWarning().noquote() << QStringLiteral("VIN decoder gave no usable answer (network error %1, HTTP status %2); "
                                                   "answered from the VIN alone")
                                        .arg(int(reply->error()))
                                        .arg(status);
            finished(answer);
            return;
        }
        finished(merged(answer, *remote));
    });
}
