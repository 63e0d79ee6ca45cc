/*
 * Builds a form from a section's columns, checks it after each change and hands the finished row
 * out as JSON. Every field reports its edits to refreshAdd(), which reads all texts again and sets
 * the notice and the Add button. submit() blocks further sends until addFinished() is called, so
 * the receiver of addRequested() has to answer in both outcomes. What counts as a valid row is
 * decided by the shared rules for sections, not here.
 */
#include "libraries/transmissionrowdialog.h"

#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Gives an empty text for a null pointer or another kind of widget, as qobject_cast then yields
// null.
QString textOf(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field))
        return area->toPlainText();
    return {};
}

} // namespace

TransmissionRowDialog::TransmissionRowDialog(const SpecSection& section, QWidget* parent)
    : QDialog(parent)
    , m_section(section)
{
    setWindowTitle(QStringLiteral("Add to ") + section.title);
    setMinimumWidth(460);

    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    // The column's name picks the widget: "notes" gets a two-line area, "torque_nm" a
    // right-aligned line and "make" a plain line.
    for (const SpecColumn& column : section.columns) {
        QWidget* field = nullptr;
        if (isLongTextSpecField(column.field)) {
            QPlainTextEdit* area = FormFields::shortText(2);
            connect(area, &QPlainTextEdit::textChanged, this, &TransmissionRowDialog::refreshAdd);
            field = area;
        } else {
            auto* line = new QLineEdit;
            if (isNumericSpecField(column.field)) {
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Only a hint to input methods: letters can still be typed or pasted, so
                // refreshAdd() has to check the text.
                line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            }
            connect(line, &QLineEdit::textChanged, this, &TransmissionRowDialog::refreshAdd);
            field = line;
        }
        m_fields.insert(column.field, field);
        fields->addWidget(FormFields::labelled(column.label, field, section.isRequired(column.field)));
    }
    fields->addStretch(1);

    m_numbers = FormFields::notice(Theme::css(Theme::red));
    m_error = new ErrorBar;
    m_add = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("Add"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::scrolling(form, section.title), 1);
    layout->addWidget(m_numbers);
    layout->addWidget(m_error);
    layout->addLayout(FormFields::dialogButtons(cancel, m_add));

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &TransmissionRowDialog::submit);
    // Needs m_numbers and m_add, so it comes after both. It also sets the first state of the Add
    // button, which is disabled while a required field is blank.
    refreshAdd();
    if (!section.columns.isEmpty())
        m_fields.value(section.columns.first().field)->setFocus();
}

void TransmissionRowDialog::showEvent(QShowEvent* event)
{
    // Taller sections scroll inside the dialog rather than growing past three fifths of the window.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // In a window 1000 high, room is 600: a size hint of 900 is cut to 600, and one of 400 stays
    // 400. The minimum size hint wins over room when the window is very small.
    const int room = window ? window->height() * 3 / 5 : FormFields::dialogHeightCap(this);
    resize(width(), qMin(sizeHint().height(), qMax(room, minimumSizeHint().height())));
    QDialog::showEvent(event);
}

SpecRowTexts TransmissionRowDialog::texts() const
{
    SpecRowTexts texts;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        texts.insert(it.key(), textOf(it.value()));
    return texts;
}

// Does nothing for an unknown column. A changed text triggers refreshAdd(), just as typing does.
void TransmissionRowDialog::setText(const QString& column, const QString& text)
{
    QWidget* target = m_fields.value(column);
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->setText(text);
    else if (auto* area = qobject_cast<QPlainTextEdit*>(target))
        area->setPlainText(text);
}

bool TransmissionRowDialog::canAdd() const
{
    return canAddSpecRow(m_section, texts());
}

void TransmissionRowDialog::submit()
{
    // Checked here as well as through the button's state, because submit() is public and can be
    // called without a click.
    if (m_adding || !canAdd())
        return;
    // Set before refreshAdd(), which then disables the button, and before the signal, whose
    // handler may call addFinished() directly and set it back.
    m_adding = true;
    m_error->clear();
    refreshAdd();
    emit addRequested(specRowBody(m_section, texts()));
}

void TransmissionRowDialog::addFinished(bool added, const QString& message)
{
    m_adding = false;
    if (added) {
        accept();
        return;
    }
    m_error->setError(message);
    refreshAdd();
}

void TransmissionRowDialog::refreshAdd()
{
    // Only unreadable numbers are named in the notice: "1.2-1.5" under Clearance Min gives "Enter
    // a single number in: Clearance Min". A blank required field just keeps Add disabled.
    const QStringList unreadable = unreadableSpecNumbers(m_section, texts());
    m_numbers->setText(unreadable.isEmpty() ? QString()
                                            : QStringLiteral("Enter a single number in: ") + unreadable.join(QStringLiteral(", ")));
    m_numbers->setVisible(!unreadable.isEmpty());
    m_add->setEnabled(!m_adding && canAdd());
}
