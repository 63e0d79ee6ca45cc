#pragma once

#include "workorders/print/printdata.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

struct AppState;
class EditorDraft;
class WorkOrderAttachments;

// The print data of an editor page: its working copies (unsaved edits included) with the
// totals recomputed and the paid amount summed, the names resolved from the state, the
// signatures the page loaded and the shop's logo.
PrintData editorPrintData(const EditorDraft& draft, const AppState& state, const WorkOrderAttachments* attachments);
// Ends when the page's attachments are no longer loading, or after `limitMs` however far
// they got (a signature that never came prints as none), or when they are gone.
QCoro::Task<> attachmentsSettled(QPointer<WorkOrderAttachments> attachments, int limitMs = 10000);
