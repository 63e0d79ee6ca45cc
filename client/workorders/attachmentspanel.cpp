/*
 * Shows a work order's general photos as thumbnails and its files as rows, and turns clicks and
 * drops into calls on WorkOrderAttachments. Data comes back one way: the changed() signal runs
 * refresh(), which reads the lists again and rebuilds widgets only where the ids or file records
 * differ. Buttons and drops both end in upload(), which sends photos before files. Failures are
 * written to the error line, which the next upload, deletion or download clears first. The
 * coroutines check that the panel still exists before they touch it after a wait.
 */
#include "workorders/attachmentspanel.h"

#include "core/files.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/elidedlabel.h"
#include "core/widgets/flowlayout.h"
#include "core/widgets/icons.h"
#include "core/widgets/imageviewer.h"
#include "core/widgets/spinner.h"
#include "records/format.h"
#include "workorders/attachments.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Half the stored 240 x 180 thumbnail each way, so on a screen with a scale of 2 one image pixel
// meets one device pixel.
const QSize kThumbSize(120, 90);
constexpr int kThumbRadius = 6;

// A function static, shared by all panels in the process. While it is empty the real file dialogs
// are used.
AttachmentsPanel::Chooser& testChooser()
{
    static AttachmentsPanel::Chooser chooser;
    return chooser;
}

QStringList askForFiles(QWidget* parent, AttachmentsPanel::Choice choice)
{
    // Asked first, so a test that sets a chooser opens no modal dialog.
    if (const auto& chooser = testChooser())
        return chooser(parent, choice);
    if (choice == AttachmentsPanel::Choice::Photos) {
        QStringList patterns;
        // Each format Qt can read becomes a pattern, "png" giving "*.png". The list depends on the
        // image plugins installed, so heic is added by hand and removeDuplicates() drops it if it
        // was already there.
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        patterns << QStringLiteral("*.heic");
        patterns.removeDuplicates();
        return QFileDialog::getOpenFileNames(parent, QStringLiteral("Add Photos"), QString(),
                                             QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
    }
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Attach File"), QString(),
        QStringLiteral("Documents (*.pdf *.txt *.csv *.jpg *.jpeg *.png *.gif *.webp *.heic *.doc *.docx "
                       "*.xls *.xlsx *.html *.htm *.xml *.json *.zip *.log)"));
}

// A magnifying glass with a plus or a minus: Qt has no zoom pointers of its own.
QCursor zoomCursor(bool in)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draws the glass twice, a 4 pixel black stroke and then a 2 pixel white one on top. One pixel
    // of black stays on either side, so the pointer shows on light and dark photos alike.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::black), 4.0}, std::pair{QColor(Qt::white), 2.0}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10, 10), 7, 7);
        painter.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
        painter.drawLine(QPointF(7, 10), QPointF(13, 10));
        // The upright bar turns the minus into a plus.
        if (in)
            painter.drawLine(QPointF(10, 7), QPointF(10, 13));
    }
    // Painting must end before the pixmap is handed on. The hot spot (10, 10) is the centre of the
    // lens.
    painter.end();
    return QCursor(pixmap, 10, 10);
}

QString uploadedText(const std::optional<QString>& by, const std::optional<QString>& at)
{
    // Missing or empty parts are left out, so no separator stands alone; with neither part the
    // text is empty.
    QStringList parts;
    if (by && !by->isEmpty())
        parts << *by;
    if (const QString when = formatDateTime(at); !when.isEmpty())
        parts << when;
    return parts.join(QStringLiteral(" · "));
}

