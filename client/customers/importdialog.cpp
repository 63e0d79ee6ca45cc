#include "customers/importdialog.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/workerresult.h"
#include "sync/outbox.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace {

QList<TableColumn<ImportLine>> previewColumns()
{
    using Column = TableColumn<ImportLine>;
    // Long cells are elided; their tooltips hold the whole text.
    auto whole = [](const std::function<QString(const ImportLine&)>& text) {
        return [text](const ImportLine& l, int role) -> QVariant { return role == Qt::ToolTipRole ? QVariant(text(l)) : QVariant(); };
    };
    const auto name = [](const ImportLine& l) { return QStringList{l.firstName, l.lastName}.join(QLatin1Char(' ')).trimmed(); };
    return {
        Column(QStringLiteral("Line"), [](const ImportLine& l) { return QString::number(l.line); }, nullptr, 50, Qt::AlignRight),
        Column(QStringLiteral("Name"), name, nullptr, 150, Qt::AlignLeft, whole(name)),
        Column(QStringLiteral("Phone"), [](const ImportLine& l) { return l.phone; }, nullptr, 120),
        Column(QStringLiteral("Email"), [](const ImportLine& l) { return l.email; }, nullptr, 170),
        Column(QStringLiteral("Vehicle"), importVehicleText, nullptr, 210, Qt::AlignLeft, whole(importVehicleText)),
        Column(QStringLiteral("Problems"), importProblemsText, nullptr, 300, Qt::AlignLeft,
               [](const ImportLine& l, int role) -> QVariant {
                   if (role == Qt::ForegroundRole && !l.isGood())
                       return Theme::red;
                   if (role == Qt::ToolTipRole)
                       return importProblemsText(l);
                   return {};
               }),
    };
}

struct ReadFile {
    CsvFile csv;
    QString failure;
};

ReadFile readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The file can't be opened: %1").arg(f.errorString())};
    return {readCsv(f.readAll()), {}};
}

} // namespace

ImportDialog::ImportDialog(CustomerServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    const QString title = QStringLiteral("Import customers & vehicles");
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(QStringLiteral("Adds customers and their vehicles from a CSV file."));

    auto* heading = new QLabel(title);
    QFont headingFont = Theme::scaledFont(heading->font(), 1.15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto* intro = new QLabel(QStringLiteral("Choose a CSV file with a heading line. Lines that repeat a customer already on file "
                                            "(same phone or e-mail) are skipped, so a file can be imported again safely."));
    intro->setWordWrap(true);
    intro->setProperty("dim", true);

    m_choose = new QPushButton(QStringLiteral("Choose File…"));
    m_choose->setAccessibleName(m_choose->text());
    m_choose->setAutoDefault(false);
    m_fileName = new QLabel(QStringLiteral("No file chosen"));
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setAccessibleName(QStringLiteral("File: %1").arg(m_fileName->text()));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_choose);
    fileRow->addWidget(m_fileName, 1);

    m_error = new ErrorBar;

    m_columnsBox = new QWidget;
    m_columnsForm = new QFormLayout(m_columnsBox);
    m_columnsForm->setContentsMargins(0, 0, 0, 0);
    auto* columnsScroll = new QScrollArea;
    columnsScroll->setWidget(m_columnsBox);
    columnsScroll->setWidgetResizable(true);
    columnsScroll->setFrameShape(QFrame::NoFrame);
    columnsScroll->setMinimumHeight(170);
    columnsScroll->setAccessibleName(QStringLiteral("Columns"));
    auto* columnsLabel = new QLabel(QStringLiteral("Columns"));
    columnsLabel->setProperty("dim", true);

    m_summary = new QLabel;
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    m_preview = new RowTableModel<ImportLine>(previewColumns(), this);
    m_table = new QTableView;
    m_table->setModel(m_preview);
    m_table->setAccessibleName(QStringLiteral("Preview"));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    for (int c = 0; c < m_preview->columnCount(); ++c)
        m_table->setColumnWidth(c, m_preview->headerData(c, Qt::Horizontal, TableRole::Width).toInt());
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_outcome = new QLabel;
    m_outcome->setTextFormat(Qt::PlainText);
    m_outcome->setWordWrap(true);
    m_outcome->hide();

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setAccessibleName(close->text());
    close->setAutoDefault(false);
    m_import = new QPushButton(QStringLiteral("Import"));
    m_import->setAccessibleName(m_import->text());
    m_import->setProperty("variant", "primary");
    m_import->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(m_import);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addLayout(fileRow);
    layout->addWidget(m_error);
    layout->addWidget(columnsLabel);
    layout->addWidget(columnsScroll, 1);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 3);
    layout->addWidget(m_outcome);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    resize(1060, 720);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_choose, &QPushButton::clicked, this, &ImportDialog::chooseFile);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::submit);
    recompute();
}

