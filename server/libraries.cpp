#include "libraries.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "librariestemplate.h"
#include "records.h"
#include "rows.h"
#include "upload.h"

#include <QJsonDocument>

namespace libraries {

namespace {

const char *const kLibraryKind = "library";

const QString kLibrarySelect = QStringLiteral(
    "SELECT l.id, l.name, l.description, l.icon, l.sort_order, l.template, l.created_at, l.updated_at, "
    "(SELECT COUNT(*) FROM library_entries e WHERE e.shop_id = l.shop_id AND e.library_id = l.id) AS entry_count FROM libraries l ");
const QString kEntrySelect = QStringLiteral(
    "SELECT e.id, e.library_id, e.title, e.subtitle, e.data, e.created_by_name, e.updated_by_name, e.created_at, e.updated_at, "
    "(SELECT COUNT(*) FROM library_attachments a WHERE a.shop_id = e.shop_id AND a.entry_id = e.id) AS attachment_count "
    "FROM library_entries e ");
const QString kAttachmentColumns = QStringLiteral("a.id, a.original_name, a.mime_type, a.size_bytes, a.caption, a.uploaded_by_name, a.created_at");

// Each library's entries are a list of their own, so a library's refresh never hears of another's
// deletions.
QByteArray entryKind(qint64 libraryId)
{
    return "library_entry." + QByteArray::number(libraryId);
}

QString jsonText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject jsonObject(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

QJsonObject libraryJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    o.insert(QStringLiteral("template"), jsonObject(q.value(QStringLiteral("template"))));
    return o;
}

QJsonObject entryJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    o.insert(QStringLiteral("data"), jsonObject(q.value(QStringLiteral("data"))));
    return o;
}

QVariant blankToNull(const QVariant &v)
{
    return v.isValid() && !v.toString().trimmed().isEmpty() ? v : QVariant();
}

QVariant actor(const Session &who)
{
    return who.employeeId ? QVariant(who.employeeId) : QVariant();
}

std::optional<QJsonObject> fetchLibrary(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kLibrarySelect + QStringLiteral("WHERE l.shop_id = ? AND l.id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return libraryJson(*q);
}

std::optional<QJsonObject> fetchEntry(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kEntrySelect + QStringLiteral("WHERE e.shop_id = ? AND e.id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return entryJson(*q);
}

struct LibraryRef {
    QString name;
    librarytemplate::Template layout;
};

Result<LibraryRef> libraryRef(Database &db, const Session &who, qint64 id)
{
    auto q = db.run(QStringLiteral("SELECT name, template FROM libraries WHERE shop_id = ? AND id = ?"), {who.shopId, id});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("library"));
    // Stored templates were checked on the way in.
    const auto layout = librarytemplate::read(jsonObject(q->value(1)));
    return LibraryRef{q->value(0).toString(), layout.ok() ? *layout : librarytemplate::Template()};
}

struct EntryRef {
    qint64 libraryId = 0;
    QString title;
    QJsonObject data;
};

// An entry of one of the shop's libraries.
Result<EntryRef> entryRef(Database &db, const Session &who, qint64 id)
{
    auto q = db.run(QStringLiteral("SELECT e.library_id, e.title, e.data FROM library_entries e JOIN libraries l ON l.id = e.library_id "
                                   "WHERE e.id = ? AND e.shop_id = ? AND l.shop_id = ?"),
                    {id, who.shopId, who.shopId});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("entry"));
    return EntryRef{q->value(0).toLongLong(), q->value(1).toString(), jsonObject(q->value(2))};
}

struct AttachmentRef {
    qint64 entryId = 0;
    QString entryTitle;
    QString name;
};

Result<AttachmentRef> attachmentRef(Database &db, const Session &who, qint64 id)
{
    auto q = db.run(QStringLiteral("SELECT a.entry_id, e.title, a.original_name FROM library_attachments a "
                                   "JOIN library_entries e ON e.id = a.entry_id JOIN libraries l ON l.id = e.library_id "
                                   "WHERE a.id = ? AND a.shop_id = ? AND e.shop_id = ? AND l.shop_id = ?"),
                    {id, who.shopId, who.shopId, who.shopId});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("file"));
    return AttachmentRef{q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toString()};
}

struct LibraryValues {
    QString name;
    QVariant description, icon;
    double sortOrder = 0;
    QVariant layout; // the template as stored; null when none was sent
};

