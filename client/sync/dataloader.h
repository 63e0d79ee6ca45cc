#pragma once

#include "core/apierror.h"
#include "records/employee.h"
#include "records/job.h"
#include "records/recordlist.h"
#include "records/checklist.h"
#include "records/library.h"
#include "records/shop.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class CacheWriter;
class StateStore;
struct StatePatch;
struct ShopSettings;

// Fills the local copy from the server and keeps the stored cache in step with it.
// Every coroutine runs on the UI thread and reads the state again after each wait.
class DataLoader : public QObject
{
    Q_OBJECT
public:
    DataLoader(StateStore& store, ApiClient& api, CacheWriter& cache, QObject* parent = nullptr);

    // Brings the lists up to date; true when it completed. The work orders, "my work orders",
    // customers, vehicles, employees and inventory come as what changed since the cursor kept
    // for each (all of a list that has none), the others whole. Waiting changes stay laid over.
    // Only the sync pass calls it, once nothing more can be sent.
    QCoro::Task<bool> refresh();
    // The next refresh fetches every list whole (a reload, or a local change undone that the
    // server never saw).
    void dropCursors();
    // Shutting down: a refresh stops at its next step, and the lists being read on workers are
    // waited for, so that no refresh is left suspended on them. Call before the API client ends
    // its requests.
    void shutdown();
    void waitForWorkers();
    // Lays the waiting outbox entries over the state (also at start-up, over the stored cache).
    void reapplyPending();
    QCoro::Task<> loadShop();
    QCoro::Task<> loadWorkOrderDetails(qint64 workOrderId);

    // Shop operations for Shop Info and the first-run setup; on failure nothing changes.
    QCoro::Task<Result<void>> saveShopInfo(Shop shop);
    QCoro::Task<Result<void>> markSetupComplete();
    QCoro::Task<Result<void>> saveShopTerms(QList<ShopTerm> terms);
    // PNG bytes, or none to remove the logo.
    QCoro::Task<Result<void>> setShopLogo(std::optional<QByteArray> png);
    // Emits shopAccountDeleted on success; the app signs out then.
    QCoro::Task<Result<void>> deleteShopAccount(QString password);

    QCoro::Task<Result<void>> runRecallCheck(qint64 workOrderId);
    QCoro::Task<Result<void>> clearRecallCheck(qint64 workOrderId);
    // Both or nothing; failures are not reported.
    QCoro::Task<> reloadJobsAndRate();

    // Store setters for screens that made their own server call.
    void setJobs(RecordList<Job> jobs);
    void setShopSettings(ShopSettings settings);
    void setInspectionItems(RecordList<ChecklistItem> items);
    void setLibraries(RecordList<Library> libraries);
    void setLibraryEntries(qint64 libraryId, QList<LibraryEntry> entries);
    void setTransmissions(RecordList<Transmission> transmissions);
    void setEmployees(RecordList<Employee> employees);

Q_SIGNALS:
    void shopAccountDeleted();

private:
    // Puts a store setter's fields into the state and schedules the cache write.
    void updateCached(const StatePatch& patch);
    // The bookkeeping of guarded calls: online/sessionExpired follow the outcome.
    void noteOutcome(const ApiError* error);
    template<class T>
    const Result<T>& guarded(const Result<T>& result)
    {
        noteOutcome(result.ok() ? nullptr : &result.error());
        return result;
    }

    StateStore& m_store;
    ApiClient& m_api;
    CacheWriter& m_cache;
    bool m_closing = false;
};
