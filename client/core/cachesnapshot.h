#pragma once

#include "core/appstate.h"

#include <QJsonObject>

// The nineteen cached fields of the state, under their own names, as kept in
// the local cache record.
QJsonObject cacheJson(const AppState& state);

// Sets every cached field of `state` from `cache`; a field that is missing or
// of the wrong kind takes its initial value. Records are taken as stored (they
// were normalised when they arrived), not normalised again.
void applyCacheJson(AppState& state, const QJsonObject& cache);
