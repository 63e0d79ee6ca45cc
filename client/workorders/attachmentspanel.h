#pragma once

#include "records/media.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class Spinner;
class WorkOrderAttachments;

// The "Photos & Files" panel under the editor's sheets: the work order's general photos as
// thumbnails, its attached files as rows, and the ways to add (buttons, drag and drop), view,
// open, save and delete them. Everything it shows comes from the page's WorkOrderAttachments.
class AttachmentsPanel : public QFrame
{
    Q_OBJECT
public:
    enum class Choice { Photos, Files };
    // Asks which files to add; empty when the user cancelled.
    using Chooser = std::function<QStringList(QWidget* parent, Choice choice)>;
    // Tests answer instead of a person: while set, no file dialog opens. An empty function
    // restores the dialogs.
    static void setChooserForTests(Chooser chooser);

    explicit AttachmentsPanel(WorkOrderAttachments& attachments, QWidget* parent = nullptr);

    QPushButton* addPhotosButton() const { return m_addPhotos; }
    QPushButton* attachFileButton() const { return m_attachFile; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* statusLabel() const { return m_status; }
    // The thumbnails and file rows shown, in order.
    QList<QWidget*> thumbnails() const { return m_thumbs; }
    QList<QWidget*> fileRows() const { return m_fileRows; }
    // The full-window image, while one is shown.
    QWidget* viewer() const { return m_viewer; }

    // What the buttons do after the chooser answered, and what a drop does.
    void uploadChosen(Choice choice, const QStringList& paths);
    // Images as photos first, then every other file as an attachment.
    void uploadDropped(const QStringList& paths);
    void showPhoto(qint64 photoId);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void rebuildThumbnails(const QList<Photo>& photos);
    void rebuildFileRows(const QList<WorkOrderFile>& files);
    void setHighlighted(bool highlighted);
    void showError(const QString& message);
    void choose(Choice choice);
    void askToDeletePhoto(qint64 photoId);
    void askToDeleteFile(const WorkOrderFile& file);
    QCoro::Task<> upload(QStringList photos, QStringList files);
    QCoro::Task<> remove(bool photo, qint64 id);
    QCoro::Task<> fetch(WorkOrderFile file, bool saveCopy);

    QPointer<WorkOrderAttachments> m_attachments;
    QPushButton* m_addPhotos = nullptr;
    QPushButton* m_attachFile = nullptr;
    QWidget* m_busy = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_photoArea = nullptr;
    QWidget* m_fileArea = nullptr;
    QVBoxLayout* m_fileLayout = nullptr;
    QList<QWidget*> m_thumbs;
    QList<qint64> m_thumbIds;
    QList<QWidget*> m_fileRows;
    QList<WorkOrderFile> m_shownFiles;
    QPointer<QWidget> m_viewer;
    bool m_highlighted = false;
};
