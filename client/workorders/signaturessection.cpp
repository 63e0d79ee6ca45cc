/*
 * Shows the customer's signature for the total due and for the shop's terms, and opens the pad
 * that captures a new one. The constructor builds both boxes once and keeps them in m_boxes; from
 * then on refresh() rewrites their texts, pictures and enabled state from the store and the
 * attachments. It runs at the end of construction and again on signals from the draft, the store
 * and the attachments. A click goes through openPad(), which hands the attachments to the dialog;
 * a new signature shows here once the attachments report a change.
 */
#include "workorders/signaturessection.h"

#include "core/statestore.h"
#include "records/display.h"
#include "records/format.h"
#include "records/labels.h"
#include "workorders/attachments.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheetcells.h"
#include "workorders/signaturepad.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Two pixels more than the image height, which leaves room for the one pixel bottom border that
// serves as the signature line.
constexpr int kLineHeight = 54;
constexpr int kImageHeight = 52;
constexpr int kImageWidth = 360; // under the narrower of two boxes on the sheet
const QString kSaveFirst = QStringLiteral("Save the work order first");

// Takes what follows the first comma as base64, so "data:image/png;base64,AAAA" decodes "AAAA".
// The part before the comma is not checked; QImage works out the format from the bytes. An address
// without a comma, an empty one included, gives a null image, as do bytes QImage cannot read.
QImage fromDataAddress(const QString& address)
{
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    return QImage::fromData(QByteArray::fromBase64(address.mid(comma + 1).toLatin1()));
}

} // namespace

SignaturesSection::SignaturesSection(StateStore& store, EditorDraft& draft, WorkOrderAttachments* attachments,
                                     QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
    , m_attachments(attachments)
{
    setObjectName(QStringLiteral("signaturesSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(sheetBar(QStringLiteral("Signatures")));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 6, 4, 0);
    row->setSpacing(24);
    // The order here is the order on screen and the order kinds() returns.
    for (const QString& kind : {QStringLiteral("total_due"), QStringLiteral("terms")}) {
        Box box;
        box.kind = kind;
        // Created without a parent; the widget gets one when the row joins the section's layout
        // below. That has to happen before refresh(), since setVisible(true) on a parentless
        // widget would open it as a window of its own.
        box.widget = new QWidget;
        auto* column = new QVBoxLayout(box.widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        box.image = new QLabel;
        box.image->setFixedHeight(kLineHeight);
        box.image->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        box.image->setStyleSheet(QStringLiteral("border-bottom: 1px solid #111418;"));
        box.image->setAccessibleName(QStringLiteral("Signature — ") + signatureLabel(kind));
        column->addWidget(box.image);
        box.caption = new QLabel;
        box.caption->setObjectName(QStringLiteral("dimValue"));
        box.caption->setWordWrap(true);
        column->addWidget(box.caption);
        box.button = new QPushButton;
        box.button->setProperty("link", true);
        box.button->setCursor(Qt::PointingHandCursor);
        box.button->setAccessibleDescription(signatureLabel(kind));
        // The kind is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(box.button, &QPushButton::clicked, this, [this, kind] { openPad(kind); });
        column->addWidget(box.button, 0, Qt::AlignLeft);
        row->addWidget(box.widget, 1);
        // The pointers in a Box do not own anything: the widgets are deleted through their Qt
        // parents.
        m_boxes.append(box);
    }
    layout->addLayout(row);

    m_saveFirst = new QLabel(QStringLiteral("Save the work order to capture signatures."));
    m_saveFirst->setObjectName(QStringLiteral("dimValue"));
    m_saveFirst->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_saveFirst);

    connect(&m_draft, &EditorDraft::changed, this, &SignaturesSection::refresh);
    // The store is followed only for the shop, whose terms decide whether the second box shows.
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::Shop)
            refresh();
    });
    if (m_attachments)
        connect(m_attachments, &WorkOrderAttachments::changed, this, &SignaturesSection::refresh);
    refresh();
}

