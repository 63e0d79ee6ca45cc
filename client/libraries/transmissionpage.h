#pragma once

#include "core/widgets/pageframe.h"
#include "libraries/libraryservices.h"
#include "libraries/transmissiondialog.h"
#include "libraries/transmissionrowdialog.h"
#include "libraries/transmissionstore.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class EmptyState;
class ErrorBar;
class InfoRow;
class LoadingPanel;
class QLabel;
class ValueLabel;
class QPushButton;
class QStackedWidget;
class Section;
class TransmissionSpecSection;

// A transmission's page: its heading and overview from the local copy, and its fifteen
// specification tables fetched from the server each time it opens and after every change of a
// row. An administrator edits and deletes the transmission and adds and deletes rows here.
class TransmissionPage : public PageFrame {
    Q_OBJECT
public:
    TransmissionPage(LibraryServices services, qint64 transmissionId, QWidget* parent = nullptr);

    qint64 transmissionId() const { return m_id; }
    bool isShowingTransmission() const;
    bool isLoading() const { return m_loading; }
    QString subtitleText() const { return m_subtitle; }
    const SpecTables& tables() const { return m_tables; }

    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    ErrorBar* errorBar() const { return m_error; }
    Section* overviewSection() const { return m_overview; }
    InfoRow* akaRow() const { return m_aka; }
    ValueLabel* overviewText() const { return m_overviewText; }
    LoadingPanel* loadingPanel() const { return m_loadingPanel; }
    const QList<TransmissionSpecSection*>& sections() const { return m_sections; }
    TransmissionSpecSection* section(const QString& key) const;
    TransmissionDialog* editDialog() const { return m_editDialog; }
    TransmissionRowDialog* rowDialog() const { return m_rowDialog; }

    // Fetches all fifteen tables again.
    QCoro::Task<> loadSections();
    void openEdit();
    void openAddRow(const QString& sectionKey);
    QCoro::Task<> deleteRow(QString sectionKey, qint64 rowId);
    // Asks, then deletes the transmission and goes back.
    QCoro::Task<> askToDelete();

signals:
    // After each load of the tables, each save of the dialogs and each delete, for tests.
    void sectionsLoaded();
    void saveFinished();
    void rowAddFinished();
    void deleteFinished();

private:
    void refresh();
    void showSections();
    QCoro::Task<> save(Transmission transmission);
    QCoro::Task<> addRow(QString sectionKey, QJsonObject row);

    LibraryServices m_services;
    qint64 m_id = 0;
    bool m_loading = false;
    int m_loadRound = 0;
    bool m_deleting = false;
    SpecTables m_tables;
    QString m_subtitle;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    ErrorBar* m_error = nullptr;
    Section* m_overview = nullptr;
    InfoRow* m_aka = nullptr;
    ValueLabel* m_overviewText = nullptr;
    LoadingPanel* m_loadingPanel = nullptr;
    QList<TransmissionSpecSection*> m_sections;
    QPointer<TransmissionDialog> m_editDialog;
    QPointer<TransmissionRowDialog> m_rowDialog;
};
