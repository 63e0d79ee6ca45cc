#include "workorders/editorpage.h"

#include "core/manual.h"
#include "core/settings/printingnote.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "records/display.h"
#include "workorders/attachments.h"
#include "workorders/attachmentspanel.h"
#include "workorders/editorcustomerpanel.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheet.h"
#include "workorders/inspectionsheet.h"
#include "workorders/paymentssection.h"
#include "workorders/print/editorprint.h"
#include "workorders/print/printjob.h"
#include "workorders/print/printpreview.h"
#include "workorders/recallbox.h"
#include "workorders/signaturessection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSaved = QStringLiteral(" Saved on this PC — will sync");

QVBoxLayout* slotLayout(QVBoxLayout* parent)
{
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    parent->addLayout(slot);
    return slot;
}

} // namespace

EditorPage::EditorPage(EditorServices services, const Route& route, QWidget* parent)
    : PageFrame(QString(), parent)
    , m_store(services.state)
    , m_navigation(services.navigation)
    , m_doubleSided(services.doubleSided)
{
    setBackButtonVisible(true);
    connect(this, &PageFrame::backRequested, &m_navigation, &Navigation::back);
    m_draft = new EditorDraft(services.state, services.outbox, services.loader, route, this);

    m_tabs = new QTabBar;
    m_tabs->addTab(QStringLiteral("Shop Copy"));
    m_tabs->addTab(QStringLiteral("Customer Copy"));
    m_tabs->setAccessibleName(QStringLiteral("Copy"));
    m_tabs->setDrawBase(false);
    setCentre(m_tabs);
    buildHeader();

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    m_error = new ErrorBar;
    m_error->setDismissible(true);
    layout->addWidget(m_error);

    auto* copies = new QStackedWidget;
    auto* shopCopy = new QWidget;
    auto* shopLayout = new QVBoxLayout(shopCopy);
    shopLayout->setContentsMargins(0, 0, 0, 0);
    shopLayout->setSpacing(Theme::sectionGap);
    m_sheet = new EditorSheet(services.state, *m_draft, services.forms);
    shopLayout->addWidget(m_sheet, 0, Qt::AlignHCenter);
    m_inspectionSlot = slotLayout(shopLayout);
    m_attachmentsSlot = slotLayout(shopLayout);
    if (services.api) {
        m_attachments = new WorkOrderAttachments(services.state, *services.api, this);
        m_attachmentsSlot->addSpacing(24 - Theme::sectionGap);
        m_attachmentsSlot->addWidget(new AttachmentsPanel(*m_attachments), 0, Qt::AlignHCenter);
    }
    m_sheet->customerPanel()->recallSlot()->addWidget(new RecallBox(services.state, *m_draft, services.loader));
    m_sheet->paymentsSlot()->addWidget(new PaymentsSection(*m_draft));
    m_sheet->signaturesSlot()->addWidget(new SignaturesSection(services.state, *m_draft, m_attachments));
    m_inspectionSlot->setContentsMargins(0, 24 - Theme::sectionGap, 0, 0);
    m_inspectionSlot->addWidget(new InspectionSheet(services.state, *m_draft, m_attachments), 0, Qt::AlignHCenter);
    shopLayout->addStretch(1);
    copies->addWidget(shopCopy);

    auto* customerCopy = new QWidget;
    auto* customerLayout = new QVBoxLayout(customerCopy);
    customerLayout->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(QStringLiteral("This is exactly what the customer's printout looks like."));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::textDim)));
    customerLayout->addWidget(note, 0, Qt::AlignHCenter);
    m_customerCopySlot = slotLayout(customerLayout);
    m_customerCopySlot->setContentsMargins(0, 8, 0, 0);
    const auto printData = [this] { return editorPrintData(*m_draft, m_store.state(), m_attachments); };
    m_preview = new PrintPreview(printData);
    m_customerCopySlot->addWidget(m_preview);
    customerLayout->addStretch(1);
    copies->addWidget(customerCopy);
    layout->addWidget(copies, 1);
    // Each copy is as tall as itself, not as the taller one, and opens at its top: the
    // page's scroll position belongs to the copy it was scrolled on.
    const auto showCopy = [this, copies](int index) {
        for (int i = 0; i < copies->count(); ++i) {
            const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            copies->widget(i)->setSizePolicy(policy, policy);
        }
        copies->setCurrentIndex(index);
        for (QWidget* w = copies->parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->verticalScrollBar()->setValue(0);
                break;
            }
        }
    };
    connect(m_tabs, &QTabBar::currentChanged, this, showCopy);
    setBody(body);
    showCopy(m_tabs->currentIndex());

    // Listened for on the whole window while this page shows; a hidden page never answers.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_draft->rights().edit)
                save();
        });
    }
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!m_draft->isNew())
                emit printRequested({QStringLiteral("customer")});
        });
    }

    PrintSource source;
    source.data = printData;
    source.imagesReady = [attachments = QPointer<WorkOrderAttachments>(m_attachments)] {
        return attachmentsSettled(attachments);
    };
    m_printJob = new PrintJob(std::move(source), this, this);
    connect(m_printJob, &PrintJob::failed, m_error, &ErrorBar::setError);
    connect(this, &EditorPage::printRequested, this, &EditorPage::print);

    // The preview follows whatever the printout shows: the working copies, the signatures, and
    // the shop, its logo and the employees' names from the state.
    connect(m_draft, &EditorDraft::changed, m_preview, &PrintPreview::schedule);
    if (m_attachments)
        connect(m_attachments, &WorkOrderAttachments::changed, m_preview, &PrintPreview::schedule);
    connect(&m_store, &StateStore::changed, m_preview, [this](StateFields fields) {
        if (fields & (StateField::Shop | StateField::ShopLogo | StateField::Employees))
            m_preview->schedule();
    });

    connect(m_draft, &EditorDraft::changed, this, &EditorPage::refresh);
    refresh();
}

