#include "timeclock/payratesdialog.h"

#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/spinner.h"
#include "timeclock/payratemodel.h"
#include "timeclock/timerules.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel* dim(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("dim", true);
    return label;
}

// "$ [rate] /hr", always open. What is typed goes to the model at once, filtered there.
class RateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QWidget(parent);
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(4);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("rateField"));
        field->setFixedWidth(100);
        field->setPlaceholderText(QStringLiteral("—"));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setAccessibleName(QStringLiteral("Hourly rate for ")
                                 + index.siblingAtColumn(PayRateModel::NameColumn).data().toString());
        field->setAccessibleDescription(QStringLiteral("Dollars per hour"));
        layout->addStretch(1);
        layout->addWidget(dim(QStringLiteral("$")));
        layout->addWidget(field);
        layout->addWidget(dim(QStringLiteral("/hr")));
        const QPersistentModelIndex target(index);
        QObject::connect(field, &QLineEdit::textEdited, field, [field, target](const QString& text) {
            if (!target.isValid())
                return;
            auto* model = const_cast<QAbstractItemModel*>(target.model());
            model->setData(target, text);
            const QString kept = target.data(Qt::EditRole).toString();
            if (kept != text) {
                const int cursor = field->cursorPosition() - int(text.size() - kept.size());
                field->setText(kept);
                field->setCursorPosition(qMax(0, cursor));
            }
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* field = editor->findChild<QLineEdit*>();
        const QString text = index.data(Qt::EditRole).toString();
        if (field && field->text() != text)
            field->setText(text);
    }

    // The open editor is the cell; the text under it would show through.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

    // Typing has already stored the text; nothing else counts as an edit.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }
};

} // namespace

PayRatesDialog::PayRatesDialog(TimeClockApi api, QWidget* parent)
    : QDialog(parent)
    , m_api(api)
{
    setWindowTitle(QStringLiteral("Pay rates"));
    setMinimumWidth(440);

    auto* note = new QLabel(QStringLiteral("Hourly rate for the timesheet's pay estimate and export. Only admins can see these."));
    note->setWordWrap(true);
    note->setProperty("dim", true);
    note->setProperty("small", true);

    m_spinner = new Spinner;
    m_spinner->setAccessibleName(QStringLiteral("Loading…"));
    m_model = new PayRateModel(this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("payRates"));
    m_view->setAccessibleName(QStringLiteral("Pay rates"));
    m_view->setModel(m_model);
    m_view->setItemDelegateForColumn(PayRateModel::RateColumn, new RateDelegate(m_view));
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->horizontalHeader()->setSectionResizeMode(PayRateModel::NameColumn, QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(PayRateModel::RateColumn, QHeaderView::Fixed);
    m_view->horizontalHeader()->resizeSection(PayRateModel::RateColumn, 200);
    m_view->verticalHeader()->setDefaultSectionSize(44);
    m_view->setStyleSheet(QStringLiteral("#payRates { border: none; background: transparent; }"));
    m_view->hide();

    m_error = new ErrorBar;
    m_save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(note);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);

    connect(m_model, &PayRateModel::editsChanged, this, &PayRatesDialog::update);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_view->openPersistentEditor(m_model->index(row, PayRateModel::RateColumn));
        // Tall enough for the whole list up to a dozen lines; longer lists scroll.
        const int rows = qMin(m_model->rowCount(), 12);
        m_view->setMinimumHeight(rows * m_view->verticalHeader()->defaultSectionSize() + 2 * m_view->frameWidth());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    update();
    load();
}

QCoro::Task<> PayRatesDialog::load()
{
    QPointer<PayRatesDialog> self(this);
    TimeClockApi api = m_api;
    const Result<QList<PayRate>> rates = co_await api.payRates();
    if (!self)
        co_return;
    m_spinner->hide();
    if (rates.ok()) {
        m_model->setRates(rates.value());
        m_view->show();
    } else {
        m_error->setError(rates.error().message);
    }
    emit loadFinished();
}

QCoro::Task<> PayRatesDialog::save()
{
    if (m_saving || m_model->edits().isEmpty())
        co_return;
    // Checked before anything goes: a text that reads as no number must not clear a rate.
    QList<std::pair<qint64, std::optional<double>>> updates;
    for (auto it = m_model->edits().cbegin(); it != m_model->edits().cend(); ++it) {
        if (it.value().trimmed().isEmpty()) {
            updates.append({it.key(), std::nullopt});
        } else if (const std::optional<double> rate = readDecimal(it.value())) {
            updates.append({it.key(), rate});
        } else {
            m_error->setError(QStringLiteral("\"%1\" is not a rate. Enter dollars per hour, like 25.50.").arg(it.value()));
            co_return;
        }
    }
    m_saving = true;
    m_error->clear();
    update();
    QPointer<PayRatesDialog> self(this);
    TimeClockApi api = m_api;
    for (const auto& [employeeId, rate] : updates) {
        const Result<void> sent = co_await api.setPayRate(employeeId, rate);
        if (!self)
            co_return;
        if (!sent.ok()) {
            m_error->setError(sent.error().message);
            m_saving = false;
            update();
            emit saveFinished();
            co_return;
        }
    }
    m_saving = false;
    emit saveFinished();
    accept();
}

void PayRatesDialog::update()
{
    m_save->setEnabled(!m_saving && !m_model->edits().isEmpty());
}
