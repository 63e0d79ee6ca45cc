/*
 * Shows the recall check of one work order and runs the calls that renew or remove it. refresh()
 * derives the display from the store, the draft and the call in progress; it runs at construction,
 * when the store or draft changes, on the toggle and around a call. run() marks the call as
 * pending, awaits the loader, then reads the outcome back from the store and hands it to the
 * draft. The detail rows are rebuilt by showDetails() when the check differs from the one they
 * were built for. Wording and permissions come from the recall rules, so this code decides just
 * visibility and timing.
 */
#include "workorders/recallbox.h"

#include "core/statestore.h"
#include "core/widgets/inforow.h"
#include "sync/dataloader.h"
#include "workorders/editordraft.h"
#include "workorders/recallrules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The box's own sheet wins over the work-order sheet's, whatever the selectors.
const QString kStyle = QStringLiteral(R"(
#recallCell { border: 1px solid #c4c9d2; }
QLabel#recallCaption { font-weight: 600; }
QLabel#recallResult { font-size: 11px; font-weight: 700; }
QLabel#recallResult[checked="false"], QLabel#recallMuted { color: #6b7380; font-size: 10px; font-weight: 400; }
QLabel#recallCampaign { font-family: monospace; font-weight: 700; }
QLabel#recallComponent { font-weight: 700; }
QLabel#recallBadge { color: white; font-size: 8px; font-weight: 800; padding: 1px 4px; }
QLabel#recallRemedy { color: #6b7380; }
QLabel#recallError { color: #B03A36; font-size: 7.875pt; }
QPushButton#recallRemove { color: #B03A36; }
QPushButton#recallCheck:disabled, QPushButton#recallRemove:disabled { color: #9aa0a8; }
)");