void EditorPage::buildHeader()
{
    const QColor iconColour = Theme::text;

    m_statusMark = new QWidget;
    auto* mark = new QHBoxLayout(m_statusMark);
    mark->setContentsMargins(0, 0, 6, 0);
    mark->setSpacing(0);
    m_statusIcon = new QLabel;
    m_statusIcon->setPixmap(lineIcon(QStringLiteral("cloudOff"), Theme::yellow).pixmap(16, 16));
    m_status = new QLabel;
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::yellow)));
    mark->addWidget(m_statusIcon);
    mark->addWidget(m_status);
    addHeaderAction(m_statusMark);

    m_manual = new QPushButton(lineIcon(QStringLiteral("book"), iconColour), QStringLiteral("Look Up Manual"));
    m_manual->setToolTip(QStringLiteral("Open this vehicle's make and year on the manual site"));
    m_manual->setAccessibleName(QStringLiteral("Look Up Manual"));
    connect(m_manual, &QPushButton::clicked, this, &EditorPage::lookUpManual);
    addHeaderAction(m_manual);

    m_print = new QPushButton(lineIcon(QStringLiteral("printer"), iconColour), QStringLiteral("Print"));
    m_print->setAccessibleName(QStringLiteral("Print"));
    auto* menu = new QMenu(m_print);
    const QList<std::pair<QString, QStringList>> items{
        {QStringLiteral("Print Customer Copy"), {QStringLiteral("customer")}},
        {QStringLiteral("Print Shop Copy"), {QStringLiteral("shop")}},
        {QStringLiteral("Print Both"), {QStringLiteral("customer"), QStringLiteral("shop")}},
    };
    for (const auto& [text, copies] : items) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, copies] { emit printRequested(copies); });
    }
    m_pdfMenu = menu->addMenu(QStringLiteral("Save as PDF…"));
    const QList<std::pair<QString, QStringList>> pdfItems{
        {QStringLiteral("Customer Copy…"), {QStringLiteral("customer")}},
        {QStringLiteral("Shop Copy…"), {QStringLiteral("shop")}},
        {QStringLiteral("Both Copies…"), {QStringLiteral("customer"), QStringLiteral("shop")}},
    };
    for (const auto& [text, copies] : pdfItems) {
        QAction* action = m_pdfMenu->addAction(text);
        connect(action, &QAction::triggered, this, [this, copies] { saveAsPdf(copies); });
    }
    menu->addSeparator();
    menu->addAction(pdfPrinterNote())->setEnabled(false);
    m_print->setMenu(menu);
    addHeaderAction(m_print);

    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    m_save->setProperty("variant", QStringLiteral("primary"));
    m_save->setAccessibleName(QStringLiteral("Save"));
    connect(m_save, &QPushButton::clicked, this, &EditorPage::save);
    addHeaderAction(m_save);

    m_delete = new QToolButton;
    m_delete->setIcon(lineIcon(QStringLiteral("bin"), Theme::red));
    m_delete->setToolTip(QStringLiteral("Delete work order"));
    m_delete->setAccessibleName(QStringLiteral("Delete work order"));
    m_delete->setAutoRaise(true);
    connect(m_delete, &QToolButton::clicked, this, &EditorPage::askToDelete);
    addHeaderAction(m_delete);
}

