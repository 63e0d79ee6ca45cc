/*
 * Edits one time entry, or a new one, and passes the result on by signal rather than sending it.
 * The constructor fills the fields; from then on a change of employee, times or reason runs
 * update(), which enables Save according to canSave(). submit() blocks further saves and emits
 * saveRequested(), and Save stays off until saveFinished() is called. Times take three shapes on
 * the way: the field's text with a space, the same with a "T", and what fromInputValue() makes of
 * that for the form. setChanges() can be called at any point after construction to reveal the
 * history.
 */
#include "timeclock/timeentrydialog.h"

#include "core/appstate.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/flowlayout.h"
#include "core/widgets/formfields.h"
#include "core/widgets/spinner.h"
#include "timeclock/timerules.h"
#include "timeclock/workorderpicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A local date and time typed as "2025-03-03 08:05"; empty is allowed.
QLineEdit* dateTimeField(const QString& objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    // A "0" in the mask takes a digit but does not demand one, so a half-filled field still gives
    // its text; canSave() has to check it.
    field->setInputMask(QStringLiteral("0000-00-00 00:00;_"));
    field->setMinimumWidth(170);
    return field;
}

// The field's text as a date-and-time value ("2025-03-03T08:05"), or empty when nothing is typed.
QString inputValue(const QLineEdit* field)
{
    QString text = field->text();
    // The mask's separators stay in text() even when nothing is typed ("-- :"), so the field is
    // judged empty by its digits, not by its length.
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.isEmpty())
        return {};
    return text.replace(QLatin1Char(' '), QLatin1Char('T'));
}

// The reverse of inputValue(): "2025-03-03T08:05" is shown as "2025-03-03 08:05". The replacement
// is made on a copy because the value is const.
void setInputValue(QLineEdit* field, const QString& value)
{
    field->setText(QString(value).replace(QLatin1Char('T'), QLatin1Char(' ')));
}

QLabel* hint(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("dim", true);
    label->setProperty("small", true);
    return label;
}

} // namespace

