#include "libraries/entryfields.h"

#include "core/files.h"
#include "core/theme.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "core/widgets/inforow.h"
#include "libraries/libraryrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kNumberWidth = 140;
constexpr int kDateWidth = 180;
const QDate kNoDate(1900, 1, 1);

QString emptyMark() { return QStringLiteral("—"); }

constexpr QChar kBreak(0x200B);

// QLabel wraps only between words: a long unbroken run (a part number, an address) gets
// invisible break opportunities so it wraps instead of widening the page; a link may break
// anywhere.
QString breakable(const QString& text, bool anywhere)
{
    QString out;
    out.reserve(text.size() * (anywhere ? 2 : 1));
    int run = 0;
    for (QChar c : text) {
        out.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (anywhere || run % 16 == 0)
            out.append(kBreak);
    }
    return out;
}

// The grey of an empty value: darker than the dim text.
QString emptyCss()
{
    return QStringLiteral("color: %1;").arg(Theme::css(Theme::withAlpha(Theme::textDim, 0.55)));
}

// A strip under a text area that drags its height, as a browser's resizable text area does.
class HeightGrip : public QWidget {
public:
    explicit HeightGrip(QWidget* target, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_target(target)
    {
        setFixedHeight(8);
        setCursor(Qt::SizeVerCursor);
        setToolTip(QStringLiteral("Drag to resize"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_startY = event->globalPosition().y();
        m_startHeight = m_target->height();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int height = m_startHeight + int(event->globalPosition().y() - m_startY);
        m_target->setFixedHeight(std::max(m_target->fontMetrics().lineSpacing() * 2 + 12, height));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Theme::border, 2, Qt::SolidLine, Qt::RoundCap));
        const int x = width() - 14;
        painter.drawLine(x, 3, x + 10, 3);
        painter.drawLine(x + 3, 6, x + 10, 6);
    }

private:
    QWidget* m_target;
    double m_startY = 0;
    int m_startHeight = 0;
};

QToolButton* rowButton(const QString& text, const QString& tip, bool enabled)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setProperty("iconOnly", true);
    button->setEnabled(enabled);
    return button;
}

} // namespace

EntryValueView::EntryValueView(const TemplateField& field, const QJsonValue& value, QWidget* parent)
    : QWidget(parent)
    , m_text(valueText(value))
{
    m_label = new ValueLabel(field.label);
    m_label->setWordWrap(true);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_anywhere = field.type == QLatin1String("link");
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_label);

    if (m_text.isEmpty()) {
        m_label->setValue(emptyMark());
        m_label->setStyleSheet(emptyCss());
        return;
    }
    if (field.type == QLatin1String("link")) {
        m_address = linkAddress(m_text);
        m_label->setTextInteractionFlags(Qt::NoTextInteraction);
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::navyBright)));
        m_label->setCursor(Qt::PointingHandCursor);
        m_label->setFocusPolicy(Qt::StrongFocus);
        m_label->setToolTip(m_address);
        m_label->installEventFilter(this);
    }
    if (needsShowMore(m_text)) {
        m_more = new QPushButton;
        m_more->setProperty("link", true);
        m_more->setProperty("small", true);
        m_more->setAccessibleDescription(field.label);
        connect(m_more, &QPushButton::clicked, this, [this] { show(!m_expanded); });
        layout->addWidget(m_more, 0, Qt::AlignLeft);
        show(false);
        return;
    }
    m_label->setValue(breakable(field.type == QLatin1String("number") ? withUnit(m_text, field.unit) : m_text, m_anywhere));
}

void EntryValueView::show(bool expanded)
{
    m_expanded = expanded;
    m_label->setValue(breakable(expanded ? m_text : firstLines(m_text), m_anywhere));
    // A long line wraps; four lines of it are all that show until "Show more".
    m_label->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : m_label->fontMetrics().lineSpacing() * 4 + 2);
    m_more->setText(expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    m_more->setAccessibleName(m_more->text());
}

