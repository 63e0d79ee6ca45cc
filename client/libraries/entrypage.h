#pragma once

#include "core/widgets/pageframe.h"
#include "libraries/libraryservices.h"
#include "records/library.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class EntryAttachmentsPanel;
class ErrorBar;
class LibraryAttachments;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Section;

// One library entry: read by everyone, written by an administrator. A new entry (id 0) opens in
// editing; a saved one opens read, and "Edit" works on a copy that only "Save" sends. While
// the automatic title is on, the title follows the identification fields as they are typed.
class EntryPage : public PageFrame {
    Q_OBJECT
public:
    EntryPage(LibraryServices services, qint64 libraryId, qint64 entryId, QWidget* parent = nullptr);

    bool isShowingEntry() const;
    bool isEditing() const { return m_editing; }
    bool isAutomaticTitle() const { return m_automatic; }
    bool isSaving() const { return m_saving; }
    const LibraryEntry& working() const { return m_working; }
    // The title a save would send (before trimming).
    QString titleInUse() const;

    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    ErrorBar* errorBar() const { return m_error; }
    QLineEdit* titleField() const { return m_titleEdit; }
    QLabel* titleNote() const { return m_titleNote; }
    QPushButton* useAutomaticButton() const { return m_useAutomatic; }
    QLabel* updatedLabel() const { return m_updated; }
    EntryAttachmentsPanel* attachmentsPanel() const { return m_attachmentsPanel; }
    // The editor or the value shown for a field of a fields section; null when there is none.
    QWidget* fieldWidget(const QString& sectionKey, const QString& fieldKey) const;
    QWidget* sectionsHolder() const { return m_sectionsHolder; }

    void startEditing();
    void cancelEditing();
    void useAutomaticTitle();
    // What an editor does with a value.
    void setFieldValue(const QString& sectionKey, const QString& fieldKey, const QJsonValue& value);
    QCoro::Task<> save();
    QCoro::Task<> confirmDelete();

signals:
    void saveFinished(bool ok);
    void deleteFinished();

private:
    std::optional<Library> library() const;
    std::optional<LibraryEntry> storedEntry() const;
    void onStateChanged();
    void rebuild();
    void rebuildSections();
    void refreshTitle();
    void refreshActions();

    LibraryServices m_services;
    qint64 m_libraryId = 0;
    qint64 m_entryId = 0;
    std::optional<LibraryEntry> m_stored;
    LibraryEntry m_working;
    bool m_editing = false;
    bool m_automatic = false;
    bool m_saving = false;
    bool m_deleting = false;

    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    ErrorBar* m_error = nullptr;
    QStackedWidget* m_pages = nullptr;
    Section* m_titleSection = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLabel* m_titleNote = nullptr;
    QPushButton* m_useAutomatic = nullptr;
    QWidget* m_sectionsHolder = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QHash<QString, QWidget*> m_fieldWidgets; // "sectionKey.fieldKey"
    LibraryAttachments* m_attachments = nullptr;
    EntryAttachmentsPanel* m_attachmentsPanel = nullptr;
    QLabel* m_updated = nullptr;
};
