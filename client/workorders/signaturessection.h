#pragma once

#include "workorders/signaturepad.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class EditorDraft;
class QLabel;
class QPushButton;
class StateStore;
class WorkOrderAttachments;

// "Signatures", last on the shop sheet: a box per kind with the current image on its line, the
// signed name and date, and the button that opens the pad. Signatures live on the server, so
// capturing waits until the work order is there. Every role that opens the work order may
// capture them.
class SignaturesSection : public QWidget
{
    Q_OBJECT
public:
    // `attachments` may be null (no server calls): the boxes show, capturing does not.
    SignaturesSection(StateStore& store, EditorDraft& draft, WorkOrderAttachments* attachments,
                      QWidget* parent = nullptr);

    // The kinds shown, in order: total_due, then terms when the shop has terms.
    QStringList kinds() const;
    QLabel* caption(const QString& kind) const;
    QLabel* image(const QString& kind) const;
    QPushButton* button(const QString& kind) const;
    QLabel* saveFirstNote() const { return m_saveFirst; }
    // The pad opened last, while it is open.
    SignaturePadDialog* pad() const { return m_pad; }

    void openPad(const QString& kind);

private:
    struct Box
    {
        QString kind;
        QWidget* widget = nullptr;
        QLabel* image = nullptr;
        QLabel* caption = nullptr;
        QPushButton* button = nullptr;
        QString shownImage; // the data address on show
    };

    void refresh();
    const Box* box(const QString& kind) const;

    StateStore& m_store;
    EditorDraft& m_draft;
    WorkOrderAttachments* m_attachments;
    QList<Box> m_boxes;
    QLabel* m_saveFirst = nullptr;
    QPointer<SignaturePadDialog> m_pad;
};