// One general photo: the image cut to fill 120 x 90 with rounded corners (a plain placeholder
// until it loads), opening the viewer when clicked, with a bin button at its top-right corner.
class PhotoThumb : public QAbstractButton
{
public:
    explicit PhotoThumb(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(kThumbSize);
        setCursor(zoomCursor(true));
        setFocusPolicy(Qt::StrongFocus);
        // A child widget of the thumbnail, so a click on the bin goes to the bin and does not also
        // open the viewer.
        m_delete = new QToolButton(this);
        m_delete->setIcon(lineIcon(QStringLiteral("bin"), Qt::white, 14));
        m_delete->setIconSize(QSize(14, 14));
        m_delete->setToolTip(QStringLiteral("Delete photo"));
        m_delete->setAccessibleName(QStringLiteral("Delete photo"));
        // Without its own cursor the bin would inherit the magnifying glass.
        m_delete->setCursor(Qt::ArrowCursor);
        m_delete->setFixedSize(22, 22);
        m_delete->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 140); border: none; "
                                               "border-radius: 4px; } QToolButton:hover { background: rgba(0, 0, 0, 200); }"));
        // Needs both fixed sizes set above: 120 - 22 - 4 puts the left edge at 94, four pixels
        // from the right and the top.
        m_delete->move(width() - m_delete->width() - 4, 4);
    }

    QToolButton* deleteButton() const { return m_delete; }
    void setImage(const QImage& image)
    {
        // Copies of a QImage share a cache key, so handing over the same image again on each
        // refresh costs no repaint. Two null images also match.
        if (image.cacheKey() == m_image.cacheKey())
            return;
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kThumbRadius, kThumbRadius);
        // The clip rounds the corners of the placeholder and the image alike.
        painter.setClipPath(clip);
        if (m_image.isNull())
            painter.fillRect(rect(), Theme::field);
        else
            painter.drawImage(QRectF(rect()), m_image);
        // The clip is lifted so that it does not shave the ring. A 2 pixel pen reaches 1 pixel
        // either side of its path, hence the inset of 1 to stay inside the widget.
        if (hasFocus()) {
            painter.setClipping(false);
            painter.setPen(QPen(Theme::navyBright, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kThumbRadius, kThumbRadius);
        }
    }

private:
    QToolButton* m_delete = nullptr;
    QImage m_image;
};

QToolButton* rowButton(const QString& icon, const QString& tip, const QString& fileName, const QColor& colour)
{
    // Made without a parent; the row's layout gives it one when it is added.
    auto* button = new QToolButton;
    button->setIcon(lineIcon(icon, colour));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The buttons have the same name in every row, so the description tells a screen reader which
    // file is meant.
    button->setAccessibleDescription(fileName);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Applies to every panel until it is set again; an empty chooser brings the file dialogs back.
void AttachmentsPanel::setChooserForTests(Chooser chooser) { testChooser() = std::move(chooser); }

AttachmentsPanel::AttachmentsPanel(WorkOrderAttachments& attachments, QWidget* parent)
    : QFrame(parent)
    , m_attachments(&attachments)
{
    setObjectName(QStringLiteral("attachmentsPanel"));
    setFixedWidth(816);
    // Without this the drag and drop handlers below would not be called.
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Photos & Files"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Photos & Files"));
    title->setFont(Theme::scaledFont(title->font(), 1.15));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    header->addWidget(title);
    // Spinner and text share one widget so that refresh() can hide them together.
    m_busy = new QWidget;
    auto* busy = new QHBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(6);
    m_spinner = new Spinner;
    m_spinner->setFixedSize(14, 14);
    m_status = new QLabel;
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::textDim)));
    busy->addWidget(m_spinner);
    busy->addWidget(m_status);
    header->addWidget(m_busy);
    header->addStretch(1);
    m_addPhotos = new QPushButton(lineIcon(QStringLiteral("camera"), Theme::text), QStringLiteral("Add Photos"));
    m_addPhotos->setAccessibleName(QStringLiteral("Add Photos"));
    m_attachFile = new QPushButton(lineIcon(QStringLiteral("paperclip"), Theme::text), QStringLiteral("Attach File"));
    m_attachFile->setAccessibleName(QStringLiteral("Attach File"));
    connect(m_addPhotos, &QPushButton::clicked, this, [this] { choose(Choice::Photos); });
    connect(m_attachFile, &QPushButton::clicked, this, [this] { choose(Choice::Files); });
    header->addWidget(m_addPhotos);
    header->addWidget(m_attachFile);
    layout->addLayout(header);

    m_hint = new QLabel;
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_error = new QLabel;
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::red)));
    m_error->hide();
    layout->addWidget(m_error);

    m_photoArea = new QWidget;
    auto* flow = new FlowLayout(m_photoArea);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    layout->addWidget(m_photoArea);

    m_fileArea = new QWidget;
    m_fileLayout = new QVBoxLayout(m_fileArea);
    m_fileLayout->setContentsMargins(0, 0, 0, 0);
    m_fileLayout->setSpacing(0);
    layout->addWidget(m_fileArea);

    // Sets the first style sheet, so the panel has its background and border before any drag.
    setHighlighted(false);
    // The signal reports later changes only, so refresh() is called once by hand for what is
    // already loaded.
    connect(&attachments, &WorkOrderAttachments::changed, this, &AttachmentsPanel::refresh);
    refresh();
}

