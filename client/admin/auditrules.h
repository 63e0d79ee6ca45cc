#pragma once

#include "records/audit.h"

#include <QString>

// What the Audit Log shows of an entry and what its search looks in.

// The kind of record with its first underscore made a space ("work order", "a b_c"; empty
// when none), then " #" and the record's id when it has one other than 0.
QString auditRecordText(const AuditEntry& entry);
// What the search looks in: who, action, kind of record (underscores kept) and summary,
// joined by spaces. The table shows the entries holding every word of the query.
QString auditSearchText(const AuditEntry& entry);
