#pragma once

#include "fault.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <optional>

// The recalls of an NHTSA recalls-by-vehicle answer ({"Count": n, "results": [{"NHTSACampaignNumber":
// ..., "Component": ..., ...}]}) in our field names: campaign, component, summary, consequence,
// remedy, report_date, manufacturer, park_it, park_outside. nullopt when the text is not such an
// answer.
std::optional<QJsonArray> recallsFromAnswer(const QByteArray &answer);

// Looks up the recalls of a year, make and model in a service of NHTSA's recalls-by-vehicle kind.
// Lives on the server's main thread. Answers are kept a day per vehicle, so a shop checking the
// same model all day asks once; a lookup already under way is joined rather than asked again.
class RecallLookup {
public:
    using Finished = std::function<void(const Result<QJsonArray> &)>;

    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kMaxAnswer = 4 * 1024 * 1024;
    static constexpr qint64 kKeepMs = 24LL * 60 * 60 * 1000;

    static QUrl defaultAddress() { return QUrl(QStringLiteral("https://api.nhtsa.gov/recalls/recallsByVehicle")); }

    void setAddress(const QUrl &address) { m_address = address; }
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Calls finished exactly once, at once for a kept answer, or else when the service has
    // answered, failed or run out of time (a 424 fault).
    void find(int year, const QString &make, const QString &model, Finished finished);

private:
    struct Kept {
        QJsonArray recalls;
        QDeadlineTimer until;
    };
    void ask(const QString &key, int year, const QString &make, const QString &model);
    void settle(const QString &key, const Result<QJsonArray> &result);

    QUrl m_address = defaultAddress();
    int m_timeoutMs = kTimeoutMs;
    QNetworkAccessManager m_nam;
    QHash<QString, Kept> m_kept;
    QHash<QString, QList<Finished>> m_waiting; // lookups under way, by vehicle
};
