#include "timeclock/mytimeview.h"

#include "core/appstate.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/section.h"
#include "core/widgets/spinner.h"
#include "timeclock/timeclockicons.h"
#include "timeclock/timeentrylist.h"
#include "timeclock/timeentrymodel.h"
#include "timeclock/timerules.h"
#include "timeclock/workorderpicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

constexpr int kTickMs = 30'000;

QLabel* dimLabel(const QString& text, bool small = true)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("dim", true);
    label->setProperty("small", small);
    return label;
}

// "Today: <b>7.50 h</b>", heard as "Today: 7.50 h".
void setFigure(QLabel* label, const QString& caption, const QString& value)
{
    label->setText(caption.toHtmlEscaped() + QStringLiteral("<b>") + value.toHtmlEscaped() + QStringLiteral("</b>"));
    label->setAccessibleName(caption + value);
}

QPushButton* largeButton(const QString& text, bool primary)
{
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    if (primary)
        button->setProperty("variant", "primary");
    button->setMinimumHeight(40);
    button->setFont(Theme::scaledFont(button->font(), 1.1));
    return button;
}

} // namespace

MyTimeView::MyTimeView(TimeClockServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.state, services.api)
    , m_now(QDateTime::currentDateTimeUtc())
{
    m_error = new ErrorBar;
    m_error->setDismissible(true);
    m_loading = new LoadingPanel(QStringLiteral("Loading…"));

    // The punch card.
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("section"));
    m_clockIcon = new QLabel;
    m_clockIcon->setFixedSize(28, 28);
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("punchHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    QFont headingFont = Theme::scaledFont(font(), 1.45);
    headingFont.setWeight(QFont::DemiBold);
    m_heading->setFont(headingFont);
    m_running = dimLabel(QString());
    m_running->setObjectName(QStringLiteral("punchRunning"));
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    headingRow->addWidget(m_clockIcon, 0, Qt::AlignTop);
    auto* headingText = new QVBoxLayout;
    headingText->setSpacing(2);
    headingText->addWidget(m_heading);
    headingText->addWidget(m_running);
    headingRow->addLayout(headingText, 1);

    m_picker = new WorkOrderPicker(services.state);

    m_clockIn = largeButton(QStringLiteral("Clock In"), true);
    m_clockOut = largeButton(QStringLiteral("Clock Out"), true);
    m_switch = largeButton(QStringLiteral("Switch to This Work Order"), false);
    m_switch->setIcon(timeClockIcon(QStringLiteral("swap"), Theme::text));
    m_spinner = new Spinner;
    m_spinner->setAccessibleName(QStringLiteral("Working…"));
    m_spinner->hide();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_clockIn);
    buttons->addWidget(m_clockOut);
    buttons->addWidget(m_switch);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);

    m_today = new QLabel;
    m_week = new QLabel;
    m_overtime = new QLabel;
    m_overtime->setTextFormat(Qt::PlainText);
    m_overtime->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::yellow)));
    auto* totals = new QHBoxLayout;
    totals->setSpacing(18);
    totals->addWidget(m_today);
    totals->addWidget(m_week);
    totals->addWidget(m_overtime);
    totals->addStretch(1);

    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 18, 20, 18);
    card->setSpacing(14);
    card->addLayout(headingRow);
    card->addWidget(m_picker);
    card->addLayout(buttons);
    card->addLayout(totals);

    // The last two weeks.
    m_list = new Section(QStringLiteral("Last two weeks"));
    m_list->setAccessibleName(m_list->title());
    m_refresh = new QPushButton(timeClockIcon(QStringLiteral("refresh"), Theme::text, 14), QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    m_list->addHeaderAction(m_refresh);
    m_empty = dimLabel(QStringLiteral("No time yet."), false);
    m_entriesModel = new TimeEntryModel(false, this);
    m_entriesView = new TimeEntryList(m_entriesModel);
    m_entriesView->setAccessibleName(QStringLiteral("Last two weeks"));
    m_list->addBodyWidget(m_empty);
    m_list->addBodyWidget(m_entriesView);
    m_list->addBodyWidget(dimLabel(QStringLiteral("Missed a punch? Ask an admin to fix it.")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    layout->addWidget(m_error);
    layout->addWidget(m_loading);
    layout->addWidget(m_card);
    layout->addWidget(m_list);
    layout->addStretch(1);

    connect(m_clockIn, &QPushButton::clicked, this, [this] { punch(Action::ClockIn); });
    connect(m_clockOut, &QPushButton::clicked, this, [this] { punch(Action::ClockOut); });
    connect(m_switch, &QPushButton::clicked, this, [this] { punch(Action::Switch); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(m_picker, &WorkOrderPicker::picked, this, [this] { updateButtons(); });

    // Only "now" moves between loads; the server's figures wait for the next one.
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { setNow(QDateTime::currentDateTimeUtc()); });
    m_tick.start();

    showStatus();
    showEntries();
    load();
}

void MyTimeView::setNow(const QDateTime& now)
{
    m_now = now;
    showStatus();
}

QCoro::Task<> MyTimeView::load()
{
    // A second load while one is out would only race it for the same answers.
    if (m_loadRunning)
        co_return;
    m_loadRunning = true;
    m_refresh->setEnabled(false);
    QPointer<MyTimeView> self(this);
    TimeClockApi api = m_api;

    const Result<TimeClockStatus> status = co_await api.status();
    if (!self)
        co_return;
    if (!status.ok()) {
        m_error->setError(status.error().message);
        showStatus();
    } else {
        m_status = status.value();
        m_picker->setSelected(m_status->open ? m_status->open->work_order_id : std::nullopt);
        showStatus();

        const std::optional<SessionUser>& user = m_services.state.state().user;
        const Result<QList<TimeEntry>> entries =
            co_await api.myEntries(QDate::currentDate(), user ? std::optional<qint64>(user->id) : std::nullopt);
        if (!self)
            co_return;
        if (entries.ok()) {
            m_entries = entries.value();
            showEntries();
            m_error->clear();
        } else {
            m_error->setError(entries.error().message);
        }
    }
    m_loadRunning = false;
    m_refresh->setEnabled(true);
    emit loadFinished();
}

QCoro::Task<> MyTimeView::punch(Action action)
{
    if (m_busy)
        co_return;
    setBusy(true);
    m_error->clear();
    QPointer<MyTimeView> self(this);
    TimeClockApi api = m_api;
    const std::optional<qint64> workOrder = m_picker->selected();

    Result<void> sent;
    switch (action) {
    case Action::ClockIn:
        sent = co_await api.clockIn(workOrder);
        break;
    case Action::ClockOut:
        sent = co_await api.clockOut();
        break;
    case Action::Switch:
        sent = co_await api.switchTo(workOrder);
        break;
    }
    if (!self)
        co_return;
    if (sent.ok()) {
        // A Refresh may be out already; the punch's own load must still run after it.
        while (m_loadRunning) {
            co_await qCoro(this, &MyTimeView::loadFinished);
            if (!self)
                co_return;
        }
        co_await load();
        if (!self)
            co_return;
    } else {
        m_error->setError(sent.error().message);
    }
    setBusy(false);
    emit punchFinished();
}

void MyTimeView::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    updateButtons();
}

void MyTimeView::showStatus()
{
    m_loading->setVisible(!m_status && m_error->error().isEmpty());
    m_card->setVisible(m_status.has_value());
    if (!m_status) {
        updateButtons();
        return;
    }
    const std::optional<TimeEntry>& open = m_status->open;
    m_clockIcon->setPixmap(timeClockIcon(QStringLiteral("timeClock"), open ? Theme::green : Theme::textDim, 28)
                               .pixmap(28, 28));
    m_heading->setText(open ? QStringLiteral("On the clock since ") + timeOfDay(open->clock_in)
                            : QStringLiteral("Off the clock"));
    m_heading->setAccessibleName(m_heading->text());
    m_running->setText(open ? runningText(*open, m_now) : QStringLiteral("Clock in when you start work."));
    m_running->setAccessibleName(m_running->text());
    m_picker->setLabel(open ? QStringLiteral("Working on") : QStringLiteral("Work order (optional)"));
    m_clockIn->setVisible(!open);
    m_clockOut->setVisible(open.has_value());
    m_switch->setVisible(open.has_value());
    setFigure(m_today, QStringLiteral("Today: "), hoursText(m_status->today_hours));
    setFigure(m_week, QStringLiteral("This week: "), hoursText(m_status->week_hours));
    m_overtime->setText(overtimeHintText(m_status->overtime_after_hours));
    m_overtime->setAccessibleName(m_overtime->text());
    m_overtime->setVisible(showsOvertimeHint(m_status->week_hours, m_status->overtime_after_hours));
    updateButtons();
}

void MyTimeView::showEntries()
{
    m_entriesModel->setEntries(m_entries, false);
    m_empty->setVisible(m_entries.isEmpty());
    m_entriesView->setVisible(!m_entries.isEmpty());
}

void MyTimeView::updateButtons()
{
    m_clockIn->setEnabled(!m_busy);
    m_clockOut->setEnabled(!m_busy);
    std::optional<qint64> openOrder;
    if (m_status && m_status->open)
        openOrder = m_status->open->work_order_id;
    m_switch->setEnabled(!m_busy && m_picker->selected() != openOrder);
}
