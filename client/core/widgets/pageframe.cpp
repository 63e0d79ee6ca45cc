#include "core/widgets/pageframe.h"

#include "core/widgets/elidedlabel.h"
#include "core/widgets/flowlayout.h"
#include "core/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon backIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::text, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(19, 7), QPointF(10, 16), QPointF(19, 25)}));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

PageFrame::PageFrame(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("pageHeader"));
    header->setMinimumHeight(60);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);

    m_back = new QToolButton(header);
    m_back->setIcon(backIcon());
    m_back->setToolTip(tr("Back"));
    m_back->setAccessibleName(tr("Back"));
    m_back->setProperty("iconOnly", true);
    m_back->setAutoRaise(true);
    m_back->setVisible(false);
    connect(m_back, &QToolButton::clicked, this, &PageFrame::backRequested);
    row->addWidget(m_back, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidedLabel(title, header);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    m_subtitle->setVisible(false);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);

    m_centre = new QHBoxLayout;
    m_centre->setSpacing(0);
    row->addLayout(m_centre);

    auto* actions = new QWidget(header);
    m_actions = new FlowLayout(actions, Qt::AlignRight);
    auto policy = actions->sizePolicy();
    policy.setHeightForWidth(true);
    actions->setSizePolicy(policy);
    row->addWidget(actions, 0, Qt::AlignVCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the focus to scroll by keyboard; it is announced by the page's title.
    m_scroll->setAccessibleName(title);
    auto* bodyHolder = new QWidget;
    m_bodyLayout = new QVBoxLayout(bodyHolder);
    m_bodyLayout->setContentsMargins(20, 16, 20, 20);
    m_scroll->setWidget(bodyHolder);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_scroll, 1);
}

QString PageFrame::title() const { return m_title->text(); }

void PageFrame::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setToolTip(title);
    m_scroll->setAccessibleName(title);
}

void PageFrame::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void PageFrame::setBackButtonVisible(bool visible) { m_back->setVisible(visible); }

void PageFrame::setCentre(QWidget* centre)
{
    while (QLayoutItem* item = m_centre->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (centre)
        m_centre->addWidget(centre);
}

void PageFrame::addHeaderAction(QWidget* action) { m_actions->addWidget(action); }

void PageFrame::setBody(QWidget* body)
{
    delete m_body;
    m_body = body;
    if (body)
        m_bodyLayout->addWidget(body, 1);
}

void PageFrame::setBodyMargins(const QMargins& margins) { m_bodyLayout->setContentsMargins(margins); }
