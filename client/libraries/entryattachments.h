#pragma once

#include "core/widgets/section.h"
#include "libraries/libraryattachments.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// "Photos & Files" of a saved entry: the images as thumbnails that open over the window, one
// line per attachment with Open and "Save a copy…", and, for an administrator, "Add Files" and
// Delete.
class EntryAttachmentsPanel : public Section {
    Q_OBJECT
public:
    // Asks which files to add; empty when the user cancelled.
    using Chooser = std::function<QStringList(QWidget* parent)>;
    // Tests answer instead of a person: while set, no file dialog opens.
    static void setChooserForTests(Chooser chooser);

    EntryAttachmentsPanel(LibraryAttachments& attachments, bool canEdit, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QLabel* progressLabel() const { return m_progress; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* emptyLabel() const { return m_empty; }
    QList<QWidget*> thumbnails() const { return m_thumbs; }
    QList<QWidget*> fileRows() const { return m_rows; }
    QWidget* viewer() const { return m_viewer; }

    void chooseFiles();
    QCoro::Task<> upload(QStringList paths);
    void showImage(qint64 attachmentId);
    QCoro::Task<> askToDelete(LibraryAttachment attachment);
    QCoro::Task<> fetch(LibraryAttachment attachment, bool saveCopy);

signals:
    void uploadFinished();
    void deleteFinished();

private:
    void refresh();
    void showError(const QString& message);

    QPointer<LibraryAttachments> m_attachments;
    bool m_canEdit = false;
    QPushButton* m_add = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_thumbArea = nullptr;
    QWidget* m_rowArea = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QList<QWidget*> m_thumbs;
    QList<QWidget*> m_rows;
    QPointer<QWidget> m_viewer;
};