std::optional<LibraryValues> readLibrary(Fields &body, Fault *fault)
{
    LibraryValues v;
    v.name = body.requiredText(QStringLiteral("name"), QStringLiteral("Name"), limits::kName).trimmed();
    v.description = blankToNull(body.text(QStringLiteral("description"), limits::kLine));
    v.icon = blankToNull(body.text(QStringLiteral("icon"), limits::kCode));
    v.sortOrder = body.numberOr(QStringLiteral("sort_order"), 0);
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    const QJsonValue sent = body.object().value(QStringLiteral("template"));
    if (!sent.isUndefined() && !sent.isNull()) {
        const auto read = librarytemplate::read(sent);
        if (!read.ok()) {
            *fault = read.fault();
            return std::nullopt;
        }
        v.layout = jsonText(librarytemplate::toJson(*read));
    }
    return v;
}

struct EntryValues {
    QString title;
    QVariant subtitle;
    QString data;
};

std::optional<EntryValues> readEntry(Fields &body, const librarytemplate::Template &layout, const QJsonObject &stored, Fault *fault)
{
    EntryValues v;
    v.title = body.requiredText(QStringLiteral("title"), QStringLiteral("Title"), limits::kLine).trimmed();
    v.subtitle = blankToNull(body.text(QStringLiteral("subtitle"), limits::kLine));
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    // An edit sent without data leaves the values as they are.
    const QJsonValue sent = body.object().value(QStringLiteral("data"));
    if (sent.isUndefined() && !stored.isEmpty()) {
        v.data = jsonText(stored);
        return v;
    }
    const auto data = librarytemplate::entryData(layout, sent, stored);
    if (!data.ok()) {
        *fault = data.fault();
        return std::nullopt;
    }
    v.data = jsonText(*data);
    return v;
}

Result<QJsonArray> libraryRows(Database &db, const Session &who, std::optional<qint64> after)
{
    QVariantList args{who.shopId};
    QString where = QStringLiteral("WHERE l.shop_id = ? ");
    if (after) {
        where += QStringLiteral("AND l.change_seq > ? ");
        args << *after;
    }
    auto q = db.run(kLibrarySelect + where + QStringLiteral("ORDER BY l.sort_order, l.id"), args);
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(libraryJson(*q));
    return out;
}

Result<QJsonArray> entryRows(Database &db, const Session &who, qint64 libraryId, std::optional<qint64> after)
{
    QVariantList args{who.shopId, libraryId};
    QString where = QStringLiteral("WHERE e.shop_id = ? AND e.library_id = ? ");
    if (after) {
        where += QStringLiteral("AND e.change_seq > ? ");
        args << *after;
    }
    auto q = db.run(kEntrySelect + where + QStringLiteral("ORDER BY e.id"), args);
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(entryJson(*q));
    return out;
}

// A library's entry_count and an entry's attachment_count are part of the listed record: a change
// of the count is a change of that record.
bool touchLibrary(Database &db, const Session &who, qint64 seq, qint64 libraryId)
{
    return changes::stamp(db, "libraries", who.shopId, seq, QStringLiteral("id = ?"), {libraryId});
}

