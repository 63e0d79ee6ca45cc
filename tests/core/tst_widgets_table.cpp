#include "testmain.h"
#include "core/widgets/rowtablemodel.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

struct Order {
    QString number;   // "RO 9"
    QString name;
    double total = 0;
    QString note;
};

enum Column { Number, Name, Total, Note };

QList<TableColumn<Order>> orderColumns()
{
    return {
        {"RO", [](const Order& o) { return o.number; }, [](const Order& o) { return QVariant(o.number); }, 90},
        {"Customer", [](const Order& o) { return o.name; }, [](const Order& o) { return QVariant(o.name); }},
        {"Total", [](const Order& o) { return QString::number(o.total); },
         [](const Order& o) { return QVariant(o.total); }, 0, Qt::AlignRight},
        {"Note", [](const Order& o) { return o.note; }},
    };
}

// A table on screen over a model of orders, with the model tester watching both layers.
struct TableFixture {
    explicit TableFixture(const QList<Order>& orders)
        : model(orderColumns())
    {
        model.setRows(orders);
        table.setSourceModel(&model);
        modelTester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            table.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.resize(700, 400);
        table.show();
    }

    // The given column's display texts, top to bottom.
    QStringList shown(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table.proxy()->rowCount(); ++row)
            texts << table.proxy()->index(row, column).data().toString();
        return texts;
    }

    QString headerText(int column) const
    {
        return table.proxy()->headerData(column, Qt::Horizontal).toString();
    }

    void clickHeader(int column)
    {
        QHeaderView* header = table.horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    QPoint cellCentre(int proxyRow) const
    {
        return table.visualRect(table.proxy()->index(proxyRow, 0)).center();
    }

    RowTableModel<Order> model;
    SortableTable table;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

QList<Order> ordersNamed(const QStringList& names)
{
    QList<Order> orders;
    for (int i = 0; i < names.size(); ++i)
        orders.append({QStringLiteral("RO %1").arg(i + 1), names[i], double(i), {}});
    return orders;
}

// Notes which cells were painted as hovered.
class HoverRecorder : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.state & QStyle::State_MouseOver)
            hovered.insert({index.row(), index.column()});
        QStyledItemDelegate::paint(painter, option, index);
    }

    mutable QSet<std::pair<int, int>> hovered;
};

} // namespace

class TestWidgetsTable : public QObject {
    Q_OBJECT

private slots:
    void textOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("descending");