bool EntryValueView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && !m_address.isEmpty()) {
        const bool clicked = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                             || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
        if (clicked || key) {
            openExternal(m_address);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* entryFieldEditor(const TemplateField& field, const QJsonValue& value,
                          std::function<void(const QJsonValue&)> changed, QWidget* parent)
{
    const QString& type = field.type;
    const QString text = valueText(value);
    if (type == QLatin1String("longtext")) {
        auto* holder = new QWidget(parent);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QPlainTextEdit* edit = FormFields::shortText(3);
        edit->setPlainText(text);
        edit->setAccessibleName(field.label);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                         [edit, changed] { changed(edit->toPlainText()); });
        layout->addWidget(edit);
        layout->addWidget(new HeightGrip(edit));
        holder->setFocusProxy(edit);
        return holder;
    }
    if (type == QLatin1String("number")) {
        auto* holder = new QWidget(parent);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* edit = new QLineEdit(text);
        edit->setFixedWidth(kNumberWidth);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setAccessibleName(field.label);
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [changed](const QString& typed) { changed(valueFromInput(QStringLiteral("number"), typed)); });
        layout->addWidget(edit);
        if (const QString unit = field.unit.value_or(QString()).trimmed(); !unit.isEmpty()) {
            auto* unitLabel = new QLabel(unit);
            unitLabel->setProperty("dim", true);
            layout->addWidget(unitLabel);
        }
        layout->addStretch(1);
        holder->setFocusProxy(edit);
        return holder;
    }
    if (type == QLatin1String("bool")) {
        auto* box = new QCheckBox(parent);
        box->setChecked(value.toBool());
        box->setAccessibleName(field.label);
        QObject::connect(box, &QCheckBox::toggled, box, [changed](bool on) { changed(on); });
        return box;
    }
    if (type == QLatin1String("select")) {
        auto* box = new QComboBox(parent);
        box->setAccessibleName(field.label);
        box->addItem(emptyMark());
        box->addItems(field.options);
        // A value no longer among the choices still shows rather than reading as none.
        if (!text.isEmpty() && box->findText(text) < 0)
            box->addItem(text);
        box->setCurrentIndex(text.isEmpty() ? 0 : box->findText(text));
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, changed](int index) {
            changed(index <= 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(box->itemText(index)));
        });
        return box;
    }
    if (type == QLatin1String("date")) {
        auto* holder = new QWidget(parent);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* edit = new QDateEdit;
        edit->setFixedWidth(kDateWidth);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kNoDate);
        // The earliest date stands for "none", so a date can be cleared.
        edit->setSpecialValueText(emptyMark());
        const QDate date = QDate::fromString(text, Qt::ISODate);
        edit->setDate(date.isValid() ? date : kNoDate);
        edit->setAccessibleName(field.label);
        QObject::connect(edit, &QDateEdit::dateChanged, edit, [changed](const QDate& d) {
            changed(d <= kNoDate ? QJsonValue(QJsonValue::Null) : QJsonValue(d.toString(Qt::ISODate)));
        });
        auto* clear = rowButton(QStringLiteral("✕"), QStringLiteral("Clear ") + field.label, true);
        QObject::connect(clear, &QToolButton::clicked, edit, [edit] { edit->setDate(kNoDate); });
        layout->addWidget(edit);
        layout->addWidget(clear);
        layout->addStretch(1);
        holder->setFocusProxy(edit);
        return holder;
    }
    auto* edit = new QLineEdit(text, parent);
    edit->setAccessibleName(field.label);
    if (type == QLatin1String("link"))
        edit->setPlaceholderText(QStringLiteral("https://"));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [changed](const QString& typed) { changed(typed); });
    return edit;
}

EntryTableBlock::EntryTableBlock(const TemplateSection& section, QList<QJsonObject> rows, bool editing,
                                 std::function<void(const QList<QJsonObject>&)> rowsChanged, QWidget* parent)
    : Section(section.title, parent)
    , m_section(section)
    , m_rows(std::move(rows))
    , m_editing(editing)
    , m_rowsChanged(std::move(rowsChanged))
{
    if (m_editing) {
        m_addRow = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text, 14), QStringLiteral("Add row"));
        m_addRow->setAccessibleName(QStringLiteral("Add row to ") + section.title);
        connect(m_addRow, &QPushButton::clicked, this, &EntryTableBlock::addRow);
        addHeaderAction(m_addRow);
    }
    rebuild();
}