// Plain text is set because Qt labels otherwise guess the format: a recall summary containing
// something like "<b>" would be read as markup instead of shown as written. The label has no
// parent until a layout adopts it.
QLabel* plainLabel(const QString& objectName, const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The "link" property is there for style sheet selectors to match. The button starts without a
// caption; setLinkText() supplies it.
QPushButton* linkButton(const QString& objectName)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setProperty("link", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Caption and accessible name change together, so a screen reader hears "Check Again" as soon as
// the button shows it.
void setLinkText(QPushButton* button, const QString& text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

// Builds one recall's block: campaign, component and badges on the first line, then summary and
// remedy where the recall has them. The row is returned without a parent, so the caller must put
// it in a layout, which then ties its life to the details widget.
QWidget* recallRow(const Recall& recall)
{
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);

    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(plainLabel(QStringLiteral("recallCampaign"), recallCampaignText(recall)));
    head->addWidget(plainLabel(QStringLiteral("recallComponent"), recallComponentText(recall)));
    const QList<RecallBadge> badges = recallBadges(recall);
    // The badge layout is made only when there is something in it, so a recall with neither park
    // flag gets no extra gap after the component.
    if (!badges.isEmpty()) {
        auto* badgeRow = new QHBoxLayout;
        badgeRow->setSpacing(6);
        for (const RecallBadge& badge : badges) {
            QLabel* label = plainLabel(QStringLiteral("recallBadge"), badge.text);
            // The background differs per badge and is set on the label itself; the white text,
            // size and padding still come from the box's sheet through the object name.
            label->setStyleSheet(QStringLiteral("background: %1;").arg(badge.background));
            badgeRow->addWidget(label);
        }
        head->addSpacing(2);
        head->addLayout(badgeRow);
    }
    head->addStretch(1);
    column->addLayout(head);

    if (const std::optional<QString> summary = recallSummaryText(recall)) {
        QLabel* label = plainLabel(QStringLiteral("recallSummary"), *summary);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    if (const std::optional<QString> remedy = recallRemedyText(recall)) {
        QLabel* label = plainLabel(QStringLiteral("recallRemedy"), *remedy);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return row;
}

} // namespace

// The store and draft are held by reference and must outlive the box. The widgets are all created
// before the closing refresh(), which uses them without null checks.
RecallBox::RecallBox(StateStore& store, EditorDraft& draft, DataLoader* loader, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
    , m_loader(loader)
{
    // Set on the box itself, so it also reaches the recall rows that are added later.
    setStyleSheet(kStyle);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 0);
    outer->setSpacing(3);

    auto* cell = new QFrame;
    cell->setObjectName(QStringLiteral("recallCell"));
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(8, 5, 8, 6);
    layout->setSpacing(2);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(plainLabel(QStringLiteral("recallCaption"), QStringLiteral("Recalls")));
    m_result = new ValueLabel(QStringLiteral("Recalls"));
    m_result->setObjectName(QStringLiteral("recallResult"));
    m_result->setTextFormat(Qt::PlainText);
    first->addWidget(m_result);
    m_checked = plainLabel(QStringLiteral("recallMuted"));
    first->addWidget(m_checked);
    first->addStretch(1);
    m_checking = plainLabel(QStringLiteral("recallMuted"), QStringLiteral("Checking…"));
    first->addWidget(m_checking);
    m_check = linkButton(QStringLiteral("recallCheck"));
    first->addWidget(m_check);
    m_remove = linkButton(QStringLiteral("recallRemove"));
    setLinkText(m_remove, QStringLiteral("Remove"));
    m_remove->setToolTip(QStringLiteral("Remove the recall check"));
    first->addWidget(m_remove);
    layout->addLayout(first);

    m_toggle = linkButton(QStringLiteral("recallToggle"));
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_details = new QWidget;
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    m_detailsLayout->setSpacing(2);
    layout->addWidget(m_details);
    outer->addWidget(cell);

    m_error = new ValueLabel(QStringLiteral("Recall check problem"));
    m_error->setObjectName(QStringLiteral("recallError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    outer->addWidget(m_error);

    // run() checks its own preconditions, so a click that arrives too late ends without a call.
    // The empty continuation is there because run() does its own clean-up.
    connect(m_check, &QPushButton::clicked, this, [this] { QCoro::connect(run(Call::Check), this, [] {}); });
    connect(m_remove, &QPushButton::clicked, this, [this] { QCoro::connect(run(Call::Remove), this, [] {}); });
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_detailsShown = !m_detailsShown;
        refresh();
    });
    connect(&m_draft, &EditorDraft::changed, this, &RecallBox::refresh);
    // These three fields are what the box depends on: WorkOrders holds the check, IdRemaps can
    // turn a local id into a server id, and User decides whether the buttons are enabled.
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::WorkOrders | StateField::IdRemaps | StateField::User))
            refresh();
    });
    refresh();
}

// The draft may still carry the id it had before the server knew the work order, so the id is
// first passed through the state's remaps. A missing, zero or negative result becomes 0: if -3 is
// remapped to 41 the answer is 41, and if it stays -3 the answer is 0.
qint64 RecallBox::serverId() const
{
    const qint64 id = currentId(m_store.state(), m_draft.order().id).value_or(0);
    return id > 0 ? id : 0;
}

// A stored work order wins even when it has no check. Falling back to the draft in that case would
// bring a removed check back on screen.
std::optional<RecallCheck> RecallBox::shownCheck() const
{
    if (const std::optional<WorkOrder> stored = workOrderById(m_store.state(), serverId()))
        return stored->recall_check;
    return m_draft.order().recall_check;
}

