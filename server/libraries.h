#pragma once

#include "attachments.h"
#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

// The shop's own reference libraries: each a name, an icon, a sort position and a template (see
// librariestemplate.h), holding entries whose values the template lays out, each with attached
// photos and files. Libraries and each library's entries are lists clients keep (change numbers,
// tombstones); attachments are fetched per entry. Every call answers 404 for a library, entry or
// attachment that is not the shop's.
namespace libraries {

// In display order: sort_order, then id. Each with its entry_count.
Result<QJsonArray> list(Database &db, const Session &who);
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body);
// With all its entries and their attachments.
Done remove(Database &db, const Session &who, qint64 id);

// A library's entries in id order, each with its attachment_count.
Result<QJsonArray> entries(Database &db, const Session &who, qint64 libraryId);
Result<QJsonObject> entriesSince(Database &db, const Session &who, qint64 libraryId, const QString &cursor);
// The body's data is checked against the library's template (see librarytemplate::entryData).
Result<QJsonObject> createEntry(Database &db, const Session &who, qint64 libraryId, Fields &body);
Result<QJsonObject> updateEntry(Database &db, const Session &who, qint64 id, Fields &body);
Done removeEntry(Database &db, const Session &who, qint64 id);

// An entry's files, stored and served like a work order's files.
Result<QJsonArray> attachmentsOf(Database &db, const Session &who, qint64 entryId);
Result<QJsonObject> addAttachment(Database &db, const Session &who, qint64 entryId, Fields &body);
Result<attachments::Content> attachmentContent(Database &db, const Session &who, qint64 id);
Done removeAttachment(Database &db, const Session &who, qint64 id);

} // namespace libraries