void EntryTableBlock::rebuild()
{
    if (m_grid) {
        bodyLayout()->removeWidget(m_grid);
        m_grid->hide();
        m_grid->deleteLater();
    }
    if (!m_editing && m_rows.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Nothing yet."));
        none->setProperty("dim", true);
        m_grid = none;
        addBodyWidget(m_grid);
        return;
    }
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(6);
    const QList<TemplateField>& columns = m_section.fields;
    for (int c = 0; c < columns.size(); ++c) {
        auto* header = new QLabel(columns[c].label);
        header->setProperty("dim", true);
        header->setProperty("small", true);
        layout->addWidget(header, 0, c, Qt::AlignTop);
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        const QJsonObject& row = m_rows[r];
        for (int c = 0; c < columns.size(); ++c) {
            const TemplateField& column = columns[c];
            const QJsonValue value = row.value(column.key);
            QWidget* cell = nullptr;
            const QString name = QStringLiteral("%1, row %2").arg(column.label).arg(r + 1);
            if (!m_editing) {
                auto* view = new EntryValueView(column, value);
                // A cell takes the width its value needs; the table scrolls sideways instead.
                view->label()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                cell = view;
            } else if (column.type == QLatin1String("bool")) {
                auto* box = new QCheckBox;
                box->setChecked(value.toBool());
                box->setAccessibleName(name);
                connect(box, &QCheckBox::toggled, this, [this, r, key = column.key](bool on) { setCell(r, key, on); });
                cell = box;
            } else {
                auto* edit = new QLineEdit(valueText(value));
                edit->setAccessibleName(name);
                edit->setMinimumWidth(110);
                connect(edit, &QLineEdit::textEdited, this, [this, r, key = column.key, type = column.type](const QString& text) {
                    setCell(r, key, valueFromInput(type, text, true));
                });
                cell = edit;
            }
            layout->addWidget(cell, r + 1, c, Qt::AlignTop);
        }
        if (m_editing) {
            auto* buttons = new QWidget;
            auto* line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(2);
            const int count = int(m_rows.size());
            QToolButton* up = rowButton(QStringLiteral("↑"), QStringLiteral("Move row %1 up").arg(r + 1), r > 0);
            QToolButton* down = rowButton(QStringLiteral("↓"), QStringLiteral("Move row %1 down").arg(r + 1), r < count - 1);
            QToolButton* remove = rowButton(QStringLiteral("✕"), QStringLiteral("Remove row %1").arg(r + 1), true);
            // After the click: the buttons go with the rebuild.
            connect(up, &QToolButton::clicked, this, [this, r] { QTimer::singleShot(0, this, [this, r] { moveRow(r, -1); }); });
            connect(down, &QToolButton::clicked, this, [this, r] { QTimer::singleShot(0, this, [this, r] { moveRow(r, 1); }); });
            connect(remove, &QToolButton::clicked, this, [this, r] { QTimer::singleShot(0, this, [this, r] { removeRow(r); }); });
            line->addWidget(up);
            line->addWidget(down);
            line->addWidget(remove);
            layout->addWidget(buttons, r + 1, int(columns.size()), Qt::AlignTop);
        }
    }
    layout->setColumnStretch(int(columns.size()) + (m_editing ? 1 : 0), 1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->setAccessibleName(m_section.title);
    m_grid = scroll;
    addBodyWidget(m_grid);
}

void EntryTableBlock::addRow()
{
    m_rows.append(QJsonObject());
    m_rowsChanged(m_rows);
    rebuild();
}

void EntryTableBlock::moveRow(int row, int by)
{
    const int to = row + by;
    if (row < 0 || row >= m_rows.size() || to < 0 || to >= m_rows.size())
        return;
    m_rows.move(row, to);
    m_rowsChanged(m_rows);
    rebuild();
}

void EntryTableBlock::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    m_rowsChanged(m_rows);
    rebuild();
}

void EntryTableBlock::setCell(int row, const QString& key, const QJsonValue& value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].insert(key, value);
    m_rowsChanged(m_rows);
}