bool touchEntry(Database &db, const Session &who, qint64 entryId)
{
    const auto seq = changes::next(db, who.shopId);
    return seq && changes::stamp(db, "library_entries", who.shopId, *seq, QStringLiteral("id = ?"), {entryId});
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return libraryRows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, kLibraryKind, [&](std::optional<qint64> after) { return libraryRows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto v = readLibrary(body, &fault);
    if (!v)
        return fault;
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString now = nowIso();
    const auto id = db.insert(QStringLiteral("INSERT INTO libraries (shop_id, name, description, icon, sort_order, template, created_at, updated_at, "
                                             "change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                              {who.shopId, v->name, orNull(v->description), orNull(v->icon), v->sortOrder,
                               v->layout.isValid() ? v->layout : jsonText(librarytemplate::toJson({})), now, now, *seq});
    if (!id)
        return storageFault();
    const auto record = fetchLibrary(db, who.shopId, *id);
    if (!record || !audit(db, who, QStringLiteral("create"), QLatin1String(kLibraryKind), *id, QStringLiteral("New library %1").arg(v->name)))
        return storageFault();
    return *record;
}

Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    Fault fault;
    const auto v = readLibrary(body, &fault);
    if (!v)
        return fault;
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    // Entries keep their values as they are: a field gone from the template only hides them. A
    // change sent without a template keeps the one stored.
    auto q = db.run(QStringLiteral("UPDATE libraries SET name = ?, description = ?, icon = ?, sort_order = ?, template = COALESCE(?, template), "
                                   "updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?"),
                    {v->name, orNull(v->description), orNull(v->icon), v->sortOrder, orNull(v->layout), nowIso(), *seq, who.shopId, id});
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("library"));
    const auto record = fetchLibrary(db, who.shopId, id);
    if (!record || !audit(db, who, QStringLiteral("update"), QLatin1String(kLibraryKind), id, QStringLiteral("Edited library %1").arg(v->name)))
        return storageFault();
    return *record;
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto library = libraryRef(db, who, id);
    if (!library.ok())
        return library.fault();
    const auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM library_entries WHERE shop_id = ? AND library_id = ?"), {who.shopId, id});
    if (!count)
        return storageFault();
    // The entries leave no tombstones: their list is gone with the library (its address answers 404).
    const auto seq = changes::next(db, who.shopId);
    if (!seq
        || !db.run(QStringLiteral("DELETE FROM library_attachments WHERE shop_id = ? AND entry_id IN "
                                  "(SELECT id FROM library_entries WHERE shop_id = ? AND library_id = ?)"),
                   {who.shopId, who.shopId, id})
        || !db.run(QStringLiteral("DELETE FROM library_entries WHERE shop_id = ? AND library_id = ?"), {who.shopId, id})
        || !db.run(QStringLiteral("DELETE FROM libraries WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, kLibraryKind, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QLatin1String(kLibraryKind), id,
                  QStringLiteral("Deleted library %1 with its %2 entries").arg(library->name).arg(count->toLongLong())))
        return storageFault();
    return done();
}

Result<QJsonArray> entries(Database &db, const Session &who, qint64 libraryId)
{
    const auto library = libraryRef(db, who, libraryId);
    if (!library.ok())
        return library.fault();
    return entryRows(db, who, libraryId, std::nullopt);
}

Result<QJsonObject> entriesSince(Database &db, const Session &who, qint64 libraryId, const QString &cursor)
{
    const auto library = libraryRef(db, who, libraryId);
    if (!library.ok())
        return library.fault();
    const QByteArray kind = entryKind(libraryId);
    return changes::since(db, who, cursor, kind.constData(), [&](std::optional<qint64> after) { return entryRows(db, who, libraryId, after); });
}

Result<QJsonObject> createEntry(Database &db, const Session &who, qint64 libraryId, Fields &body)
{
    const auto library = libraryRef(db, who, libraryId);
    if (!library.ok())
        return library.fault();
    Fault fault;
    const auto v = readEntry(body, library->layout, QJsonObject(), &fault);
    if (!v)
        return fault;
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString now = nowIso();
    const auto id = db.insert(QStringLiteral("INSERT INTO library_entries (shop_id, library_id, title, subtitle, data, created_by, created_by_name, "
                                             "updated_by, updated_by_name, created_at, updated_at, change_seq) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                              {who.shopId, libraryId, v->title, orNull(v->subtitle), v->data, actor(who), who.name, actor(who), who.name, now, now,
                               *seq});
    if (!id || !touchLibrary(db, who, *seq, libraryId))
        return storageFault();
    const auto record = fetchEntry(db, who.shopId, *id);
    if (!record
        || !audit(db, who, QStringLiteral("create"), QStringLiteral("library_entry"), *id,
                  QStringLiteral("New entry %1 in library %2").arg(v->title, library->name)))
        return storageFault();
    return *record;
}

Result<QJsonObject> updateEntry(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto entry = entryRef(db, who, id);
    if (!entry.ok())
        return entry.fault();
    const auto library = libraryRef(db, who, entry->libraryId);
    if (!library.ok())
        return library.fault();
    Fault fault;
    const auto v = readEntry(body, library->layout, entry->data, &fault);
    if (!v)
        return fault;
    const auto seq = changes::next(db, who.shopId);
    if (!seq
        || !db.run(QStringLiteral("UPDATE library_entries SET title = ?, subtitle = ?, data = ?, updated_by = ?, updated_by_name = ?, updated_at = ?, "
                                  "change_seq = ? WHERE shop_id = ? AND id = ?"),
                   {v->title, orNull(v->subtitle), v->data, actor(who), who.name, nowIso(), *seq, who.shopId, id}))
        return storageFault();
    const auto record = fetchEntry(db, who.shopId, id);
    if (!record
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("library_entry"), id,
                  QStringLiteral("Edited entry %1 in library %2").arg(v->title, library->name)))
        return storageFault();
    return *record;
}

