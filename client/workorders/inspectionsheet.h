#pragma once

#include "records/inspection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class EditorDraft;
class InspectionRecommendationsModel;
class InspectionRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class SheetHeader;
class QVBoxLayout;
class StateStore;
class ValueLabel;
class WorkOrderAttachments;

// The multi-point inspection: the second white sheet of the work-order editor. It edits the
// draft's inspection, so the editor's save sequence saves it with everything else. Without an
// inspection it offers to start one from the shop's checklist.
class InspectionSheet : public QWidget
{
    Q_OBJECT
public:
    // `attachments` may be null: the rows then offer no photos.
    InspectionSheet(StateStore& store, EditorDraft& draft, WorkOrderAttachments* attachments,
                    QWidget* parent = nullptr);

    // Picks the images to upload for a finding; the file dialog unless replaced (tests).
    using PhotoChooser = std::function<QStringList(QWidget* parent)>;
    void setPhotoChooser(PhotoChooser chooser) { m_chooser = std::move(chooser); }

    // "Start Inspection": one unrated result per active checklist item.
    void start();
    // "+ Add item to this inspection".
    void addItem();
    // Asks, then empties the results and the notes.
    void askToRemove();
    // Opens the photo chooser for one result and uploads what was chosen.
    void addPhotos(const QString& resultKey);

    // The parts of the sheet, for the editor's tests.
    QPushButton* startButton() const { return m_start; }
    QLabel* checklistNote() const { return m_checklistNote; }
    QString formNumber() const;
    QComboBox* technicianBox() const { return m_technician; }
    QCheckBox* completeBox() const { return m_complete; }
    // The count shown beside a condition's dot ("green", "yellow" or "red").
    ValueLabel* countLabel(const QString& condition) const;
    QPushButton* addItemButton() const { return m_addItem; }
    QPushButton* removeButton() const { return m_remove; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    ValueLabel* totalsLabel() const { return m_totals; }
    QLabel* nothingRecommendedLabel() const { return m_nothing; }
    QTableView* recommendationsView() const { return m_recommendations; }
    InspectionRecommendationsModel* recommendationsModel() const { return m_recommendationsModel; }
    // The rows in the order shown, group by group.
    QList<InspectionRow*> rows() const { return m_shownRows; }
    InspectionRow* row(const QString& resultKey) const { return m_rows.value(resultKey); }
    QStringList groupTitles() const;

private:
    QWidget* emptyPage();
    QWidget* inspectionPage();
    void refresh();
    void refreshHeader();
    void refreshTechnicians(const Inspection& inspection);
    void refreshRows(const Inspection& inspection);
    void refreshPhotos();
    void refreshRecommendations(const Inspection& inspection);
    InspectionRow* makeRow(const InspectionResult& result);
    void edit(const std::function<void(Inspection&)>& change);

    StateStore& m_store;
    EditorDraft& m_draft;
    WorkOrderAttachments* m_attachments = nullptr;
    PhotoChooser m_chooser;
    // The inspection as last seen without unsaved edits: emptying a field it had empty is no edit.
    std::optional<Inspection> m_baseline;
    bool m_baselineMoved = true;
    QSet<QString> m_uploading;

    SheetHeader* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;

    QLabel* m_checklistNote = nullptr;
    QPushButton* m_start = nullptr;

    QComboBox* m_technician = nullptr;
    QCheckBox* m_complete = nullptr;
    QList<ValueLabel*> m_counts; // green, yellow, red
    QVBoxLayout* m_groups = nullptr;
    QList<QWidget*> m_groupBars;
    QList<std::pair<QString, QStringList>> m_structure; // the groups shown, with their result keys
    QHash<QString, InspectionRow*> m_rows;
    QList<InspectionRow*> m_shownRows;
    QPushButton* m_addItem = nullptr;
    ValueLabel* m_totals = nullptr;
    QLabel* m_nothing = nullptr;
    QTableView* m_recommendations = nullptr;
    InspectionRecommendationsModel* m_recommendationsModel = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_remove = nullptr;
};
