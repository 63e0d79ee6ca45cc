#include "recalllookup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

namespace {

struct Mapping {
    const char *theirs;
    const char *ours;
};

const Mapping kTexts[] = {
    {"NHTSACampaignNumber", "campaign"},
    {"Component", "component"},
    {"Summary", "summary"},
    {"Consequence", "consequence"},
    {"Remedy", "remedy"},
    {"ReportReceivedDate", "report_date"},
    {"Manufacturer", "manufacturer"},
};

const Mapping kFlags[] = {
    {"parkIt", "park_it"},
    {"parkOutSide", "park_outside"},
};

QJsonValue textOf(const QJsonValue &v)
{
    QString s;
    if (v.isString())
        s = v.toString().trimmed();
    else if (v.isDouble())
        s = QString::number(v.toDouble());
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

bool flagOf(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("y") || s == QLatin1String("1");
}

QString keyOf(int year, const QString &make, const QString &model)
{
    return QString::number(year) + QLatin1Char('\n') + make.simplified().toCaseFolded() + QLatin1Char('\n')
        + model.simplified().toCaseFolded();
}

Fault noAnswer()
{
    return Fault{http::FailedDependency, QStringLiteral("The recall service did not answer. Try again in a minute."),
                 QStringLiteral("recall_service_unavailable")};
}

} // namespace

std::optional<QJsonArray> recallsFromAnswer(const QByteArray &answer)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue results = doc.object().value(QLatin1String("results"));
    if (!results.isArray())
        return std::nullopt;
    QJsonArray out;
    for (const QJsonValue &v : results.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject theirs = v.toObject();
        QJsonObject recall;
        for (const Mapping &m : kTexts)
            recall.insert(QLatin1String(m.ours), textOf(theirs.value(QLatin1String(m.theirs))));
        for (const Mapping &m : kFlags)
            recall.insert(QLatin1String(m.ours), flagOf(theirs.value(QLatin1String(m.theirs))));
        out.append(recall);
    }
    return out;
}

void RecallLookup::find(int year, const QString &make, const QString &model, Finished finished)
{
    const QString key = keyOf(year, make, model);
    const auto kept = m_kept.constFind(key);
    if (kept != m_kept.constEnd() && !kept->until.hasExpired()) {
        finished(kept->recalls);
        return;
    }
    auto waiting = m_waiting.find(key);
    if (waiting != m_waiting.end()) {
        waiting->append(std::move(finished));
        return;
    }
    m_waiting.insert(key, {std::move(finished)});
    ask(key, year, make.simplified(), model.simplified());
}

void RecallLookup::ask(const QString &key, int year, const QString &make, const QString &model)
{
    QUrl url = m_address;
    url.setQuery(QStringLiteral("make=") + QString::fromLatin1(QUrl::toPercentEncoding(make)) + QStringLiteral("&model=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(model)) + QStringLiteral("&modelYear=") + QString::number(year),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = m_nam.get(request);
    // The transfer timeout restarts with every byte; this bounds the whole call.
    QTimer::singleShot(m_timeoutMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswer)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, key] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        std::optional<QJsonArray> recalls;
        if (reply->error() == QNetworkReply::NoError && status == 200)
            recalls = recallsFromAnswer(reply->readAll());
        if (!recalls) {
            // Neither the address nor the answer goes to the log: the vehicle is the customer's.
            qWarning().noquote() << QStringLiteral("Recall service gave no usable answer (network error %1, HTTP status %2)")
                                        .arg(int(reply->error()))
                                        .arg(status);
            settle(key, noAnswer());
            return;
        }
        // Only answers are kept: after a failure the next check asks again.
        for (auto it = m_kept.begin(); it != m_kept.end();)
            it = it->until.hasExpired() ? m_kept.erase(it) : std::next(it);
        m_kept.insert(key, Kept{*recalls, QDeadlineTimer(kKeepMs)});
        settle(key, *recalls);
    });
}

void RecallLookup::settle(const QString &key, const Result<QJsonArray> &result)
{
    const QList<Finished> waiting = m_waiting.take(key);
    for (const Finished &f : waiting)
        f(result);
}
