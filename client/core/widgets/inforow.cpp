#include "core/widgets/inforow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr QChar zeroWidthSpace(0x200B);

// QLabel wraps only at word boundaries; long unbroken runs (e-mail addresses, web
// addresses) get invisible break opportunities so they wrap instead of widening the page.
QString breakableText(const QString& text)
{
    constexpr int longRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (QChar c : text) {
        out.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (run >= longRun && run % 12 == 0)
            out.append(zeroWidthSpace);
    }
    return out;
}

// Static text whose name is the caption and whose value (and readable text) is what it shows.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueLabelAccessible(ValueLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString caption = label()->caption();
            return caption.isEmpty() ? label()->spokenValue() : caption;
        }
        case QAccessible::Value:
            return label()->spokenValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // Read-only text: no selection, no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return label()->spokenValue().mid(start, end - start); }
    int characterCount() const override { return int(label()->spokenValue().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    ValueLabel* label() const { return static_cast<ValueLabel*>(widget()); }
};

QAccessibleInterface* valueLabelAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ValueLabel"))
        if (auto* label = qobject_cast<ValueLabel*>(object))
            return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(const QString& caption, QWidget* parent)
    : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
    setCaption(caption);
}

void ValueLabel::setValue(const QString& value)
{
    if (value == text())
        return;
    setText(value);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, spokenValue());
        QAccessible::updateAccessibility(&event);
    }
}

QString ValueLabel::spokenValue() const
{
    QString value = text();
    value.remove(zeroWidthSpace);
    return value;
}

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("infoRowLabel"));
    m_label->setFixedWidth(150);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_value = new ValueLabel(label, this);
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setBuddy(m_value);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_value, 1);
    setValue(value);
}

QString InfoRow::label() const { return m_label->text(); }

void InfoRow::setLabel(const QString& label)
{
    m_label->setText(label);
    m_value->setCaption(label);
}

void InfoRow::setValue(const QString& value)
{
    m_valueText = value;
    m_value->setValue(breakableText(value));
}