TimeEntryDialog::TimeEntryDialog(StateStore& state, std::optional<TimeEntry> entry, std::optional<qint64> employee,
                                 QWidget* parent)
    : QDialog(parent)
{
    if (entry)
        m_entryId = entry->id;
    setWindowTitle(entry ? QStringLiteral("Fix time · ") + entry->employee_name : QStringLiteral("Add time"));
    setMinimumWidth(480);

    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);

    // The employee can be chosen for a new entry but not changed on an existing one. m_employee
    // stays null in that case, which form() and canSave() test for.
    if (!entry) {
        m_employee = new QComboBox;
        m_employee->setObjectName(QStringLiteral("employeeField"));
        m_employee->setPlaceholderText(QStringLiteral("Choose…"));
        for (const Employee& e : state.state().employees)
            m_employee->addItem(e.name, QVariant::fromValue(e.id));
        // With no employee given, or one missing from the list (findData() returns -1), nothing is
        // selected, the placeholder shows and canSave() holds Save back until a choice is made.
        m_employee->setCurrentIndex(employee ? m_employee->findData(QVariant::fromValue(*employee)) : -1);
        fields->addWidget(FormFields::labelled(QStringLiteral("Employee"), m_employee, true));
        // Connected after the initial selection: update() uses m_save and canSave() reads the
        // other fields, none of which exist yet.
        connect(m_employee, &QComboBox::currentIndexChanged, this, &TimeEntryDialog::update);
    }

    m_clockIn = dateTimeField(QStringLiteral("clockInField"));
    m_clockOut = dateTimeField(QStringLiteral("clockOutField"));
    m_clockOut->setAccessibleDescription(QStringLiteral("Leave empty if still on the clock"));
    if (entry) {
        setInputValue(m_clockIn, toInputValue(entry->clock_in));
        setInputValue(m_clockOut, toInputValue(entry->clock_out));
    }
    auto* times = new QWidget;
    auto* timesLayout = new FlowLayout(times);
    timesLayout->addWidget(FormFields::labelled(QStringLiteral("Clock in"), m_clockIn, true));
    auto* clockOut = new QWidget;
    auto* clockOutLayout = new QVBoxLayout(clockOut);
    clockOutLayout->setContentsMargins(0, 0, 0, 0);
    clockOutLayout->setSpacing(4);
    clockOutLayout->addWidget(FormFields::labelled(QStringLiteral("Clock out"), m_clockOut));
    clockOutLayout->addWidget(hint(QStringLiteral("Leave empty if still on the clock")));
    timesLayout->addWidget(clockOut);
    fields->addWidget(times);

    m_picker = new WorkOrderPicker(state);
    m_picker->setSelected(entry ? entry->work_order_id : std::nullopt);
    fields->addWidget(m_picker);

    m_note = new QLineEdit(entry ? entry->note.value_or(QString()) : QString());
    m_note->setObjectName(QStringLiteral("noteField"));
    fields->addWidget(FormFields::labelled(QStringLiteral("Note"), m_note));

    m_reason = FormFields::shortText(3);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPlaceholderText(QStringLiteral("Forgot to clock out, left at 5:30"));
    auto* reason = new QWidget;
    auto* reasonLayout = new QVBoxLayout(reason);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(4);
    reasonLayout->addWidget(FormFields::labelled(QStringLiteral("Reason for the change"), m_reason, true));
    reasonLayout->addWidget(hint(QStringLiteral("Kept with the time record.")));
    m_reason->setAccessibleDescription(QStringLiteral("Required. Kept with the time record."));
    fields->addWidget(reason);

    m_error = new ErrorBar;
    fields->addWidget(m_error);

    m_historyToggle = new QToolButton;
    m_historyToggle->setObjectName(QStringLiteral("historyToggle"));
    m_historyToggle->setCheckable(true);
    m_historyToggle->setArrowType(Qt::RightArrow);
    m_historyToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_historyToggle->setAutoRaise(true);
    // Stays hidden until setChanges() is given at least one change.
    m_historyToggle->hide();
    m_history = new QLabel;
    m_history->setObjectName(QStringLiteral("historyText"));
    // Rich text is needed for the bold and dim parts, so setChanges() must escape the text it puts
    // in.
    m_history->setTextFormat(Qt::RichText);
    m_history->setWordWrap(true);
    m_history->hide();
    fields->addWidget(m_historyToggle);
    fields->addWidget(m_history);
    connect(m_historyToggle, &QToolButton::toggled, this, [this](bool open) {
        m_historyToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_history->setVisible(open);
    });

    m_save = new QPushButton(QStringLiteral("Save"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_spinner = new Spinner;
    m_spinner->setAccessibleName(QStringLiteral("Saving…"));
    m_spinner->hide();
    QHBoxLayout* buttons = FormFields::dialogButtons(m_cancel, m_save);
    buttons->insertWidget(1, m_spinner);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // The form takes the spare height; the buttons are laid out outside it and so do not scroll
    // away with the fields.
    layout->addWidget(FormFields::scrolling(form, windowTitle()), 1);
    layout->addLayout(buttons);

    // These follow the filling of the fields and the making of m_save, so update() cannot run on a
    // half-built dialog. The call at the end sets the first state of Save.
    connect(m_clockIn, &QLineEdit::textChanged, this, &TimeEntryDialog::update);
    connect(m_clockOut, &QLineEdit::textChanged, this, &TimeEntryDialog::update);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &TimeEntryDialog::update);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TimeEntryDialog::submit);
    update();
}

