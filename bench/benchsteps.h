#pragma once

#include "core/outboxentry.h"

#include <QList>

class BaselineTable;
class BenchClient;
class BenchTable;
struct ShopData;

// Each group times its steps into the table.
void runRefreshSteps(BenchTable& table, const ShopData& data);
// A whole DataLoader::refresh against a loopback server whose lists carry nothing new.
void runRefreshPassSteps(BenchTable& table, const ShopData& data);
void runCacheSteps(BenchTable& table, const ShopData& data);
void runSyncSteps(BenchTable& table, const ShopData& data);
void runListSteps(BenchTable& table, const ShopData& data);
// Starts tavrel-server (next to the bench, or $TAVREL_SERVER) on the same shop in SQLite and times
// it over HTTP. Without a server program it says so and returns false, or exits when required.
bool runServerSteps(BaselineTable& table, const ShopData& data, bool required);

// The client's memory after a start with the ten-year cache and the list pages open, measured in
// a process of its own against the size of the cache's JSON.
void runMemorySteps(BaselineTable& table, const ShopData& data);
// The measuring process: `tavrel-bench --memory-child <folder>`; an empty folder name measures a
// client with no records. Prints "<rss kB> <peak kB>".
int runMemoryChild(const QString& folder);

// Queues `count` changes through the client's outbox, as a day offline would: mostly work-order
// edits, some new work orders, customer, vehicle, part and payment changes. Returns the queue.
QList<OutboxEntry> queueOfflineChanges(BenchClient& client, int count);
