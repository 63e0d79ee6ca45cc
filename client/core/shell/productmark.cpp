#include "core/shell/productmark.h"

#include "core/theme.h"

#include <QLabel>
#include <QVBoxLayout>

ProductMark::ProductMark(Size size, QWidget* parent)
    : QFrame(parent)
{
    const bool large = size == Size::Large;
    setAccessibleName(QStringLiteral("Tavrel"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(large ? 6 : 3);

    auto* mark = new QLabel(QStringLiteral("Tavrel"), this);
    mark->setObjectName(QStringLiteral("productMark"));
    QFont font = mark->font();
    font.setBold(true);
    font.setPixelSize(large ? 34 : 10);
    mark->setFont(font);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("productBar"));
    bar->setFixedSize(large ? 44 : 18, large ? 4 : 2);

    if (large) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mark);
        layout->addWidget(bar);
        return;
    }
    setObjectName(QStringLiteral("productBadge"));
    setFixedSize(40, 40);
    setStyleSheet(QStringLiteral("#productBadge { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border)));
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addStretch();
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch();
}
