#include "timeclock/deletetimedialog.h"

#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "timeclock/timerules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

DeleteTimeDialog::DeleteTimeDialog(const TimeEntry& entry, QWidget* parent)
    : QDialog(parent)
    , m_entryId(entry.id)
{
    setWindowTitle(QStringLiteral("Delete this time?"));
    setMinimumWidth(420);

    auto* line = new QLabel(entrySummaryText(entry));
    line->setObjectName(QStringLiteral("deleteLine"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);

    m_reason = FormFields::shortText(3);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPlaceholderText(QStringLiteral("Clocked in twice by mistake"));
    QWidget* reason = FormFields::labelled(QStringLiteral("Reason"), m_reason, true);
    m_reason->setAccessibleDescription(QStringLiteral("Required. Kept in the change history."));
    auto* hint = new QLabel(QStringLiteral("Kept in the change history."));
    hint->setProperty("dim", true);
    hint->setProperty("small", true);

    m_error = new ErrorBar;
    m_delete = new QPushButton(QStringLiteral("Delete"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_delete);
    m_delete->setProperty("variant", "danger");

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(line);
    layout->addWidget(reason);
    layout->addWidget(hint);
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_reason, &QPlainTextEdit::textChanged, this, &DeleteTimeDialog::update);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &DeleteTimeDialog::submit);
    update();
    m_reason->setFocus();
}

void DeleteTimeDialog::submit()
{
    const QString reason = m_reason->toPlainText().trimmed();
    if (m_deleting || reason.isEmpty())
        return;
    m_deleting = true;
    m_error->clear();
    update();
    emit deleteRequested(reason);
}

void DeleteTimeDialog::deleteFinished(bool deleted, const QString& message)
{
    m_deleting = false;
    if (deleted) {
        accept();
        return;
    }
    m_error->setError(message);
    update();
}

void DeleteTimeDialog::update()
{
    m_delete->setEnabled(!m_deleting && !m_reason->toPlainText().trimmed().isEmpty());
}
