#pragma once

#include "admin/adminservices.h"
#include "admin/storagerules.h"
#include "core/widgets/pageframe.h"

#include <qcoro/qcorotask.h>

class EmptyState;
class LoadingPanel;
class QPushButton;
class QStackedWidget;
class Section;
class StorageBar;
class ValueLabel;

// "Server Storage": how full the server's disk is, asked of the server on every visit and on
// "Refresh". Shows the last answer: the figures after a success, the server's message after a
// failure, and a spinner until the first answer.
class ServerStoragePage : public PageFrame {
    Q_OBJECT
public:
    explicit ServerStoragePage(AdminServices services, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return m_refresh; }
    // The part of the body on show: the loading panel, the failure or the figures.
    QWidget* shown() const;
    LoadingPanel* loadingPanel() const { return m_loading; }
    EmptyState* failure() const { return m_failure; }
    Section* figures() const { return m_figures; }
    ValueLabel* freeLabel() const { return m_free; }
    ValueLabel* usedLabel() const { return m_used; }
    StorageBar* bar() const { return m_bar; }

    QCoro::Task<> load();

signals:
    // A request ended, whichever way; its answer is on show.
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFigures(const StorageFigures& figures);

    AdminServices m_services;
    QPushButton* m_refresh = nullptr;
    QStackedWidget* m_stack = nullptr;
    LoadingPanel* m_loading = nullptr;
    EmptyState* m_failure = nullptr;
    Section* m_figures = nullptr;
    ValueLabel* m_free = nullptr;
    ValueLabel* m_used = nullptr;
    StorageBar* m_bar = nullptr;
    int m_loadSerial = 0;
};
