#pragma once

#include "core/apierror.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class ApiClient;
class StateStore;

// A failure of this client, not of the server: the kind that touches no connection or session
// flag.
ApiError localFailure(const QString& message);

// One POST to `target` per file, in the files' order, each body made on a worker by `bodyFor`
// (reading, preparing and encoding up to 20 MB). `status` hears "Uploading 2 of 3…" before each
// file and an empty text when the loop ends. Stops at the first failure. When `owner` goes away
// meanwhile the loop returns without calling `status` again: `closedMessage` while a body was
// being made, else the last answer.
QCoro::Task<Result<void>> postEach(QObject* owner, StateStore* store, ApiClient* api, QString target, QStringList paths,
                                   std::function<Result<QJsonObject>(const QString&)> bodyFor,
                                   std::function<void(const QString&)> status, QString closedMessage);