Done removeEntry(Database &db, const Session &who, qint64 id)
{
    const auto entry = entryRef(db, who, id);
    if (!entry.ok())
        return entry.fault();
    const QByteArray kind = entryKind(entry->libraryId);
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !db.run(QStringLiteral("DELETE FROM library_attachments WHERE shop_id = ? AND entry_id = ?"), {who.shopId, id})
        || !db.run(QStringLiteral("DELETE FROM library_entries WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, kind.constData(), id, *seq) || !touchLibrary(db, who, *seq, entry->libraryId)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("library_entry"), id, QStringLiteral("Deleted entry %1").arg(entry->title)))
        return storageFault();
    return done();
}

Result<QJsonArray> attachmentsOf(Database &db, const Session &who, qint64 entryId)
{
    const auto entry = entryRef(db, who, entryId);
    if (!entry.ok())
        return entry.fault();
    auto q = db.run(QStringLiteral("SELECT %1 FROM library_attachments a WHERE a.shop_id = ? AND a.entry_id = ? ORDER BY a.id").arg(kAttachmentColumns),
                    {who.shopId, entryId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}

Result<QJsonObject> addAttachment(Database &db, const Session &who, qint64 entryId, Fields &body)
{
    const auto entry = entryRef(db, who, entryId);
    if (!entry.ok())
        return entry.fault();
    // The name is shown and proposed when saving a copy; downloads send a cleaned copy of it.
    QString name = body.textOr(QStringLiteral("name"), limits::kLine).trimmed();
    const QVariant caption = blankToNull(body.text(QStringLiteral("caption"), limits::kLine));
    if (!body.ok())
        return body.fault();
    if (name.isEmpty())
        name = QStringLiteral("file");
    const auto bytes = upload::decode(body.object(), QStringLiteral("file"), QStringLiteral("The file"));
    if (!bytes.ok())
        return bytes.fault();
    const auto id = db.insert(QStringLiteral("INSERT INTO library_attachments (shop_id, entry_id, original_name, mime_type, size_bytes, caption, "
                                             "uploaded_by, uploaded_by_name, created_at, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                              {who.shopId, entryId, name, QString::fromLatin1(upload::sniff(*bytes)), bytes->size(), orNull(caption), actor(who),
                               who.name, nowIso(), *bytes});
    if (!id || !touchEntry(db, who, entryId))
        return storageFault();
    auto q = db.run(QStringLiteral("SELECT %1 FROM library_attachments a WHERE a.shop_id = ? AND a.id = ?").arg(kAttachmentColumns), {who.shopId, *id});
    if (!q || !q->next()
        || !audit(db, who, QStringLiteral("create"), QStringLiteral("library_attachment"), *id,
                  QStringLiteral("Attached %1 to library entry %2").arg(name, entry->title)))
        return storageFault();
    return jsonRow(*q);
}

Result<attachments::Content> attachmentContent(Database &db, const Session &who, qint64 id)
{
    const auto ref = attachmentRef(db, who, id);
    if (!ref.ok())
        return ref.fault();
    auto q = db.run(QStringLiteral("SELECT data, mime_type FROM library_attachments WHERE shop_id = ? AND id = ?"), {who.shopId, id});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("file"));
    return attachments::Content{q->value(0).toByteArray(), q->value(1).toString().toLatin1(), ref->name};
}

Done removeAttachment(Database &db, const Session &who, qint64 id)
{
    const auto ref = attachmentRef(db, who, id);
    if (!ref.ok())
        return ref.fault();
    if (!db.run(QStringLiteral("DELETE FROM library_attachments WHERE shop_id = ? AND id = ?"), {who.shopId, id}) || !touchEntry(db, who, ref->entryId)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("library_attachment"), id,
                  QStringLiteral("Deleted %1 from library entry %2").arg(ref->name, ref->entryTitle)))
        return storageFault();
    return done();
}

} // namespace libraries