        QTest::newRow("digit runs by value")
            << QStringList{"RO 10", "RO 9", "RO 100", "RO 1"}
            << QStringList{"RO 1", "RO 9", "RO 10", "RO 100"}
            << QStringList{"RO 100", "RO 10", "RO 9", "RO 1"};
        QTest::newRow("case ignored")
            << QStringList{"delta", "Charlie", "bravo", "Alpha"}
            << QStringList{"Alpha", "bravo", "Charlie", "delta"}
            << QStringList{"delta", "Charlie", "bravo", "Alpha"};
        QTest::newRow("accents ignored")
            << QStringList{"Ortiz", "Ñúñez", "Nash", "Émile", "Evans"}
            << QStringList{"Émile", "Evans", "Nash", "Ñúñez", "Ortiz"}
            << QStringList{"Ortiz", "Ñúñez", "Nash", "Evans", "Émile"};
        QTest::newRow("ties keep the given order")
            << QStringList{"smith", "Adams", "SMITH", "Smith"}
            << QStringList{"Adams", "smith", "SMITH", "Smith"}
            << QStringList{"smith", "SMITH", "Smith", "Adams"};
        QTest::newRow("accented ties keep the given order")
            << QStringList{"José", "Jose", "JOSE"}
            << QStringList{"José", "Jose", "JOSE"}
            << QStringList{"José", "Jose", "JOSE"};
    }

    void textOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        TableFixture f(ordersNamed(names));

        f.table.setSort(Name, Qt::AscendingOrder);
        QCOMPARE(f.shown(Name), ascending);
        f.table.setSort(Name, Qt::DescendingOrder);
        QCOMPARE(f.shown(Name), descending);
        f.table.setSort(-1);
        QCOMPARE(f.shown(Name), names);
    }

    void numbersSortByValue()
    {
        QList<Order> orders;
        for (double total : {2.5, 100.0, -1.0, 2.25, 10.0})
            orders.append({"RO", "x", total, {}});
        TableFixture f(orders);

        f.table.setSort(Total);
        QCOMPARE(f.shown(Total), (QStringList{"-1", "2.25", "2.5", "10", "100"}));
    }

    void headerClicksCycleAndMark()
    {
        TableFixture f(ordersNamed({"b", "c", "a"}));
        QCOMPARE(f.table.sortColumn(), -1);
        QCOMPARE(f.headerText(Name), QStringLiteral("Customer"));

        const QList<std::pair<Qt::SortOrder, QString>> expected = {
            {Qt::AscendingOrder, "Customer ▲"},
            {Qt::DescendingOrder, "Customer ▼"},
            {Qt::AscendingOrder, "Customer ▲"},
        };
        for (const auto& [order, header] : expected) {
            f.clickHeader(Name);
            QCOMPARE(f.table.sortColumn(), int(Name));
            QCOMPARE(f.table.sortOrder(), order);
            QCOMPARE(f.headerText(Name), header);
            QCOMPARE(f.shown(Name).first(), order == Qt::AscendingOrder ? "a" : "c");
        }

        // Another column starts ascending and takes the mark.
        f.clickHeader(Number);
        f.clickHeader(Number);
        f.clickHeader(Total);
        QCOMPARE(f.table.sortColumn(), int(Total));
        QCOMPARE(f.table.sortOrder(), Qt::AscendingOrder);
        QCOMPARE(f.headerText(Number), QStringLiteral("RO"));
        QCOMPARE(f.headerText(Total), QStringLiteral("Total ▲"));

        // A column without a sort value ignores clicks.
        f.clickHeader(Note);
        QCOMPARE(f.table.sortColumn(), int(Total));
        QCOMPARE(f.headerText(Note), QStringLiteral("Note"));
    }

    void tiesFollowSourceOrderNotPreviousSort()
    {
        // Sorting by RO first reorders the rows; equal names must still come back in the
        // model's order, not in the order the previous sort left them.
        QList<Order> orders = {
            {"RO 3", "Lee", 0, {}},
            {"RO 1", "Lee", 0, {}},
            {"RO 2", "Kim", 0, {}},
            {"RO 4", "Lee", 0, {}},
        };
        TableFixture f(orders);
        f.table.setSort(Number, Qt::DescendingOrder);
        QCOMPARE(f.shown(Number), (QStringList{"RO 4", "RO 3", "RO 2", "RO 1"}));

        f.table.setSort(Name, Qt::AscendingOrder);
        QCOMPARE(f.shown(Number), (QStringList{"RO 2", "RO 3", "RO 1", "RO 4"}));
        f.table.setSort(Name, Qt::DescendingOrder);
        QCOMPARE(f.shown(Number), (QStringList{"RO 3", "RO 1", "RO 4", "RO 2"}));
    }

    void newRowsAreSortedByTheirOwnValues()
    {
        TableFixture f(ordersNamed({"b", "a"}));
        f.table.setSort(Name);
        QCOMPARE(f.shown(Name), (QStringList{"a", "b"}));

        // Same row count: prepared sort keys of the old rows must not survive the reset.
        f.model.setRows(ordersNamed({"al", "zed"}));
        QCOMPARE(f.shown(Name), (QStringList{"al", "zed"}));
        QCOMPARE(f.headerText(Name), QStringLiteral("Customer ▲"));
    }

    void editedAndAddedRowsSortByTheirNewValues()
    {
        // Prepared sort keys must follow every kind of change, not only resets.
        QStandardItemModel model;
        for (const char* text : {"b", "a", "c"})
            model.appendRow(new QStandardItem(QString::fromLatin1(text)));
        TableSortProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(0);
        auto shown = [&proxy] {
            QStringList texts;
            for (int row = 0; row < proxy.rowCount(); ++row)
                texts << proxy.index(row, 0).data().toString();
            return texts;
        };
        QCOMPARE(shown(), (QStringList{"a", "b", "c"}));

        model.item(1)->setText("z");
        QCOMPARE(shown(), (QStringList{"b", "c", "z"}));
        model.appendRow(new QStandardItem("Ä"));
        QCOMPARE(shown(), (QStringList{"Ä", "b", "c", "z"}));
        model.removeRow(0);   // "b"
        model.item(0)->setText("0");   // was "z"
        QCOMPARE(shown(), (QStringList{"0", "Ä", "c"}));
        proxy.sort(0, Qt::DescendingOrder);
        QCOMPARE(shown(), (QStringList{"c", "Ä", "0"}));
    }

    void rowActionsReportSourceRows()
    {
        TableFixture f(ordersNamed({"b", "c", "a"}));
        f.table.setSort(Name, Qt::DescendingOrder);   // shown: c (1), b (0), a (2)
        QSignalSpy selected(&f.table, &SortableTable::rowSelected);
        QSignalSpy opened(&f.table, &SortableTable::openRequested);
        QSignalSpy context(&f.table, &SortableTable::contextRequested);

        QTest::mouseClick(f.table.viewport(), Qt::LeftButton, {}, f.cellCentre(0));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 1);
        QCOMPARE(f.table.selectedSourceRow(), 1);

        // What a real double-click delivers: a click, then the double-click event.
        QTest::mouseClick(f.table.viewport(), Qt::LeftButton, {}, f.cellCentre(2));
        QTest::mouseDClick(f.table.viewport(), Qt::LeftButton, {}, f.cellCentre(2));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), 2);

        f.table.selectSourceRow(0);
        QTest::keyClick(&f.table, Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).at(0).toInt(), 0);

        const QPoint at = f.cellCentre(2);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, f.table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.table.viewport(), &rightClick);
        QCOMPARE(context.size(), 1);
        QCOMPARE(context.at(0).at(0).toInt(), 2);
        QCOMPARE(context.at(0).at(1).toPoint(), f.table.viewport()->mapToGlobal(at));
        QCOMPARE(f.table.selectedSourceRow(), 2);
    }

    void columnsShareByWeightAboveTheirMinimums_data()
    {
        QTest::addColumn<int>("viewportWidth");
        QTest::addColumn<QList<int>>("weights");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("scrolls");

        const QList<int> weighted{0, 2, 0, 1};
        QTest::newRow("narrow: minimums, scrolling") << 300 << weighted << QList<int>{80, 120, 100, 100} << true;
        QTest::newRow("just the minimums") << 400 << weighted << QList<int>{80, 120, 100, 100} << false;
        QTest::newRow("wide: shared 2 to 1") << 700 << weighted << QList<int>{80, 320, 100, 200} << false;
        QTest::newRow("a pixel over: no width lost") << 401 << weighted << QList<int>{80, 120, 100, 101} << false;
        QTest::newRow("all fixed: the last one fills")
            << 500 << QList<int>{0, 0, 0, 0} << QList<int>{80, 120, 100, 200} << false;
    }

    void columnsShareByWeightAboveTheirMinimums()
    {
        QFETCH(int, viewportWidth);
        QFETCH(QList<int>, weights);
        QFETCH(QList<int>, widths);
        QFETCH(bool, scrolls);
        TableFixture f(ordersNamed({"a", "b", "c"}));
        const QList<int> minimums{80, 120, 100, 100};
        for (int column = 0; column < minimums.size(); ++column)
            f.table.setColumnSizing(column, minimums[column], weights[column]);

        // Sized at another width first: the widths must follow the resize.
        const int frame = f.table.width() - f.table.viewport()->width();
        f.table.resize(1200, 400);
        f.table.resize(viewportWidth + frame, 400);
        QCOMPARE(f.table.viewport()->width(), viewportWidth);
        QCoreApplication::processEvents();

        auto shownWidths = [&f] {
            QList<int> shown;
            for (int column = 0; column < f.table.proxy()->columnCount(); ++column)
                shown << f.table.columnWidth(column);
            return shown;
        };
        QCOMPARE(shownWidths(), widths);
        QCOMPARE(f.table.horizontalScrollBar()->maximum() > 0, scrolls);

        // The sort mark was allowed for: sorting moves no column.
        f.table.setSort(Name);
        f.table.setSort(Number, Qt::DescendingOrder);
        QCOMPARE(shownWidths(), widths);
    }

    void columnsNeverCutTheirLabels()
    {
        TableFixture f(ordersNamed({"a"}));
        f.table.setColumnSizing(Name, 10, 0);
        f.table.resize(200, 300);
        f.table.setSort(Name);
        QVERIFY2(f.table.columnWidth(Name) >= f.table.horizontalHeader()->sectionSizeHint(Name),
                 qPrintable(QStringLiteral("%1 < %2").arg(f.table.columnWidth(Name))
                                .arg(f.table.horizontalHeader()->sectionSizeHint(Name))));
    }

    void hoverLightsTheWholeRow()
    {
        TableFixture f(ordersNamed({"b", "c", "a"}));
        f.table.setSort(Name);   // shown: a (2), b (0), c (1)
        auto* recorder = new HoverRecorder(&f.table);
        f.table.setItemDelegate(recorder);
        QVERIFY(QTest::qWaitForWindowExposed(&f.table));
        const int columns = f.table.proxy()->columnCount();
        auto hoveredCells = [&f, recorder] {
            recorder->hovered.clear();
            f.table.viewport()->repaint();
            return recorder->hovered;
        };

        // Sent straight to the viewport: the test pointer may carry state from other tests.
        const QList<std::pair<int, int>> steps = {{1, 0}, {1, columns - 1}, {2, 1}, {0, 2}};
        for (const auto& [row, column] : steps) {
            const QPoint at = f.table.visualRect(f.table.proxy()->index(row, column)).center();
            QMouseEvent move(QEvent::MouseMove, at, f.table.viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(f.table.viewport(), &move);
            QCOMPARE(f.table.hoveredSourceRow(), f.table.sourceRowAt(at));

            QSet<std::pair<int, int>> expected;
            for (int c = 0; c < columns; ++c)
                expected.insert({row, c});
            QCOMPARE(hoveredCells(), expected);
        }

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.table.viewport(), &leave);
        QCOMPARE(f.table.hoveredSourceRow(), -1);
        QVERIFY(hoveredCells().isEmpty());
    }

    void emptyContentReplacesTheTable()
    {
        TableFixture f({});
        auto* empty = new QLabel("No work orders");
        f.table.setEmptyContent(empty);
        QVERIFY(empty->isVisible());
        QVERIFY(!f.table.horizontalHeader()->isVisible());

        f.model.setRows(ordersNamed({"a"}));
        QVERIFY(!empty->isVisible());
        QVERIFY(f.table.horizontalHeader()->isVisible());

        f.model.setRows({});
        QVERIFY(empty->isVisible());
    }

    void sortsTwentyThousandRowsQuickly()
    {
        QList<Order> orders;
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 20000; ++i) {
            orders.append({QStringLiteral("RO %1").arg(random->bounded(100000)),
                           QStringLiteral("Customer %1").arg(random->bounded(5000)),
                           random->bounded(10000.0), {}});
        }
        TableFixture f(orders);
        f.modelTester.reset();   // the tester's own checks would dominate the timing
        f.proxyTester.reset();

        QElapsedTimer timer;
        timer.start();
        f.table.setSort(Number, Qt::AscendingOrder);
        f.table.setSort(Number, Qt::DescendingOrder);
        f.table.setSort(Total, Qt::AscendingOrder);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed()) + " ms"));

        for (int row = 1; row < f.table.proxy()->rowCount(); ++row) {
            QVERIFY(f.table.proxy()->index(row - 1, Total).data(TableRole::SortValue).toDouble()
                    <= f.table.proxy()->index(row, Total).data(TableRole::SortValue).toDouble());
        }
    }

    void sortsFortyThousandTextRowsQuickly()
    {
        // Mixed case, accents and digit runs, so that every comparison needs the full rules.
        const QStringList first = {"Émile", "josé", "Nash", "ñúñez", "Ortiz", "evans", "ZOE", "Ana"};
        auto orders = [&first](int seed) {
            QRandomGenerator random(seed);
            QList<Order> rows;
            for (int i = 0; i < 40000; ++i) {
                rows.append({QStringLiteral("RO %1").arg(random.bounded(100000)),
                             QStringLiteral("%1 Customer %2")
                                 .arg(first[random.bounded(first.size())])
                                 .arg(random.bounded(5000)),
                             random.bounded(10000.0), {}});
            }
            return rows;
        };
        TableFixture f(orders(1));
        f.modelTester.reset();
        f.proxyTester.reset();

        QElapsedTimer timer;
        timer.start();
        f.table.setSort(Name, Qt::AscendingOrder);
        const qint64 sorted = timer.restart();
        f.model.setRows(orders(2));   // as a search keystroke does
        const qint64 resorted = timer.elapsed();
        qInfo("40,000 rows: sort %lld ms, re-sort after reset %lld ms", sorted, resorted);
        QVERIFY2(sorted + resorted < 1000,
                 qPrintable(QStringLiteral("%1 ms + %2 ms").arg(sorted).arg(resorted)));

        // Still the reading order, with ties in source order.
        const TableSortProxy* proxy = f.table.proxy();
        for (int row = 1; row < proxy->rowCount(); ++row) {
            const QModelIndex before = proxy->index(row - 1, Name);
            const QModelIndex after = proxy->index(row, Name);
            const int order = proxy->compareValues(before.data(TableRole::SortValue),
                                                   after.data(TableRole::SortValue));
            QVERIFY(order < 0
                    || (order == 0 && proxy->mapToSource(before).row() < proxy->mapToSource(after).row()));
        }
    }
};

TAVREL_WIDGET_TEST_MAIN(TestWidgetsTable)
#include "tst_widgets_table.moc"
