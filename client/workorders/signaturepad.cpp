/*
 * Captures a handwritten signature with the mouse and posts it as a PNG for a work order. The pad
 * converts mouse positions to the stroke surface's coordinates, lets the strokes object hold the
 * ink, and signals when ink appears or is cleared. The dialog listens to that signal to enable
 * saving. save() encodes the strokes, awaits the post, then either closes the dialog or shows the
 * error with the drawing intact.
 */
#include "workorders/signaturepad.h"

#include "core/theme.h"
#include "core/widgets/spinner.h"
#include "records/labels.h"
#include "workorders/attachments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kGuide{0x99, 0x99, 0x99};
constexpr int kCorner = 6;
constexpr int kGuideInset = 20;
// This and kCaptionAbove are measured up from the lower edge: on a pad 200 high the line lies at
// 164 and the caption's baseline at 184, just below it.
constexpr int kGuideAbove = 36;
constexpr int kCaptionLeft = 22;
constexpr int kCaptionAbove = 16;

} // namespace

// The size is fixed, so a stroke and the image painted back over the widget keep the same scale.
SignaturePad::SignaturePad(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kSignaturePad);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Signature pad"));
    setAccessibleDescription(QStringLiteral("Sign above the line"));
}

// The signal goes out only if there was ink, so clearing an empty pad tells listeners nothing.
void SignaturePad::clear()
{
    const bool had = m_strokes.hasInk();
    m_strokes.clear();
    update();
    if (had)
        emit inkChanged(false);
}

// Strokes are stored in surface coordinates, not widget pixels. Mouse positions must pass through
// here, or the ink would appear away from the pointer.
QPointF SignaturePad::surfacePoint(QPointF displayed) const { return toSurface(displayed, QSizeF(size())); }

void SignaturePad::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kCorner, kCorner);
    painter.fillPath(outline, Qt::white);
    // Clipping comes before the guide and ink, so strokes that run into a corner do not paint over
    // its rounding.
    painter.setClipPath(outline);

    // The guide and caption are painted on the widget and not into the strokes, so they do not end
    // up in the saved signature.
    painter.fillRect(QRect(kGuideInset, height() - kGuideAbove, width() - 2 * kGuideInset, 1), kGuide);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(kGuide);
    painter.drawText(QPoint(kCaptionLeft, height() - kCaptionAbove), QStringLiteral("Sign above the line"));

    // The ink image is scaled to the widget's rectangle; without smoothing its edges would look
    // jagged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_strokes.image());
}

void SignaturePad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before begin() changes the strokes, so that inkChanged(true) is sent for the first
    // stroke and not for later ones.
    const bool had = m_strokes.hasInk();
    m_strokes.begin(surfacePoint(event->position()));
    update();
    if (!had)
        emit inkChanged(true);
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event)
{
    // Moves also arrive while just another button is held; without an open stroke they must not
    // add ink.
    if (!m_strokes.drawing())
        return;
    m_strokes.extend(surfacePoint(event->position()));
    update();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button in the middle of a stroke leaves the stroke open.
    if (event->button() == Qt::LeftButton)
        m_strokes.end();
}

// The attachments are held by reference and must outlive the dialog. The terms are used only when
// the kind is "terms"; for another kind the toggle and panel pointers stay null.
SignaturePadDialog::SignaturePadDialog(WorkOrderAttachments& attachments, const QString& kind,
                                       const QList<ShopTerm>& terms, const QString& printedName, QWidget* parent)
    : QDialog(parent)
    , m_attachments(attachments)
    , m_kind(kind)
{
    setWindowTitle(signatureLabel(kind));
    setMaximumWidth(640);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* heading = new QLabel(signatureLabel(kind));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    layout->addWidget(heading);
    if (kind == QLatin1String("terms")) {
        layout->addWidget(termsDisclosure(terms));
    } else {
        auto* line = new QLabel(QStringLiteral("By signing, the customer approves the total due on this repair order."));
        line->setWordWrap(true);
        layout->addWidget(line);
    }

    auto* nameRow = new QVBoxLayout;
    nameRow->setSpacing(3);
    auto* nameLabel = new QLabel(QStringLiteral("Printed name"));
    m_name = new QLineEdit(printedName);
    m_name->setFixedWidth(300);
    m_name->setAccessibleName(nameLabel->text());
    nameLabel->setBuddy(m_name);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);

    m_pad = new SignaturePad;
    layout->addWidget(m_pad, 0, Qt::AlignHCenter);
    // The signal covers both directions: the first stroke enables Save and Clear disables it
    // again.
    connect(m_pad, &SignaturePad::inkChanged, this, &SignaturePadDialog::refresh);

    m_error = new QLabel;
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::red)));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_clear = new QPushButton(QStringLiteral("Clear"));
    m_clear->setAccessibleName(m_clear->text());
    // Buttons in a QDialog are auto-default, so Enter in the name field would press one of them.
    // It is switched off on all three, so that Enter cannot clear, cancel or save by accident.
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, m_pad, &SignaturePad::clear);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_spinner = new Spinner;
    m_spinner->hide();
    buttons->addWidget(m_spinner);
    m_save = new QPushButton(QStringLiteral("Save Signature"));
    m_save->setProperty("variant", QStringLiteral("primary"));
    m_save->setAccessibleName(m_save->text());
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    refresh();
}

