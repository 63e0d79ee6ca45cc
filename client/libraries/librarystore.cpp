/*
 * Sends changes to libraries and entries to the server and, after a good answer, brings the local
 * copy up to date through the loader. The coroutines share one order: start the request, await it,
 * return early on an error, then merge into the state as it stands after the wait, so changes that
 * arrived meanwhile are kept. The loader is held in a QPointer because it may be gone by the time
 * the answer comes; a save still returns its result then.
 */
#include "libraries/librarystore.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "libraries/libraryrules.h"
#include "records/list.h"
#include "sync/dataloader.h"

#include <QPointer>

namespace {

// With held ids 3, 5 and 8, leaving out 5 gives 3 and 8 in the same order; an id that is not held
// gives the whole list.
QList<Library> librariesWithout(const AppState& state, qint64 libraryId)
{
    QList<Library> out;
    for (const Library& library : state.libraries) {
        if (library.id != libraryId)
            out << library;
    }
    return out;
}

} // namespace

QCoro::Task<Result<Library>> saveLibrary(LibraryServices services, Library library)
{
    // Has to happen before the body is built, or new sections and fields would be sent without
    // keys.
    library.template_ = assignKeys(library.template_);
    const QJsonObject body = libraryBody(library);
    QPointer<DataLoader> loader(&services.loader);
    auto call = library.id == 0 ? services.api.post(QStringLiteral("/libraries"), body)
                                : services.api.put(QStringLiteral("/libraries/%1").arg(library.id), body);
    const Result<QJsonValue> answer = co_await guardedCall(services.state, std::move(call));
    if (!answer)
        co_return answer.error();
    const Library saved = normLibrary(answer.value());
    if (loader) {
        // Taking the old copy out first makes an update replace it instead of adding a second one;
        // the saved library moves to the end of the list.
        QList<Library> libraries = librariesWithout(services.state.state(), saved.id);
        libraries << saved;
        loader->setLibraries(RecordList<Library>(libraries));
    }
    co_return saved;
}

QCoro::Task<Result<void>> deleteLibrary(LibraryServices services, qint64 libraryId)
{
    QPointer<DataLoader> loader(&services.loader);
    auto call = services.api.del(QStringLiteral("/libraries/%1").arg(libraryId));
    const Result<QJsonValue> answer = co_await guardedCall(services.state, std::move(call));
    if (!answer)
        co_return answer.error();
    if (loader)
        loader->setLibraries(RecordList<Library>(librariesWithout(services.state.state(), libraryId)));
    co_return Result<void>();
}

QCoro::Task<> reloadEntries(LibraryServices services, qint64 libraryId)
{
    QPointer<DataLoader> loader(&services.loader);
    auto call = services.api.get(QStringLiteral("/libraries/%1/entries").arg(libraryId));
    const Result<QJsonValue> answer = co_await std::move(call);
    // An answer that is no array counts as a failure here, so it cannot replace the held entries.
    if (!answer || !answer.value().isArray() || !loader)
        co_return;
    loader->setLibraryEntries(libraryId, normList(answer.value(), normLibraryEntry));
}

QCoro::Task<Result<LibraryEntry>> saveEntry(LibraryServices services, LibraryEntry entry, QString title)
{
    const QJsonObject body = entryBody(entry, title);
    QPointer<DataLoader> loader(&services.loader);
    auto call = entry.id == 0
        ? services.api.post(QStringLiteral("/libraries/%1/entries").arg(entry.library_id), body)
        : services.api.put(QStringLiteral("/library-entries/%1").arg(entry.id), body);
    const Result<QJsonValue> answer = co_await guardedCall(services.state, std::move(call));
    if (!answer)
        co_return answer.error();
    LibraryEntry saved = normLibraryEntry(answer.value());
    // When the answer yields no library id, the one the entry was sent with is filled in, so
    // neither the caller nor the local copy gets an entry of library 0.
    if (saved.library_id == 0)
        saved.library_id = entry.library_id;
    if (loader) {
        const qint64 libraryId = entry.library_id;
        loader->setLibraryEntries(libraryId,
                                  withEntry(services.state.state().libraryEntries.value(libraryId), saved));
    }
    co_return saved;
}

// The request needs the entry id alone; `libraryId` tells which held list to take the entry from.
QCoro::Task<Result<void>> deleteEntry(LibraryServices services, qint64 libraryId, qint64 entryId)
{
    QPointer<DataLoader> loader(&services.loader);
    auto call = services.api.del(QStringLiteral("/library-entries/%1").arg(entryId));
    const Result<QJsonValue> answer = co_await guardedCall(services.state, std::move(call));
    if (!answer)
        co_return answer.error();
    if (loader)
        loader->setLibraryEntries(libraryId,
                                  withoutEntry(services.state.state().libraryEntries.value(libraryId), entryId));
    co_return Result<void>();
}