// The entry's id is not part of the form; the receiver gets it from entryId(). employee_id is set
// here for a new entry alone. An unreadable clock-in becomes an empty string and an unreadable
// clock-out becomes none, the same as an empty one, so the result is meant to be used after
// canSave() has agreed.
TimeEntryForm TimeEntryDialog::form() const
{
    TimeEntryForm form;
    if (m_employee && m_employee->currentIndex() >= 0)
        form.employee_id = m_employee->currentData().toLongLong();
    form.clock_in = fromInputValue(inputValue(m_clockIn)).value_or(QString());
    form.clock_out = fromInputValue(inputValue(m_clockOut));
    form.work_order_id = m_picker->selected();
    form.note = m_note->text();
    form.reason = m_reason->toPlainText();
    return form;
}

// Save needs a readable clock-in, a reason that is more than spaces, a chosen employee if there is
// a choice, and no save already running. Clock-out may be empty, which means still on the clock,
// but once it holds a digit it must be readable.
bool TimeEntryDialog::canSave() const
{
    const QString clockOut = inputValue(m_clockOut);
    // A half-typed time would otherwise go as an empty or open one.
    const bool timesRead = fromInputValue(inputValue(m_clockIn)).has_value()
                           && (clockOut.isEmpty() || fromInputValue(clockOut).has_value());
    return !m_saving && timesRead && !m_reason->toPlainText().trimmed().isEmpty()
           && (!m_employee || m_employee->currentIndex() >= 0);
}

void TimeEntryDialog::submit()
{
    if (!canSave())
        return;
    // Set before the signal goes out: a receiver that answers at once with saveFinished() clears
    // the flag again, and setting it afterwards would leave Save off for good. It also makes a
    // second submit() during the save return at the check above.
    m_saving = true;
    m_error->clear();
    update();
    emit saveRequested(form());
}

// Ends the wait begun by submit(). Success closes the dialog as accepted; failure shows the
// message and lets the user try again.
void TimeEntryDialog::saveFinished(bool saved, const QString& message)
{
    m_saving = false;
    if (saved) {
        accept();
        return;
    }
    m_error->setError(message);
    update();
}

void TimeEntryDialog::setChanges(const QList<TimeChange>& changes)
{
    // The toggle and the text are left as they were, which is hidden if no changes were set
    // before.
    if (changes.isEmpty())
        return;
    QStringList lines;
    for (const TimeChange& change : changes) {
        const QString headline = changeHeadline(change);
        // The action word in bold; the rest as written.
        const qsizetype space = headline.indexOf(QLatin1Char(' '));
        // Each part is escaped by itself, so a "<" or "&" in it shows as typed while the tags
        // around it still work. For a headline like "Edited on Monday" the space is at 6: "Edited"
        // goes in bold and " on Monday" follows with its space kept.
        QString line = QStringLiteral("<b>") + headline.left(space).toHtmlEscaped() + QStringLiteral("</b>")
                       + headline.mid(space).toHtmlEscaped();
        if (const QString span = changeSpanText(change); !span.isEmpty())
            line += QStringLiteral("<br><span style=\"color:%1\">%2</span>")
                        .arg(Theme::css(Theme::textDim), span.toHtmlEscaped());
        lines << line;
    }
    m_history->setText(lines.join(QStringLiteral("<br><br>")));
    // A second, plain version for screen readers, as the label's own text is full of tags.
    QStringList spoken;
    for (const TimeChange& change : changes)
        spoken << changeHeadline(change) + QLatin1Char(' ') + changeSpanText(change);
    m_history->setAccessibleName(spoken.join(QStringLiteral(". ")));
    m_historyToggle->setText(QStringLiteral("Change history (%1)").arg(changes.size()));
    m_historyToggle->setAccessibleName(m_historyToggle->text());
    m_historyToggle->show();
}

// Hides QWidget::update(): within this class the name refreshes Save and the spinner and does not
// ask for a repaint. Call it after each change of m_saving.
void TimeEntryDialog::update()
{
    m_save->setEnabled(canSave());
    m_spinner->setVisible(m_saving);
}
