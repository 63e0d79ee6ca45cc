#pragma once

#include "admin/adminservices.h"
#include "admin/reportfigures.h"
#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "records/reports.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QList>
#include <QMap>

#include <optional>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QLabel;
class QPushButton;
class QTabBar;
class RevenueChart;
class Section;
class ShareBar;
class SortableTable;
class Spinner;
class StatTile;

// "Reports": the shop's figures from the local copy, worked out on a worker whenever the work
// orders, customers or vehicles change (the latest computation wins), and the inspection
// summary from the server.
class ReportsPage : public PageFrame {
    Q_OBJECT
public:
    explicit ReportsPage(AdminServices services, QWidget* parent = nullptr);

    QTabBar* periodTabs() const { return m_periodTabs; }
    QTabBar* followUpTabs() const { return m_followUpTabs; }
    QPushButton* exportButton() const { return m_export; }
    ErrorBar* errorBar() const { return m_error; }
    // Total Revenue, This Month, Avg Ticket, Unpaid Balances, then the period's two.
    QList<StatTile*> tiles() const { return m_tiles; }
    RevenueChart* revenueChart() const { return m_chart; }
    ShareBar* statusBar(const QString& status) const { return m_statusBars.value(status); }
    SortableTable* topCustomersTable() const { return m_topCustomersTable; }
    SortableTable* techniciansTable() const { return m_techniciansTable; }
    SortableTable* inspectionsTable() const { return m_inspectionsTable; }
    SortableTable* followUpsTable() const { return m_followUpsTable; }
    QLabel* inspectionsMessage() const { return m_inspectionsMessage; }
    QLabel* nobodyOverdue() const { return m_nobodyOverdue; }

    // What is on screen now.
    const std::optional<ReportFigures>& figures() const { return m_figures; }

signals:
    // Fresh figures are on screen.
    void figuresShown();
    // A summary answer (or failure) is on screen.
    void inspectionsShown();
    void exportFinished();

private:
    QWidget* buildTiles();
    Section* buildStatusPanel();
    Section* buildInspectionsPanel();
    Section* buildFollowUpPanel();
    void recompute();
    QFuture<ReportFigures> startComputation();
    QCoro::Task<> compute();
    void showFigures(const ReportFigures& figures);
    QCoro::Task<> loadInspections();
    void showInspections();
    QByteArray csv(const QDate& today) const;
    QCoro::Task<> exportCsv();

    AdminServices m_services;
    ReportSettings m_settings;
    std::optional<ReportFigures> m_figures;
    ReportSettings m_figuresSettings; // what m_figures was worked out for
    ReportSettings m_computingSettings;
    bool m_computing = false;
    bool m_stale = false;

    std::optional<QList<TechnicianStats>> m_inspections; // none until the first answer
    QString m_inspectionsFailure;
    int m_inspectionsMonths = 6; // the period of the rows shown
    int m_inspectionRequest = 0;

    QTabBar* m_periodTabs = nullptr;
    QTabBar* m_followUpTabs = nullptr;
    QPushButton* m_export = nullptr;
    ErrorBar* m_error = nullptr;
    QList<StatTile*> m_tiles;
    RevenueChart* m_chart = nullptr;
    QMap<QString, ShareBar*> m_statusBars;
    QMap<QString, QLabel*> m_statusCounts;
    RowTableModel<RevenueGroup>* m_topCustomers = nullptr;
    RowTableModel<RevenueGroup>* m_technicians = nullptr;
    RowTableModel<TechnicianStats>* m_inspectionRows = nullptr;
    RowTableModel<FollowUp>* m_followUps = nullptr;
    SortableTable* m_topCustomersTable = nullptr;
    SortableTable* m_techniciansTable = nullptr;
    SortableTable* m_inspectionsTable = nullptr;
    SortableTable* m_followUpsTable = nullptr;
    Section* m_inspectionsPanel = nullptr;
    QLabel* m_inspectionsMessage = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_nobodyOverdue = nullptr;
};
