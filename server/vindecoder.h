#pragma once

#include "fault.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>

// Decodes VINs: always from the VIN itself, and, when an outside decoder of the vPIC
// "DecodeVinValues" kind is set, with its model and specifications on top. The outside call
// never holds up other requests, and when it fails or is late the VIN's own answer is given.
class VinDecoder {
public:
    using Finished = std::function<void(const Result<QJsonObject> &)>;

    static constexpr int kTimeoutMs = 5000;
    static constexpr qint64 kMaxAnswer = 1024 * 1024;

    // The base address, for example https://vpic.nhtsa.dot.gov/api/vehicles; empty for none.
    void setRemote(const QUrl &base) { m_remote = base; }

    // Calls finished exactly once, at once for a refused VIN or without an outside decoder, or
    // else when the outside decoder has answered, failed or run out of time.
    void decode(const QString &vin, Finished finished);

private:
    QUrl m_remote;
    QNetworkAccessManager m_nam;
};