QString EditorPage::statusText() const { return m_statusMark->isHidden() ? QString() : m_status->text(); }

void EditorPage::print(const QStringList& copies)
{
    if (m_draft->isNew())
        return;
    m_printJob->print(printCopiesFromNames(copies), m_doubleSided ? m_doubleSided() : true);
}

QCoro::Task<> EditorPage::saveAsPdf(QStringList copies)
{
    if (m_draft->isNew())
        co_return;
    const QPointer<EditorPage> self(this);
    QCoro::Task<FileResult> saving = m_printJob->saveAsPdf(printCopiesFromNames(copies));
    const FileResult result = co_await std::move(saving);
    if (self && result.failed())
        m_error->setError(result.message);
}

void EditorPage::save()
{
    const EditorDraft::SaveOutcome outcome = m_draft->save();
    if (!outcome.error.isEmpty()) {
        m_error->setError(outcome.error);
        return;
    }
    m_error->clear();
    // The page of a new work order is rebuilt for its local id.
    if (outcome.created)
        m_navigation.replaceTop(Route::workOrder(outcome.id));
}

void EditorPage::askToDelete()
{
    if (m_draft->isNew() || !m_draft->rights().deleteOrder)
        return;
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Delete work order ") + displayNumber(m_draft->order()) + QStringLiteral("?");
    options.message = QStringLiteral("This can't be undone.");
    options.confirmLabel = QStringLiteral("Delete");
    options.danger = true;
    if (!ConfirmDialog::ask(this, options))
        return;
    m_draft->deleteOrder();
    m_navigation.back();
}

void EditorPage::lookUpManual()
{
    const std::optional<Vehicle> vehicle = m_draft->vehicle();
    const WorkOrder& order = m_draft->order();
    const FileResult result = vehicle ? openManual(m_store.state().manualSite, vehicle->make, vehicle->year)
                                      : openManual(m_store.state().manualSite, order.make, order.year);
    if (result.failed())
        m_error->setError(result.message);
}

void EditorPage::refresh()
{
    const WorkOrder& order = m_draft->order();
    const bool isNew = m_draft->isNew();
    const EditorRights rights = m_draft->rights();
    const bool hasVehicle = m_draft->vehicle().has_value();

    setTitle(isNew ? QStringLiteral("New Work Order") : QStringLiteral("Work Order ") + displayNumber(order));

    const bool dirty = m_draft->isDirty();
    const bool waiting = !dirty && m_draft->waitingToSync();
    m_status->setText(dirty ? QStringLiteral("Unsaved changes") : waiting ? kSaved : QString());
    m_statusIcon->setVisible(waiting);
    m_statusMark->setVisible(dirty || waiting);

    m_manual->setEnabled(hasVehicle || (order.make && !order.make->isEmpty()));
    m_print->setEnabled(!isNew);

    m_save->setVisible(rights.edit);
    m_save->setEnabled(hasVehicle && (dirty || isNew));
    m_save->setToolTip(hasVehicle ? QStringLiteral("Save (Ctrl+S)") : QStringLiteral("Pick a vehicle first"));
    m_delete->setVisible(rights.deleteOrder);

    // Attachments live on the server only: they follow the server's id once the work order
    // has one, also while unsaved edits keep the draft on its local id.
    if (m_attachments)
        m_attachments->setWorkOrderId(currentId(m_store.state(), order.id).value_or(0));
}
