#pragma once

#include "core/apierror.h"
#include "libraries/libraryservices.h"
#include "records/library.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The transmission library's server calls. Changes go through guardedCall and store the
// answer in the local list (and cache); the specification tables are fetched with plain calls,
// whose failure only shows on the page.

// A transmission's specification rows, by section key, each list in the order received.
using SpecTables = QHash<QString, QList<QJsonObject>>;

// POST /transmissions for id 0, else PUT /transmissions/{id}; the answer replaces any
// transmission of its id in the local list. Returns the stored transmission.
QCoro::Task<Result<Transmission>> saveTransmission(LibraryServices services, Transmission transmission);
// DELETE /transmissions/{id}, then leaves it out of the local list.
QCoro::Task<Result<void>> deleteTransmission(LibraryServices services, qint64 id);

// All fifteen sections at once; any failure fails the whole load, so tables are never half new.
QCoro::Task<Result<SpecTables>> fetchSpecTables(LibraryServices services, qint64 transmissionId);
// POST /transmissions/{id}/{path} with the row.
QCoro::Task<Result<void>> addSpecRow(LibraryServices services, qint64 transmissionId, QString path, QJsonObject row);
// DELETE /transmissions/{path}/{rowId}: a row is addressed without its transmission.
QCoro::Task<Result<void>> deleteSpecRow(LibraryServices services, QString path, qint64 rowId);