// Builds the collapsed terms section and sets m_termsToggle and m_termsPanel. The panel starts
// hidden, matching the unchecked toggle and its right arrow.
QWidget* SignaturePadDialog::termsDisclosure(const QList<ShopTerm>& terms)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_termsToggle = new QToolButton;
    // "&&": a single "&" would make the next letter a shortcut and vanish.
    m_termsToggle->setText(QStringLiteral("Read the Terms && Conditions"));
    m_termsToggle->setAccessibleName(QStringLiteral("Read the Terms & Conditions"));
    m_termsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_termsToggle->setArrowType(Qt::RightArrow);
    m_termsToggle->setCheckable(true);
    m_termsToggle->setAutoRaise(true);
    layout->addWidget(m_termsToggle);

    QString html;
    // Headings and bodies are escaped because they are placed in rich text: "<60 days" must appear
    // as typed. Both go through one arg() call, which fills them in a single pass, so a "%2"
    // inside a heading is left alone.
    for (const ShopTerm& term : terms)
        html += QStringLiteral("<p><b>%1</b> %2</p>").arg(term.heading.toHtmlEscaped(), term.body.toHtmlEscaped());
    auto* text = new QLabel(html);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 12px;"));
    text->setAccessibleName(QStringLiteral("Terms & Conditions"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(text);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(200);
    scroll->hide();
    m_termsPanel = scroll;
    layout->addWidget(scroll);
    connect(m_termsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_termsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_termsPanel->setVisible(open);
    });
    return box;
}

// isHidden() tells whether the label itself was hidden, so the message can be read even when the
// dialog is not on screen.
QString SignaturePadDialog::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

// An empty message hides the label, so it takes no room in the layout.
void SignaturePadDialog::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

// Must run after each change of m_saving, since nothing signals that change; ink changes reach it
// through the pad.
void SignaturePadDialog::refresh()
{
    m_save->setEnabled(m_pad->strokes().hasInk() && !m_saving);
    m_spinner->setVisible(m_saving);
}

QCoro::Task<> SignaturePadDialog::save()
{
    // save() is public and can be called without the button, so the conditions that enable the
    // button are tested again here.
    if (m_saving || !m_pad->strokes().hasInk())
        co_return;
    // Encoded before m_saving is set, so a failure here can return without having to undo the busy
    // state.
    const std::optional<QByteArray> png = m_pad->strokes().png();
    if (!png) {
        setError(QStringLiteral("Could not save the signature"));
        co_return;
    }
    setError({});
    // Set before the await, so a second call during the post returns at once instead of posting
    // twice.
    m_saving = true;
    refresh();
    // The dialog may be destroyed during the post; no member is touched afterwards until this has
    // been tested.
    QPointer<SignaturePadDialog> self(this);
    auto posting = m_attachments.saveSignature(m_kind, *png, m_name->text());
    const Result<void> done = co_await std::move(posting);
    if (!self)
        co_return;
    // Reset before the outcome is examined, so after a failure Save is enabled again and the same
    // drawing can be retried.
    m_saving = false;
    refresh();
    if (!done) {
        setError(done.error().message);
        co_return;
    }
    accept();
}
