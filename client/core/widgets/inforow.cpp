#include "core/widgets/inforow.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// QLabel wraps only at word boundaries; long unbroken runs (e-mail addresses, web
// addresses) get invisible break opportunities so they wrap instead of widening the page.
QString breakableText(const QString& text)
{
    constexpr int longRun = 24;
    constexpr QChar zeroWidthSpace(0x200B);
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

} // namespace

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("infoRowLabel"));
    m_label->setFixedWidth(150);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_value = new QLabel(this);
    m_value->setWordWrap(true);
    m_value->setTextFormat(Qt::PlainText);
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
    m_value->setAccessibleName(label);
}

void InfoRow::setValue(const QString& value)
{
    m_valueText = value;
    m_value->setText(breakableText(value));
    m_value->setAccessibleName(m_label->text());
    m_value->setAccessibleDescription(value);
}