void AttachmentsPanel::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    // The rule names this object, so the border does not spread to the labels and frames inside.
    // Only the colour changes, and the contents do not shift during a drag.
    setStyleSheet(QStringLiteral("#attachmentsPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(highlighted ? Theme::navyBright : Theme::border)));
}

void AttachmentsPanel::refresh()
{
    if (!m_attachments)
        return;
    const WorkOrderAttachments& a = *m_attachments;
    const bool onServer = a.onServer();
    // A status text exists only while an upload runs, so it doubles as the uploading flag.
    const bool uploading = !a.status().isEmpty();

    // Loading shows the spinner alone; uploading shows it with the progress text.
    m_busy->setVisible(a.loading() || uploading);
    m_status->setText(a.status());
    m_status->setVisible(uploading);
    // Both buttons are off until the work order is on the server, and while an upload is running.
    m_addPhotos->setEnabled(onServer && !uploading);
    m_attachFile->setEnabled(onServer && !uploading);
    if (onServer) {
        m_hint->setText(QStringLiteral("Drag files here, or use the buttons. Scan reports, PDFs and documents up to 20 MB each."));
        m_hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Theme::css(Theme::textDim)));
    } else {
        m_hint->setText(QStringLiteral("Save the work order (and sync) to add photos, scan reports and documents."));
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::textDim)));
    }

    // Photos tied to an inspection result are left out here.
    const QList<Photo> photos = a.generalPhotos();
    QList<qint64> ids;
    for (const Photo& photo : photos)
        ids << photo.id;
    // Order counts in this comparison. Going from 4, 7 to 4, 7, 9 rebuilds all three, while a
    // change of loading flag or status keeps the widgets and with them the keyboard focus.
    if (ids != m_thumbIds)
        rebuildThumbnails(photos);
    // m_thumbs and m_thumbIds run in parallel, index for index. The cast holds because
    // rebuildThumbnails() puts only PhotoThumb objects in the list. Images arrive after the ids,
    // so they are set on every refresh.
    for (qsizetype i = 0; i < m_thumbs.size(); ++i)
        static_cast<PhotoThumb*>(m_thumbs[i])->setImage(a.photoThumbnail(m_thumbIds[i]));
    m_photoArea->setVisible(!m_thumbs.isEmpty());

    // Compares whole records, so a changed field of a file rebuilds the rows as well as an added
    // or removed file.
    if (a.files() != m_shownFiles)
        rebuildFileRows(a.files());
    m_fileArea->setVisible(!m_fileRows.isEmpty());
}

void AttachmentsPanel::rebuildThumbnails(const QList<Photo>& photos)
{
    // All are rebuilt, not just the new ones, because each accessible name holds the position and
    // the total, as in "Photo 2 of 3".
    qDeleteAll(m_thumbs);
    m_thumbs.clear();
    m_thumbIds.clear();
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const Photo& photo = photos[i];
        auto* thumb = new PhotoThumb;
        thumb->setAccessibleName(QStringLiteral("Photo %1 of %2").arg(i + 1).arg(photos.size()));
        thumb->setAccessibleDescription(uploadedText(photo.uploaded_by_name, photo.created_at));
        thumb->setToolTip(QStringLiteral("View full size"));
        thumb->deleteButton()->setAccessibleDescription(thumb->accessibleName());
        // The handlers keep a copy of the id; the photo itself belongs to a list that is gone by
        // the time of a click.
        const qint64 id = photo.id;
        connect(thumb, &QAbstractButton::clicked, this, [this, id] { showPhoto(id); });
        connect(thumb->deleteButton(), &QToolButton::clicked, this, [this, id] { askToDeletePhoto(id); });
        m_photoArea->layout()->addWidget(thumb);
        m_thumbs << thumb;
        m_thumbIds << id;
    }
}

