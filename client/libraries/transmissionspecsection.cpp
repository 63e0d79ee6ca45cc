#include "libraries/transmissionspecsection.h"

#include "core/files.h"
#include "core/theme.h"
#include "core/widgets/icons.h"
#include "libraries/transmissionspecmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kDeleteColumnWidth = 40;
constexpr int kWidestColumn = 320;

QRect deleteIconRect(const QRect& cell)
{
    constexpr int side = 22;
    return QRect(cell.center().x() - side / 2 + 1, cell.top() + 4, side, side);
}

// Paints the "Open" links and the delete buttons, and answers clicks on them.
class SpecCellDelegate : public QStyledItemDelegate {
public:
    SpecCellDelegate(TransmissionSpecModel* model, TransmissionSpecTable* table)
        : QStyledItemDelegate(table)
        , m_model(model)
        , m_table(table)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool isDelete = index.column() == m_model->deleteColumn();
        const bool isLink = !index.data(TransmissionSpecModel::LinkRole).isNull();
        if (!isDelete && !isLink) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        painter->save();
        if (isDelete) {
            painter->setRenderHint(QPainter::Antialiasing);
            const bool hovered = option.state & QStyle::State_MouseOver;
            paintLineIcon(*painter, QStringLiteral("binSquare"), QRectF(deleteIconRect(option.rect)).adjusted(3, 3, -3, -3),
                          hovered ? Theme::red : Theme::textDim);
        } else {
            QFont font = option.font;
            font.setUnderline(true);
            painter->setFont(font);
            painter->setPen(Theme::navyBright);
            painter->drawText(linkRect(option), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const bool onDelete = index.column() == m_model->deleteColumn() && deleteIconRect(option.rect).contains(at);
        const QString link = index.data(TransmissionSpecModel::LinkRole).toString();
        const bool onLink = !link.isEmpty() && linkRect(option).contains(at);
        if (mouse->button() != Qt::LeftButton || (!onDelete && !onLink))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (type == QEvent::MouseButtonRelease) {
            if (onLink)
                openExternal(link);
            else
                emit m_table->deleteRequested(index.data(TransmissionSpecModel::RowIdRole).toLongLong());
        }
        // Swallowed whole, so the press neither selects nor opens the row.
        return true;
    }

private:
    static QRect linkRect(const QStyleOptionViewItem& option)
    {
        const QRect text = option.rect.adjusted(8, 4, -8, -4);
        return QRect(text.topLeft(), QSize(qMin(text.width(), option.fontMetrics.horizontalAdvance(QStringLiteral("Open"))),
                                           option.fontMetrics.height()));
    }

    TransmissionSpecModel* m_model;
    TransmissionSpecTable* m_table;
};

} // namespace

TransmissionSpecTable::TransmissionSpecTable(TransmissionSpecModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    setModel(model);
    setItemDelegate(new SpecCellDelegate(model, this));
    setAccessibleName(model->section().title);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setShowGrid(false);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
}

void TransmissionSpecTable::fitToRows()
{
    resizeColumnsToContents();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (column == m_model->deleteColumn())
            setColumnWidth(column, kDeleteColumnWidth);
        else if (columnWidth(column) > kWidestColumn)
            setColumnWidth(column, kWidestColumn);
    }
    // Measured over every column: resizeRowsToContents() sees only the columns in view, so a
    // note scrolled out of sight would be cut to one line.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        int height = verticalHeader()->minimumSectionSize();
        for (int column = 0; column < m_model->columnCount(); ++column) {
            option.rect = QRect(0, 0, columnWidth(column), 0);
            height = qMax(height, itemDelegate()->sizeHint(option, m_model->index(row, column)).height() + 8);
        }
        setRowHeight(row, height);
    }
    fitHeight();
}

void TransmissionSpecTable::showEvent(QShowEvent* event)
{
    // The style sheet's paddings arrive with polishing, after the first fit.
    fitToRows();
    QTableView::showEvent(event);
}

void TransmissionSpecTable::fitHeight()
{
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += rowHeight(row);
    if (horizontalHeader()->length() > viewport()->width())
        height += horizontalScrollBar()->sizeHint().height();
    setFixedHeight(height);
}

void TransmissionSpecTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The sideways scroll bar comes and goes with the width.
    fitHeight();
}

void TransmissionSpecTable::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->key() == Qt::Key_Delete && m_model->isDeletable()) {
        emit deleteRequested(current.data(TransmissionSpecModel::RowIdRole).toLongLong());
        return;
    }
    const QString link = current.data(TransmissionSpecModel::LinkRole).toString();
    if (!link.isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        openExternal(link);
        return;
    }
    QTableView::keyPressEvent(event);
}

TransmissionSpecSection::TransmissionSpecSection(const SpecSection& spec, QWidget* parent)
    : Section(spec.title, parent)
{
    m_add = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text), QStringLiteral("Add"));
    m_add->setAccessibleName(QStringLiteral("Add to ") + spec.title);
    m_add->setProperty("small", true);
    m_add->hide();
    addHeaderAction(m_add);

    m_model = new TransmissionSpecModel(spec, this);
    m_table = new TransmissionSpecTable(m_model);
    m_empty = new QLabel(QStringLiteral("Nothing yet."));
    m_empty->setProperty("dim", true);
    addBodyWidget(m_table);
    addBodyWidget(m_empty);

    connect(m_add, &QPushButton::clicked, this, &TransmissionSpecSection::addRequested);
    connect(m_table, &TransmissionSpecTable::deleteRequested, this, &TransmissionSpecSection::deleteRequested);
    setRows({});
}

const SpecSection& TransmissionSpecSection::spec() const
{
    return m_model->section();
}

void TransmissionSpecSection::setAdmin(bool admin)
{
    m_add->setVisible(admin);
    m_model->setDeletable(admin);
    m_table->fitToRows();
}

void TransmissionSpecSection::setRows(QList<QJsonObject> rows)
{
    m_model->setRows(std::move(rows));
    m_table->setVisible(hasRows());
    m_empty->setVisible(!hasRows());
    m_table->fitToRows();
}

bool TransmissionSpecSection::hasRows() const
{
    return m_model->rowCount() > 0;
}