QCoro::Task<> ImportDialog::chooseFile()
{
    QPointer<ImportDialog> self(this);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a CSV File"), QString(),
                                                      QStringLiteral("CSV files (*.csv *.txt);;All files (*)"));
    // The file dialog runs its own event loop, in which this one may have closed.
    if (self && !path.isEmpty())
        co_await openFile(path);
}

QCoro::Task<> ImportDialog::openFile(QString path)
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_choose->setEnabled(false);
    m_import->setEnabled(false);
    m_error->clear();
    const std::optional<ReadFile> read = co_await resultOf(this, QtConcurrent::run(readFile, path));
    if (!read)
        co_return;
    m_busy = false;
    m_choose->setEnabled(true);
    if (!read->failure.isEmpty()) {
        m_error->setError(read->failure);
        recompute();
        co_return;
    }
    showFile(QFileInfo(path).fileName(), read->csv);
}

void ImportDialog::showFile(const QString& name, const CsvFile& file)
{
    m_fileName->setText(name);
    m_fileName->setAccessibleName(QStringLiteral("File: %1").arg(name));
    m_outcome->hide();
    m_error->setError(file.error);
    const QStringList headings = file.records.isEmpty() ? QStringList() : file.records.first().cells;
    m_records = file.error.isEmpty() ? file.records.mid(1) : QList<CsvRecord>();
    m_columns = guessColumns(headings);

    qDeleteAll(m_boxes);
    m_boxes.clear();
    while (m_columnsForm->rowCount() > 0)
        m_columnsForm->removeRow(0);
    for (int c = 0; c < headings.size(); ++c) {
        const QString columnName = importColumnName(c, headings.at(c));
        const QString sample = m_records.isEmpty() ? QString() : m_records.first().cells.value(c).simplified();
        const QString text = sample.isEmpty() ? columnName : QStringLiteral("%1 (e.g. %2)").arg(columnName, sample.left(40));
        // A label with a buddy reads "&" as a shortcut mark; the file's own ampersands must show.
        auto* label = new QLabel(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        label->setTextFormat(Qt::PlainText);
        auto* box = new QComboBox;
        box->setAccessibleName(QStringLiteral("%1 imports as").arg(columnName));
        for (const ImportField f : importFields())
            box->addItem(importFieldLabel(f), int(f));
        box->setCurrentIndex(int(importFields().indexOf(m_columns.at(c))));
        label->setBuddy(box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, c, box](int index) {
            if (index >= 0)
                setColumnField(c, ImportField(box->itemData(index).toInt()));
        });
        m_columnsForm->addRow(label, box);
        m_boxes.append(box);
    }
    recompute();
    emit fileShown();
}

void ImportDialog::setColumnField(int column, ImportField field)
{
    if (column < 0 || column >= m_columns.size() || m_columns.at(column) == field)
        return;
    m_columns[column] = field;
    QComboBox* box = m_boxes.value(column);
    if (box) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(int(importFields().indexOf(field)));
    }
    recompute();
}

void ImportDialog::recompute()
{
    m_lines = importLines(m_records, m_columns, knownContacts(m_services.state.state().customers), latestImportYear());
    m_preview->setRows(m_lines.mid(0, kPreviewLines));
    const auto good = std::count_if(m_lines.begin(), m_lines.end(), [](const ImportLine& l) { return l.isGood(); });
    m_summary->setText(m_lines.isEmpty() ? QString() : importSummary(m_lines));
    m_summary->setAccessibleName(m_summary->text());
    m_summary->setVisible(!m_lines.isEmpty());
    m_import->setText(good == 1 ? QStringLiteral("Import 1 Line") : QStringLiteral("Import %1 Lines").arg(good));
    m_import->setAccessibleName(m_import->text());
    m_import->setEnabled(good > 0 && !m_busy);
}

QCoro::Task<> ImportDialog::submit()
{
    if (m_busy || m_lines.isEmpty())
        co_return;
    const QJsonObject body = importRequest(m_lines);
    const int skippedHere = int(std::count_if(m_lines.begin(), m_lines.end(), [](const ImportLine& l) { return !l.isGood(); }));
    m_busy = true;
    m_import->setEnabled(false);
    m_choose->setEnabled(false);
    m_error->clear();
    QPointer<ImportDialog> self(this);
    const Result<QJsonValue> answer =
        co_await guardedCall(m_services.state, m_services.api.post(QStringLiteral("/import/customers"), QJsonValue(body)));
    if (!self)
        co_return;
    m_busy = false;
    m_choose->setEnabled(true);
    if (answer.ok()) {
        const ImportOutcome outcome = importOutcome(answer.value().toObject(), skippedHere);
        m_outcome->setText(importOutcomeText(outcome));
        m_outcome->setAccessibleName(m_outcome->text());
        m_outcome->show();
        m_services.outbox.requestSync();
        emit imported(outcome);
    } else {
        m_error->setError(answer.error().message);
        m_import->setEnabled(true);
    }
    emit submitFinished();
}