void AttachmentsPanel::rebuildFileRows(const QList<WorkOrderFile>& files)
{
    // takeAt() hands over the item, and deleting an item does not delete its widget, so both are
    // deleted. The rules between rows are in the layout too and go the same way.
    while (QLayoutItem* item = m_fileLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_fileRows.clear();
    // Remembered for the comparison in refresh(), which would otherwise rebuild the rows on each
    // signal.
    m_shownFiles = files;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const WorkOrderFile& file = files[i];
        // A rule goes above each row but the first: three files get two rules. Rules are not
        // counted in m_fileRows.
        if (i > 0) {
            auto* rule = new QFrame;
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::css(Theme::border)));
            m_fileLayout->addWidget(rule);
        }
        auto* row = new QWidget;
        row->setAccessibleName(file.original_name);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 8, 0, 8);
        rowLayout->setSpacing(6);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* name = new ElidedLabel(file.original_name);
        QStringList meta{formatBytes(qint64(file.size_bytes))};
        meta << file.uploaded_by_name.value_or(QString()) << formatDateTime(file.created_at);
        auto* details = new QLabel(meta.join(QStringLiteral(" · ")));
        details->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Theme::css(Theme::textDim)));
        text->addWidget(name);
        text->addWidget(details);
        // The stretch gives the text the spare width and keeps the buttons at the right edge.
        rowLayout->addLayout(text, 1);

        auto* open = rowButton(QStringLiteral("open"), QStringLiteral("Open"), file.original_name, Theme::text);
        auto* copy = rowButton(QStringLiteral("download"), QStringLiteral("Save a copy…"), file.original_name, Theme::text);
        auto* remove = rowButton(QStringLiteral("bin"), QStringLiteral("Delete"), file.original_name, Theme::red);
        // The handlers hold their own copy of the record, so they do not depend on the list passed
        // in. The flag passed to fetch() chooses between opening the file and saving a copy.
        connect(open, &QToolButton::clicked, this, [this, file] { QCoro::connect(fetch(file, false), this, [] {}); });
        connect(copy, &QToolButton::clicked, this, [this, file] { QCoro::connect(fetch(file, true), this, [] {}); });
        connect(remove, &QToolButton::clicked, this, [this, file] { askToDeleteFile(file); });
        rowLayout->addWidget(open);
        rowLayout->addWidget(copy);
        rowLayout->addWidget(remove);
        m_fileLayout->addWidget(row);
        m_fileRows << row;
    }
}

void AttachmentsPanel::showError(const QString& message)
{
    m_error->setText(message);
    // An empty message hides the line, so showError({}) clears an old error.
    m_error->setVisible(!message.isEmpty());
}

void AttachmentsPanel::choose(Choice choice)
{
    const QStringList paths = askForFiles(this, choice);
    // A cancelled dialog gives no paths, and nothing is sent.
    if (!paths.isEmpty())
        uploadChosen(choice, paths);
}

void AttachmentsPanel::uploadChosen(Choice choice, const QStringList& paths)
{
    // The button pressed decides the kind: an image picked through Attach File is sent unchanged
    // as a file.
    if (choice == Choice::Photos)
        QCoro::connect(upload(paths, {}), this, [] {});
    else
        QCoro::connect(upload({}, paths), this, [] {});
}

