#pragma once

#include "core/apierror.h"
#include "libraries/libraryservices.h"
#include "records/library.h"

#include <qcoro/qcorotask.h>

// The server calls of the libraries and their entries. Each success puts the answer into the
// local copy through the loader's setters, which also write the cache; a failure changes nothing.

// Gives keys to what has none, then POST /libraries (id 0) or PUT /libraries/{id}. The keys given
// travel only in what was sent: a failed save leaves the caller's template as it was.
QCoro::Task<Result<Library>> saveLibrary(LibraryServices services, Library library);
QCoro::Task<Result<void>> deleteLibrary(LibraryServices services, qint64 libraryId);

// GET /libraries/{id}/entries into the local copy; a failure leaves the held entries.
QCoro::Task<> reloadEntries(LibraryServices services, qint64 libraryId);
// POST /libraries/{id}/entries for an entry with id 0, else PUT /library-entries/{id}.
QCoro::Task<Result<LibraryEntry>> saveEntry(LibraryServices services, LibraryEntry entry, QString title);
QCoro::Task<Result<void>> deleteEntry(LibraryServices services, qint64 libraryId, qint64 entryId);
