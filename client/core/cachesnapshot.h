#pragma once

#include "core/appstate.h"

#include <QJsonObject>

#include <optional>

// The cached fields of the state, under their own names, as the older single-record
// cache kept them (and as the cache's rows still write each record).
QJsonObject cacheJson(const AppState& state);

// Sets every cached field of `state` from `cache`; a field that is missing or of the wrong
// kind takes its initial value. Records are taken as stored (they were normalised when they
// arrived), not normalised again.
void applyCacheJson(AppState& state, const QJsonObject& cache);

// The seven single values among them (everything but the lists and maps of records).
QJsonObject cacheValuesJson(const AppState& state);
// Sets those seven; the temp-id counter as stored, not yet checked against the records.
void applyCacheValuesJson(AppState& state, const QJsonObject& values);

// The temp-id counter of `state` moved below every local id its records and "my work orders"
// hold: a counter at or above an id already handed out would give two records the same id.
qint64 nextTempIdBelowLocalIds(const AppState& state);

// An inspection of the inspections map (by work order), as the cache keeps it: null for "none".
QJsonValue inspectionJson(const std::optional<Inspection>& inspection);
// Nothing when the value is neither an object nor null.
std::optional<std::optional<Inspection>> inspectionFromCacheJson(const QJsonValue& value);
