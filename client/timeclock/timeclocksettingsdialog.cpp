/*
 * Loads the settings into three fields and, on save, reads them back, checks the threshold and
 * sends them from a coroutine. A refused threshold or a failed call leaves the dialog open with a
 * message in the error bar. While the dialog lives, each attempt ends with saveFinished(), after
 * saved() if the call succeeded.
 */
#include "timeclock/timeclocksettingsdialog.h"

#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "timeclock/timerules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TimeClockSettingsDialog::TimeClockSettingsDialog(TimeClockApi api, const TimeClockSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_api(api)
{
    setWindowTitle(QStringLiteral("Time clock settings"));
    setMinimumWidth(400);

    m_weekday = new QComboBox;
    m_weekday->setObjectName(QStringLiteral("weekdayField"));
    m_weekday->addItems(weekdayNames());
    // The setting is the row number in weekdayNames(); save() reads it back the same way, so that
    // list's order must not change.
    m_weekday->setCurrentIndex(settings.week_starts_on);

    m_overtime = new QLineEdit(plainNumber(settings.overtime_after_hours));
    m_overtime->setObjectName(QStringLiteral("overtimeField"));
    m_overtime->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from typing and not from setText(), so the correction does not call itself.
    // The cursor moves back by the number of characters dropped: if "4x0" with the cursor at 2
    // becomes "40", it goes to 2 - (3 - 2) = 1.
    connect(m_overtime, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = decimalInput(text);
        if (kept != text) {
            const int cursor = m_overtime->cursorPosition() - int(text.size() - kept.size());
            m_overtime->setText(kept);
            m_overtime->setCursorPosition(qMax(0, cursor));
        }
    });

    m_zone = new QComboBox;
    m_zone->setObjectName(QStringLiteral("zoneField"));
    for (const QString& zone : zoneChoices(settings.time_zone))
        m_zone->addItem(zoneLabel(zone), zone);
    // findData() gives -1 for a zone that is not in the list; the first row is then chosen.
    m_zone->setCurrentIndex(qMax(0, m_zone->findData(settings.time_zone)));

    m_error = new ErrorBar;
    m_save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::labelled(QStringLiteral("Work week starts on"), m_weekday));
    layout->addWidget(FormFields::labelled(QStringLiteral("Overtime after (hours per week)"), m_overtime));
    layout->addWidget(FormFields::labelled(QStringLiteral("Time zone"), m_zone));
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(FormFields::dialogButtons(cancel, m_save));

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

QCoro::Task<> TimeClockSettingsDialog::save()
{
    // An empty or unreadable threshold is refused here rather than sent as 0.
    const std::optional<double> overtime = readDecimal(m_overtime->text());
    if (!overtime) {
        m_error->setError(QStringLiteral("Enter the overtime threshold in hours, like 40."));
        emit saveFinished();
        co_return;
    }
    m_error->clear();
    TimeClockSettings settings;
    settings.week_starts_on = m_weekday->currentIndex();
    settings.overtime_after_hours = *overtime;
    settings.time_zone = m_zone->currentData().toString();

    // The dialog may be deleted while the call is under way, so no member is touched after
    // co_await until this pointer is tested. The API object is copied into the coroutine for the
    // same reason.
    QPointer<TimeClockSettingsDialog> self(this);
    TimeClockApi api = m_api;
    const Result<TimeClockSettings> stored = co_await api.saveSettings(settings);
    if (!self)
        co_return;
    if (stored.ok())
        emit saved(stored.value());
    else
        m_error->setError(stored.error().message);
    // Tested again because a slot on saved() may have deleted the dialog.
    if (self)
        emit saveFinished();
}