void AttachmentsPanel::uploadDropped(const QStringList& paths)
{
    const QMimeDatabase types;
    QStringList photos;
    QStringList files;
    for (const QString& path : paths) {
        // Dropped files are sorted by type instead: "scan.png" is image/png and goes to the
        // photos, "report.pdf" to the files. Either list may be empty, and upload() skips an empty
        // one.
        if (types.mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
            photos << path;
        else
            files << path;
    }
    QCoro::connect(upload(photos, files), this, [] {});
}

QCoro::Task<> AttachmentsPanel::upload(QStringList photos, QStringList files)
{
    // The lists are taken by value because the caller's copies are gone once the first wait
    // begins.
    QPointer<AttachmentsPanel> self(this);
    showError({});
    if (!photos.isEmpty() && m_attachments) {
        // Named before it is awaited: GCC may destroy an awaited expression's temporaries twice.
        auto uploading = m_attachments->uploadPhotos(photos);
        const Result<void> done = co_await std::move(uploading);
        if (!self)
            co_return;
        // A failed photo ends the whole run. With two photos and a PDF dropped, an error on the
        // second photo leaves the PDF unsent and its message on show.
        if (!done) {
            showError(done.error().message);
            co_return;
        }
    }
    // The attachments are tested again because they may have gone away during the photo upload.
    if (!files.isEmpty() && m_attachments) {
        auto uploading = m_attachments->uploadFiles(files);
        const Result<void> done = co_await std::move(uploading);
        if (!self)
            co_return;
        if (!done)
            showError(done.error().message);
    }
}

void AttachmentsPanel::askToDeletePhoto(qint64 photoId)
{
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Delete this photo?");
    options.message = QStringLiteral("This can't be undone.");
    // Nothing is deleted unless the user confirms.
    if (ConfirmDialog::ask(this, options))
        QCoro::connect(remove(true, photoId), this, [] {});
}

void AttachmentsPanel::askToDeleteFile(const WorkOrderFile& file)
{
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Delete ") + file.original_name + QStringLiteral("?");
    options.message = QStringLiteral("This can't be undone.");
    if (ConfirmDialog::ask(this, options))
        QCoro::connect(remove(false, file.id), this, [] {});
}

QCoro::Task<> AttachmentsPanel::remove(bool photo, qint64 id)
{
    QPointer<AttachmentsPanel> self(this);
    showError({});
    if (!m_attachments)
        co_return;
    // Only the chosen branch runs, so one request goes out.
    auto deleting = photo ? m_attachments->deletePhoto(id) : m_attachments->deleteFile(id);
    const Result<void> done = co_await std::move(deleting);
    // Success needs no work here: the reload after the deletion signals changed(), and refresh()
    // drops the thumbnail or row.
    if (self && !done)
        showError(done.error().message);
}

QCoro::Task<> AttachmentsPanel::fetch(WorkOrderFile file, bool saveCopy)
{
    QPointer<AttachmentsPanel> self(this);
    showError({});
    if (!m_attachments)
        co_return;
    auto downloading = m_attachments->download(file);
    const Result<BytesResponse> answer = co_await std::move(downloading);
    if (!self)
        co_return;
    if (!answer) {
        showError(answer.error().message);
        co_return;
    }
    // A reference into the answer, which the coroutine's frame keeps alive through the second
    // wait.
    const BytesResponse& content = answer.value();
    auto handing = saveCopy ? saveFile(content.data, file.original_name, content.contentType, false)
                            : openFile(content.data, file.original_name, content.contentType);
    const FileResult done = co_await std::move(handing);
    // The panel may close while the file is being saved or opened, so it is checked again.
    if (self && done.failed())
        showError(done.message);
}

void AttachmentsPanel::showPhoto(qint64 photoId)
{
    if (!m_attachments)
        return;
    const QImage image = m_attachments->photoImage(photoId);
    // The full image may not have loaded, or may have failed to; the click then does nothing.
    if (image.isNull())
        return;
    // Closes the earlier viewer first so that two do not lie on top of each other.
    if (m_viewer)
        m_viewer->close();
    m_viewer = new ImageViewer(window(), image, QStringLiteral("Photo"), kThumbRadius);
    m_viewer->setCursor(zoomCursor(false));
}

void AttachmentsPanel::dragEnterEvent(QDragEnterEvent* event)
{
    bool local = false;
    if (event->mimeData()->hasUrls()) {
        // One local file among the addresses is enough to accept the drag; dropEvent() leaves out
        // the others.
        for (const QUrl& url : event->mimeData()->urls())
            local = local || url.isLocalFile();
    }
    if (!m_attachments || !m_attachments->onServer() || !local) {
        // After an ignored enter Qt sends this widget no drop, so the border lights up only when a
        // drop can be taken.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHighlighted(true);
}

void AttachmentsPanel::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlighted(false);
    QFrame::dragLeaveEvent(event);
}

void AttachmentsPanel::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here, ahead of
    // the early returns.
    setHighlighted(false);
    // Asked again because the work order may have changed since the drag entered.
    if (!m_attachments || !m_attachments->onServer())
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    // Accepted only once there is something to upload, so the source is not told that an unused
    // drop was taken.
    event->acceptProposedAction();
    uploadDropped(paths);
}
