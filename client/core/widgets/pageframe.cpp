#include "core/widgets/pageframe.h"

#include "core/widgets/elidedlabel.h"
#include "core/widgets/flowlayout.h"
#include "core/theme.h"

#include <QEvent>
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
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("pageHeader"));
    m_header->setMinimumHeight(60);
    auto* rows = new QVBoxLayout(m_header);
    rows->setContentsMargins(20, 10, 20, 10);
    rows->setSpacing(8);
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(12);
    m_bottomRow = new QHBoxLayout;
    m_bottomRow->setSpacing(12);
    rows->addLayout(m_topRow);
    rows->addLayout(m_bottomRow);

    m_back = new QToolButton(m_header);
    m_back->setIcon(backIcon());
    m_back->setToolTip(tr("Back"));
    m_back->setAccessibleName(tr("Back"));
    m_back->setProperty("iconOnly", true);
    m_back->setAutoRaise(true);
    m_back->setVisible(false);
    connect(m_back, &QToolButton::clicked, this, &PageFrame::backRequested);
    m_topRow->addWidget(m_back, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidedLabel(title, m_header);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_subtitle = new QLabel(m_header);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    m_subtitle->setVisible(false);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_topRow->addLayout(titles, 1);

    m_centreHolder = new QWidget(m_header);
    m_centre = new QHBoxLayout(m_centreHolder);
    m_centre->setContentsMargins(0, 0, 0, 0);
    m_centre->setSpacing(0);
    m_centreHolder->setVisible(false);

    m_actionsHolder = new QWidget(m_header);
    m_actions = new FlowLayout(m_actionsHolder, Qt::AlignRight);
    auto policy = m_actionsHolder->sizePolicy();
    policy.setHeightForWidth(true);
    m_actionsHolder->setSizePolicy(policy);

    place(HeaderArrangement::OneRow);
    // Sizes and contents of the header's parts decide where they go.
    for (QWidget* watched : {static_cast<QWidget*>(m_header), m_centreHolder, m_actionsHolder})
        watched->installEventFilter(this);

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
    layout->addWidget(m_header);
    layout->addWidget(m_scroll, 1);
}

QString PageFrame::title() const { return m_title->text(); }

void PageFrame::setTitle(const QString& title)
{
    m_title->setText(title);
    arrangeHeader();
    m_title->setToolTip(title);
    m_scroll->setAccessibleName(title);
}

void PageFrame::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    arrangeHeader();
}

void PageFrame::setBackButtonVisible(bool visible)
{
    m_back->setVisible(visible);
    arrangeHeader();
}

void PageFrame::setCentre(QWidget* centre)
{
    while (QLayoutItem* item = m_centre->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (centre)
        m_centre->addWidget(centre);
    m_centreHolder->setVisible(centre != nullptr);
    arrangeHeader();
}

void PageFrame::addHeaderAction(QWidget* action)
{
    m_actions->addWidget(action);
    arrangeHeader();
}

bool PageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || (watched == m_header && event->type() == QEvent::Resize))
        arrangeHeader();
    return QWidget::eventFilter(watched, event);
}

void PageFrame::arrangeHeader()
{
    if (m_arranging)
        return;
    const QMargins margins = m_header->layout()->contentsMargins();
    const int room = m_header->width() - margins.left() - margins.right();
    const int gap = m_topRow->spacing();

    m_title->ensurePolished();
    m_subtitle->ensurePolished();
    int title = m_title->sizeHint().width();
    if (!m_subtitle->isHidden())
        title = qMax(title, m_subtitle->sizeHint().width());
    if (!m_back->isHidden())
        title += m_back->sizeHint().width() + gap;
    auto claim = [gap](QWidget* part) {
        const int width = part->isHidden() ? 0 : part->sizeHint().width();
        return width > 0 ? width + gap : 0;
    };
    const int centre = claim(m_centreHolder);
    const int actions = claim(m_actionsHolder);

    HeaderArrangement arrangement = HeaderArrangement::AllBelow;
    if (title + centre + actions <= room)
        arrangement = HeaderArrangement::OneRow;
    else if (title + actions <= room)
        arrangement = HeaderArrangement::CentreBelow;

    // Below the title, the centre content stays whole beside the actions (which wrap) as long
    // as there is room for it; only then does it shrink.
    const int actionsMinimum = m_actionsHolder->isHidden() ? 0 : m_actionsHolder->minimumSizeHint().width();
    const bool centreWhole = centre + actionsMinimum <= room;
    const QSizePolicy::Policy centrePolicy = centreWhole ? QSizePolicy::Fixed : QSizePolicy::Preferred;
    if (m_centreHolder->sizePolicy().horizontalPolicy() != centrePolicy)
        m_centreHolder->setSizePolicy(centrePolicy, QSizePolicy::Preferred);
    if (arrangement != m_arrangement)
        place(arrangement);
}

void PageFrame::place(HeaderArrangement arrangement)
{
    m_arranging = true;
    m_arrangement = arrangement;
    m_topRow->removeWidget(m_centreHolder);
    m_topRow->removeWidget(m_actionsHolder);
    while (QLayoutItem* item = m_bottomRow->takeAt(0))
        delete item;   // the widgets stay; only their places go

    switch (arrangement) {
    case HeaderArrangement::OneRow:
        m_topRow->addWidget(m_centreHolder, 0, Qt::AlignVCenter);
        m_topRow->addWidget(m_actionsHolder, 0, Qt::AlignVCenter);
        break;
    case HeaderArrangement::CentreBelow:
        m_topRow->addWidget(m_actionsHolder, 0, Qt::AlignVCenter);
        m_bottomRow->addWidget(m_centreHolder);
        m_bottomRow->addStretch(1);
        break;
    case HeaderArrangement::AllBelow:
        m_bottomRow->addWidget(m_centreHolder);
        m_bottomRow->addStretch(1);
        m_bottomRow->addWidget(m_actionsHolder, 0, Qt::AlignVCenter);
        break;
    }
    m_header->layout()->activate();
    m_arranging = false;
}

void PageFrame::setBody(QWidget* body)
{
    delete m_body;
    m_body = body;
    if (body)
        m_bodyLayout->addWidget(body, 1);
}

void PageFrame::setBodyMargins(const QMargins& margins) { m_bodyLayout->setContentsMargins(margins); }
