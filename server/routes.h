#pragma once

#include "merge.h"
#include "router.h"

class RecallLookup;
class VinDecoder;

// Each area registers its paths; handlers only read the request, check the role, call a store
// and answer.
void addAccountRoutes(Router &router);
void addRecordRoutes(Router &router); // customers, vehicles, inventory
void addWorkOrderRoutes(Router &router); // work orders, inspections, payments
void addAttachmentRoutes(Router &router); // a work order's photos, files and signatures
void addShopRoutes(Router &router); // shop, settings, jobs, checklist, audit log, and the two below
void addTransmissionRoutes(Router &router); // the transmission library and its spec tables
void addLibraryRoutes(Router &router); // the shop's own libraries, their entries and entry files
void addVinRoutes(Router &router, VinDecoder &decoder); // VIN decoding, which may ask an outside decoder
void addRecallRoutes(Router &router, RecallLookup &lookup); // a work order's recall check, from the outside recalls service
void addTimeClockRoutes(Router &router); // punches, time entries, timesheet, pay rates, time-clock settings
void addReportRoutes(Router &router, const QString &dataDir); // inspection summary, the server's storage (of dataDir's volume)

// A save that may have merged: 200 with the record, or 409 with what conflicted and the record as
// it now stands (the rest of the change is kept).
Reply answerSaved(const Result<merge::Saved> &saved);

// The cursor of a list asked for its changes (?since=, empty for none yet); nullopt when the
// plain list is asked for.
std::optional<QString> sinceCursor(const Request &r);

// Wraps a handler so that only the given roles reach it; others get 403.
Handler adminOnly(Handler h);
Handler managersOnly(Handler h);
