#pragma once

#include "database.h"

// Brings the schema to the newest version; each step runs in its own transaction and is
// recorded in schema_version. False (with a log line) when a step fails.
bool migrate(Database &db);

// The newest schema version this server knows; a database recorded newer came from a later server.
int latestSchemaVersion();
