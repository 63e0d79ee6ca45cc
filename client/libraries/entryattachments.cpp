#include "libraries/entryattachments.h"

#include "core/files.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/flowlayout.h"
#include "core/widgets/icons.h"
#include "core/widgets/imageviewer.h"
#include "records/format.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kThumbHeight = 100;
constexpr int kRadius = 6;

EntryAttachmentsPanel::Chooser& testChooser()
{
    static EntryAttachmentsPanel::Chooser chooser;
    return chooser;
}

QStringList askForFiles(QWidget* parent)
{
    if (const auto& chooser = testChooser())
        return chooser(parent);
    // A fresh dialog each time, so the same file can be chosen again.
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Add Files"), QString(),
        QStringLiteral("Photos and documents (*.pdf *.jpg *.jpeg *.png *.gif *.webp *.heic *.txt *.doc *.docx "
                       "*.xls *.xlsx *.csv)"));
}

// An image 100 pixels high with rounded corners; a click shows it over the window.
class Thumb : public QAbstractButton {
public:
    Thumb(const QImage& image, const QString& name, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_image(image)
    {
        const int width = image.height() > 0 ? std::max(1, image.width() * kThumbHeight / image.height()) : kThumbHeight;
        setFixedSize(width, kThumbHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(name);
        setAccessibleName(name);
        setAccessibleDescription(QStringLiteral("Show the image"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.setClipPath(clip);
        painter.drawImage(QRectF(rect()), m_image);
        if (hasFocus()) {
            painter.setClipping(false);
            painter.setPen(QPen(Theme::navyBright, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
        }
    }

private:
    QImage m_image;
};

QToolButton* lineButton(const QString& icon, const QString& tip, const QString& fileName, const QColor& colour)
{
    auto* button = new QToolButton;
    button->setIcon(lineIcon(icon, colour));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAccessibleDescription(fileName);
    button->setProperty("iconOnly", true);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void EntryAttachmentsPanel::setChooserForTests(Chooser chooser) { testChooser() = std::move(chooser); }

EntryAttachmentsPanel::EntryAttachmentsPanel(LibraryAttachments& attachments, bool canEdit, QWidget* parent)
    : Section(QStringLiteral("Photos & Files"), parent)
    , m_attachments(&attachments)
    , m_canEdit(canEdit)
{
    m_progress = new QLabel;
    m_progress->setProperty("dim", true);
    m_progress->setProperty("small", true);
    m_progress->hide();
    if (m_canEdit) {
        addHeaderAction(m_progress);
        m_add = new QPushButton(lineIcon(QStringLiteral("paperclip"), Theme::text, 14), QStringLiteral("Add Files"));
        m_add->setAccessibleName(m_add->text());
        connect(m_add, &QPushButton::clicked, this, &EntryAttachmentsPanel::chooseFiles);
        addHeaderAction(m_add);
    }

    m_error = new QLabel;
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::red)));
    m_error->setWordWrap(true);
    m_error->hide();
    m_empty = new QLabel(QStringLiteral("No diagrams, photos or PDFs yet."));
    m_empty->setProperty("dim", true);
    m_thumbArea = new QWidget;
    new FlowLayout(m_thumbArea);
    m_thumbArea->layout()->setContentsMargins(0, 0, 0, 0);
    m_rowArea = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rowArea);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    addBodyWidget(m_error);
    addBodyWidget(m_empty);
    addBodyWidget(m_thumbArea);
    addBodyWidget(m_rowArea);

    connect(m_attachments, &LibraryAttachments::changed, this, &EntryAttachmentsPanel::refresh);
    refresh();
}

void EntryAttachmentsPanel::showError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

void EntryAttachmentsPanel::refresh()
{
    if (!m_attachments)
        return;
    const QString progress = m_attachments->progress();
    m_progress->setText(progress);
    m_progress->setVisible(m_canEdit && !progress.isEmpty());

    for (QWidget* widget : std::as_const(m_thumbs) + m_rows) {
        widget->hide();
        widget->deleteLater();
    }
    m_thumbs.clear();
    m_rows.clear();
    const QList<LibraryAttachment>& attachments = m_attachments->attachments();
    m_empty->setVisible(attachments.isEmpty());
    for (const LibraryAttachment& attachment : attachments) {
        const QImage thumbnail = m_attachments->thumbnail(attachment.id);
        if (thumbnail.isNull())
            continue;
        auto* thumb = new Thumb(thumbnail, attachment.original_name);
        const qint64 id = attachment.id;
        connect(thumb, &QAbstractButton::clicked, this, [this, id] { showImage(id); });
        m_thumbArea->layout()->addWidget(thumb);
        m_thumbs << thumb;
    }
    m_thumbArea->setVisible(!m_thumbs.isEmpty());
    for (const LibraryAttachment& attachment : attachments) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* name = new QLabel(attachment.original_name);
        auto* size = new QLabel(QStringLiteral("· ") + formatBytes(qint64(attachment.size_bytes)));
        size->setProperty("dim", true);
        size->setProperty("small", true);
        line->addWidget(name);
        line->addWidget(size);
        line->addStretch(1);
        QToolButton* open = lineButton(QStringLiteral("open"), QStringLiteral("Open"), attachment.original_name, Theme::text);
        QToolButton* copy = lineButton(QStringLiteral("download"), QStringLiteral("Save a copy…"), attachment.original_name,
                                       Theme::text);
        connect(open, &QToolButton::clicked, this, [this, attachment] { fetch(attachment, false); });
        connect(copy, &QToolButton::clicked, this, [this, attachment] { fetch(attachment, true); });
        line->addWidget(open);
        line->addWidget(copy);
        if (m_canEdit) {
            QToolButton* remove = lineButton(QStringLiteral("bin"), QStringLiteral("Delete"), attachment.original_name,
                                             Theme::red);
            connect(remove, &QToolButton::clicked, this, [this, attachment] { askToDelete(attachment); });
            line->addWidget(remove);
        }
        row->setAccessibleName(attachment.original_name);
        m_rowLayout->addWidget(row);
        m_rows << row;
    }
}

void EntryAttachmentsPanel::chooseFiles()
{
    const QStringList paths = askForFiles(this);
    if (!paths.isEmpty())
        upload(paths);
}

QCoro::Task<> EntryAttachmentsPanel::upload(QStringList paths)
{
    if (!m_attachments || !m_canEdit)
        co_return;
    QPointer<EntryAttachmentsPanel> self(this);
    showError({});
    auto uploading = m_attachments->upload(std::move(paths));
    const Result<void> done = co_await std::move(uploading);
    if (!self)
        co_return;
    if (!done)
        showError(done.error().message);
    emit uploadFinished();
}

void EntryAttachmentsPanel::showImage(qint64 attachmentId)
{
    if (!m_attachments)
        return;
    const QImage image = m_attachments->image(attachmentId);
    if (image.isNull())
        return;
    QString name;
    for (const LibraryAttachment& attachment : m_attachments->attachments()) {
        if (attachment.id == attachmentId)
            name = attachment.original_name;
    }
    if (m_viewer)
        m_viewer->close();
    m_viewer = new ImageViewer(window(), image, name);
}

QCoro::Task<> EntryAttachmentsPanel::askToDelete(LibraryAttachment attachment)
{
    if (!m_attachments || !m_canEdit)
        co_return;
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = QStringLiteral("Delete ") + attachment.original_name + QLatin1Char('?'),
               .message = QString(),
               .confirmLabel = QStringLiteral("Delete"),
               .danger = true});
    if (!confirmed || !m_attachments)
        co_return;
    QPointer<EntryAttachmentsPanel> self(this);
    auto removing = m_attachments->remove(attachment.id);
    const Result<void> done = co_await std::move(removing);
    if (!self)
        co_return;
    if (!done)
        showError(done.error().message);
    emit deleteFinished();
}

QCoro::Task<> EntryAttachmentsPanel::fetch(LibraryAttachment attachment, bool saveCopy)
{
    if (!m_attachments)
        co_return;
    QPointer<EntryAttachmentsPanel> self(this);
    auto downloading = m_attachments->download(attachment.id);
    const Result<BytesResponse> content = co_await std::move(downloading);
    if (!self)
        co_return;
    // A failed download says so where upload failures show.
    if (!content) {
        showError(content.error().message);
        co_return;
    }
    auto handing = saveCopy ? saveFile(content.value().data, attachment.original_name, attachment.mime_type, false)
                            : openFile(content.value().data, attachment.original_name, attachment.mime_type);
    const FileResult done = co_await std::move(handing);
    if (self && done.failed())
        showError(done.message);
}