// Asks isHidden() rather than isVisible(), so the answer follows what refresh() set even while the
// section itself is not on screen yet.
QStringList SignaturesSection::kinds() const
{
    QStringList out;
    for (const Box& b : m_boxes) {
        if (!b.widget->isHidden())
            out << b.kind;
    }
    return out;
}

const SignaturesSection::Box* SignaturesSection::box(const QString& kind) const
{
    for (const Box& b : m_boxes) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

QLabel* SignaturesSection::caption(const QString& kind) const
{
    const Box* b = box(kind);
    return b ? b->caption : nullptr;
}

QLabel* SignaturesSection::image(const QString& kind) const
{
    const Box* b = box(kind);
    return b ? b->image : nullptr;
}

QPushButton* SignaturesSection::button(const QString& kind) const
{
    const Box* b = box(kind);
    return b ? b->button : nullptr;
}

// Safe to call at any time after the boxes are built, and often: it recomputes texts and states on
// each call but decodes a picture only when its address has changed. Without attachments it shows
// unsigned boxes with disabled buttons.
void SignaturesSection::refresh()
{
    const bool onServer = m_attachments && m_attachments->onServer();
    const QList<Signature> signatures = m_attachments ? m_attachments->signatures() : QList<Signature>{};
    const bool hasTerms = !m_store.state().shop.terms.isEmpty();
    for (Box& b : m_boxes) {
        b.widget->setVisible(b.kind != QLatin1String("terms") || hasTerms);

        // The first entry of the kind wins if the list holds several. The list is a const local,
        // so the iterator stays valid for the rest of the pass.
        const auto signature = std::find_if(signatures.begin(), signatures.end(),
                                            [&b](const Signature& s) { return s.kind == b.kind; });
        const bool signedKind = signature != signatures.end();
        QString caption = QStringLiteral("Customer Signature — ") + signatureLabel(b.kind);
        if (signedKind)
            caption += QStringLiteral(" · ") + signature->signed_name.value_or(QString()) + QLatin1Char(' ')
                       + formatDate(signature->signed_at);
        b.caption->setText(caption);

        const QString address = m_attachments ? m_attachments->signatureImage(b.kind).value_or(QString()) : QString();
        // Decoding and smooth scaling are too costly to repeat at each change of the draft, so the
        // last address is remembered. It is stored even when decoding fails, which keeps a broken
        // image from being tried again each time.
        if (address != b.shownImage) {
            b.shownImage = address;
            // The picture must fit both limits with its proportions kept. For one of 1120 by 360
            // the height decides: 52 / 360 scales it to about 162 by 52, well within the 360
            // allowed across.
            const QImage picture = fromDataAddress(address);
            b.image->setPixmap(picture.isNull() ? QPixmap()
                                                : QPixmap::fromImage(picture.scaled(
                                                      kImageWidth, kImageHeight, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation)));
        }
        // Follows the picture, while the caption and the button text follow the list of
        // signatures.
        b.image->setAccessibleDescription(b.image->pixmap().isNull() ? QStringLiteral("Not signed")
                                                                     : QStringLiteral("Signed"));

        b.button->setText(signedKind ? QStringLiteral("Sign again…") : QStringLiteral("Capture signature…"));
        b.button->setAccessibleName(b.button->text());
        b.button->setEnabled(onServer);
        b.button->setToolTip(onServer ? QString() : kSaveFirst);
    }
    m_saveFirst->setVisible(!onServer);
}

void SignaturesSection::openPad(const QString& kind)
{
    // The button is disabled in this state, but the method is public and can be called without it.
    if (!m_attachments || !m_attachments->onServer())
        return;
    // One pad at a time: an earlier one is closed before the new one takes its place in m_pad.
    if (m_pad)
        m_pad->close();
    const std::optional<Customer> customer = m_draft.customer();
    auto* pad = new SignaturePadDialog(*m_attachments, kind, m_store.state().shop.terms,
                                       customer ? customerName(*customer) : QString(), this);
    // open() returns at once, so the dialog has to outlive this method and delete itself when
    // closed. m_pad is a QPointer and turns null with it, so pad() does not return a dangling
    // pointer.
    pad->setAttribute(Qt::WA_DeleteOnClose);
    m_pad = pad;
    pad->open();
}