// Can be run at any time and any number of times: it sets each part from current values rather
// than from what was shown before.
void RecallBox::refresh()
{
    const std::optional<RecallCheck> check = shownCheck();
    const qint64 id = serverId();

    if (check) {
        m_result->setValue(recallResultText(*check));
        // The visible text is terse, such as "3 found"; the description gives a screen reader "3
        // recalls found".
        m_result->setAccessibleDescription(recallCountText(*check));
        m_result->setStyleSheet(QStringLiteral("color: %1;").arg(recallResultColor(*check)));
        m_checked->setText(recallCheckedText(*check));
    } else {
        m_result->setValue(QStringLiteral("Not checked"));
        m_result->setAccessibleDescription(QString());
        // The result colour sits on the label itself and would override the box's sheet, so it is
        // cleared, or "Not checked" would keep the last result's red or green.
        m_result->setStyleSheet(QString());
        m_checked->clear();
    }
    if (m_result->property("checked").toBool() != check.has_value()) {
        m_result->setProperty("checked", check.has_value());
        // Property selectors are matched when the style is applied, not when the property changes.
        m_result->style()->unpolish(m_result);
        m_result->style()->polish(m_result);
    }
    m_checked->setVisible(!m_checked->text().isEmpty());
    m_checking->setVisible(m_call == Call::Check);

    // A missing loader is passed as busy, which disables both buttons through the same rule as a
    // running call.
    const RecallActions actions = recallActions(m_store.state(), id, check.has_value(), busy() || !m_loader);
    setLinkText(m_check, recallCheckLabel(check.has_value()));
    m_check->setEnabled(actions.check);
    m_check->setToolTip(recallCheckTooltip(id > 0));
    // Without a check there is nothing to remove, so the button is hidden; with one it stays
    // visible and is merely disabled during a call.
    m_remove->setVisible(check.has_value());
    m_remove->setEnabled(actions.remove);

    const bool found = check && recallsFound(*check);
    setLinkText(m_toggle, recallDetailsToggleLabel(m_detailsShown));
    m_toggle->setVisible(found);
    // The outer optional is empty until the details are first built; the inner one is empty when
    // they were built for "no check". Comparing both levels spares a rebuild on each draft change
    // and on each toggle.
    if (!m_detailsFor || *m_detailsFor != check)
        showDetails(check);
    m_details->setVisible(found && m_detailsShown);
}

void RecallBox::showDetails(const std::optional<RecallCheck>& check)
{
    // Recorded before the early return below, so that a check without recalls also counts as
    // built.
    m_detailsFor = check;
    // takeAt() hands over the layout item but not its widget, so both are deleted here. Deleting
    // the item alone would leave the old row on screen under the new ones.
    while (QLayoutItem* item = m_detailsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!check || !recallsFound(*check))
        return;
    for (const Recall& recall : check->recalls)
        m_detailsLayout->addWidget(recallRow(recall));
    QLabel* note = plainLabel(QStringLiteral("recallMuted"), recallDetailsNote());
    note->setWordWrap(true);
    note->setContentsMargins(0, 4, 0, 0);
    m_detailsLayout->addWidget(note);
}

// Performs one check or removal from start to finish. It returns without a call when there is no
// loader, another call is running or the server does not know the work order.
QCoro::Task<> RecallBox::run(Call call)
{
    // The id is fixed before the await, so the answer is matched to the work order that was asked
    // about even if the draft changes meanwhile.
    const qint64 id = serverId();
    if (!m_loader || busy() || id <= 0)
        co_return;
    // The box can be destroyed while the call is out; after the await, members may be touched only
    // once this pointer proves it still exists.
    QPointer<RecallBox> self(this);
    // Must precede refresh(), which reads it to disable the buttons and, for a check, to show
    // "Checking…".
    m_call = call;
    m_error->clear();
    m_error->hide();
    refresh();

    // Named before it is awaited: GCC may destroy an awaited expression's temporaries twice.
    auto calling = call == Call::Check ? m_loader->runRecallCheck(id) : m_loader->clearRecallCheck(id);
    const Result<void> done = co_await std::move(calling);
    if (!self)
        co_return;
    // Cleared on success and failure alike, before the final refresh(); otherwise the buttons
    // would stay disabled.
    m_call = Call::None;
    // A failure leaves the draft as it was. After success the draft takes the stored check only if
    // it still holds the same work order: when the answer for 40 arrives and the draft now holds
    // 41, the draft is left alone. After a removal the stored check is empty, and the draft takes
    // that too.
    if (!done) {
        m_error->setValue(done.error().message);
        m_error->show();
    } else if (const std::optional<WorkOrder> stored = workOrderById(m_store.state(), id)) {
        // A page with edits takes the new check too (a print shows it), without counting it
        // as one of its edits.
        if (currentId(m_store.state(), m_draft.order().id) == id)
            m_draft.takeRecallCheck(stored->recall_check);
    }
    refresh();
}
