#pragma once

#include "admin/adminservices.h"
#include "admin/checklistitemdialog.h"
#include "core/widgets/pageframe.h"
#include "records/checklist.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Section;

// "Inspection Checklist": the shop's checklist, one section per category in display order,
// each item with buttons to move it within its category and to edit it. Every change is a
// server call; the sections are rebuilt from the state after each stored answer.
class ChecklistPage : public PageFrame {
    Q_OBJECT
public:
    explicit ChecklistPage(AdminServices services, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    ErrorBar* errorBar() const { return m_error; }
    QList<Section*> sections() const { return m_sections; }
    // The line of an item, or null when it is not shown.
    QWidget* itemLine(qint64 id) const;
    // The open item dialog, if any.
    ChecklistItemDialog* dialog() const { return m_dialog; }

    void openItem(const ChecklistItem& item);
    QCoro::Task<> move(qint64 id, int direction);

signals:
    // A move or a save finished, whichever way.
    void moveFinished();
    void saveFinished();

private:
    void rebuild();
    QWidget* makeLine(const ChecklistItem& item, bool first, bool last);
    QCoro::Task<> save(ChecklistItem item);

    AdminServices m_services;
    QPushButton* m_add = nullptr;
    ErrorBar* m_error = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QWidget* m_empty = nullptr;
    QList<Section*> m_sections;
    QPointer<ChecklistItemDialog> m_dialog;
    bool m_moving = false;
};
