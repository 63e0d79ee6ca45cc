#include "testmain.h"
#include "core/widgets/rowtablemodel.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

struct Order {
    QString number;   // "RO 9"
    QString name;
    double total = 0;
    QString note;
    qint64 id = 0;

    bool operator==(const Order&) const = default;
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

// A table model that counts what is read of it, by role.
class CountingModel : public RowTableModel<Order> {
public:
    using RowTableModel::RowTableModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        ++reads[role];
        return RowTableModel::data(index, role);
    }

    mutable QHash<int, int> reads;
};

Order randomOrder(QRandomGenerator& random, qint64 id)
{
    static const QStringList names = {"Ann Smith", "Émile Roy", "bob adams", "Ana", "SMITH", "Zoe", "Jo"};
    return {QStringLiteral("RO %1").arg(random.bounded(30)), names[random.bounded(int(names.size()))],
            double(random.bounded(5)) * 2.5, {}, id};
}

QList<Order> randomOrders(int count, int seed)
{
    QRandomGenerator random(seed);
    QList<Order> orders;
    for (int i = 0; i < count; ++i)
        orders.append(randomOrder(random, i + 1));
    return orders;
}

// A shown table over orders with ids and search texts, both layers under the model tester,
// and what it should show worked out from scratch.
struct CountingFixture {
    explicit CountingFixture(const QList<Order>& orders)
        : model(orderColumns())
    {
        model.setIdentity([](const Order& o) { return o.id; });
        model.setSearchText([](const Order& o) { return o.number + QLatin1Char(' ') + o.name; });
        model.setRows(orders);
        table.setSourceModel(&model);
        modelTester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            table.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.resize(700, 400);
        table.show();
    }

    void search(const QString& query)
    {
        this->query = query;
        table.proxy()->setSearch(query);
    }

    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        const TableSortProxy* proxy = table.proxy();
        for (int row = 0; row < proxy->rowCount(); ++row)
            ids << model.row(proxy->mapToSource(proxy->index(row, 0)).row()).id;
        return ids;
    }

    QList<qint64> expectedIds() const
    {
        const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = (model.row(row).number + QLatin1Char(' ') + model.row(row).name).toLower();
            if (std::all_of(words.cbegin(), words.cend(), [&text](const QString& w) { return text.contains(w); }))
                rows << row;
        }
        const TableSortProxy* proxy = table.proxy();
        const int column = proxy->sortColumn();
        if (column >= 0) {
            const bool ascending = proxy->sortOrder() == Qt::AscendingOrder;
            auto value = [this, column](int row) { return model.index(row, column).data(TableRole::SortValue); };
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                const int order = proxy->compareValues(value(a), value(b));
                return ascending ? order < 0 : order > 0;
            });
        }
        QList<qint64> ids;
        for (int row : std::as_const(rows))
            ids << model.row(row).id;
        return ids;
    }

    CountingModel model;
    SortableTable table;
    QString query;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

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

    void sortsManyRowsByValue()
    {
        QList<Order> orders;
        QRandomGenerator random(7);
        for (int i = 0; i < 20000; ++i) {
            orders.append({QStringLiteral("RO %1").arg(random.bounded(100000)),
                           QStringLiteral("Customer %1").arg(random.bounded(5000)), random.bounded(10000.0), {}});
        }
        TableFixture f(orders);
        f.modelTester.reset();   // its checks of every row after each signal take long
        f.proxyTester.reset();

        f.table.setSort(Number, Qt::AscendingOrder);
        f.table.setSort(Number, Qt::DescendingOrder);
        f.table.setSort(Total, Qt::AscendingOrder);
        for (int row = 1; row < f.table.proxy()->rowCount(); ++row) {
            QVERIFY(f.table.proxy()->index(row - 1, Total).data(TableRole::SortValue).toDouble()
                    <= f.table.proxy()->index(row, Total).data(TableRole::SortValue).toDouble());
        }
    }

    void sortsManyTextRowsInReadingOrder()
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

        f.table.setSort(Name, Qt::AscendingOrder);
        f.model.setRows(orders(2));   // replaced whole: sorted again from the new values

        // Still the reading order, with ties in source order.
        const TableSortProxy* proxy = f.table.proxy();
        QCOMPARE(proxy->rowCount(), 40000);
        for (int row = 1; row < proxy->rowCount(); ++row) {
            const QModelIndex before = proxy->index(row - 1, Name);
            const QModelIndex after = proxy->index(row, Name);
            const int order = proxy->compareValues(before.data(TableRole::SortValue),
                                                   after.data(TableRole::SortValue));
            QVERIFY(order < 0
                    || (order == 0 && proxy->mapToSource(before).row() < proxy->mapToSource(after).row()));
        }
    }

    void keystrokesOnlyScanTheTexts()
    {
        CountingFixture f(randomOrders(3000, 11));
        f.table.setSort(Name, Qt::AscendingOrder);
        f.table.setSort(Total, Qt::DescendingOrder);
        QSignalSpy sourceResets(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy sourceLayouts(&f.model, &QAbstractItemModel::layoutChanged);
        QSignalSpy proxyResets(f.table.proxy(), &QAbstractItemModel::modelReset);

        // The first search reads each row's text once; typing on reads nothing of the model.
        f.search(QStringLiteral("m"));
        QCOMPARE(f.model.reads.value(TableRole::SearchText), f.model.rowCount());
        for (const char* typed : {"s", "sm", "smith ro", "smith ro 1", "smith ro", "", "É", "émile 2", "ro  "}) {
            f.model.reads.clear();
            f.search(QString::fromUtf8(typed));
            QCOMPARE(f.model.reads.value(TableRole::SearchText), 0);
            QCOMPARE(f.model.reads.value(TableRole::SortValue), 0);
            QCOMPARE(f.shownIds(), f.expectedIds());
            QCOMPARE(f.table.verticalHeader()->count(), f.table.proxy()->rowCount());   // the view follows
        }
        // A column sorted before keeps its order: sorting by it again reads no value.
        f.model.reads.clear();
        f.table.setSort(Name, Qt::DescendingOrder);
        QCOMPARE(f.model.reads.value(TableRole::SortValue), 0);
        QCOMPARE(f.shownIds(), f.expectedIds());

        QCOMPARE(sourceResets.size(), 0);
        QCOMPARE(sourceLayouts.size(), 0);
        QCOMPARE(proxyResets.size(), 0);
    }

    void followsRowChanges_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("query");

        QTest::newRow("source order") << -1 << Qt::AscendingOrder << QString();
        QTest::newRow("names ascending") << int(Name) << Qt::AscendingOrder << QString();
        QTest::newRow("names descending, searching") << int(Name) << Qt::DescendingOrder << QStringLiteral("a");
        QTest::newRow("totals descending") << int(Total) << Qt::DescendingOrder << QString();
        QTest::newRow("numbers ascending, two words") << int(Number) << Qt::AscendingOrder << QStringLiteral("ro 1");
    }

    void followsRowChanges()
    {
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, query);
        // Few distinct names and totals, so that ties are everywhere.
        CountingFixture f(randomOrders(60, 3));
        f.table.setSort(sortColumn, order);
        f.search(query);
        QSignalSpy sourceResets(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy proxyResets(f.table.proxy(), &QAbstractItemModel::modelReset);

        QRandomGenerator random(sortColumn * 10 + int(order) + int(query.size()));
        qint64 nextId = 1000;
        for (int step = 0; step < 120; ++step) {
            QList<Order> rows = f.model.rows();
            QString what;
            switch (random.bounded(8)) {
            case 0: {   // new orders somewhere
                what = QStringLiteral("insert");
                const int count = 1 + random.bounded(3);
                const int at = random.bounded(int(rows.size()) + 1);
                for (int i = 0; i < count; ++i)
                    rows.insert(at, randomOrder(random, nextId++));
                break;
            }
            case 1:
            case 2: {   // orders gone
                what = QStringLiteral("remove");
                for (int i = 0; i < 1 + random.bounded(3) && rows.size() > 1; ++i)
                    rows.removeAt(random.bounded(int(rows.size())));
                break;
            }
            case 3:
            case 4: {   // orders changed, most often their sort value
                what = QStringLiteral("change");
                for (int i = 0; i < 1 + random.bounded(4); ++i) {
                    Order& changed = rows[random.bounded(int(rows.size()))];
                    const Order other = randomOrder(random, 0);
                    changed.name = other.name;
                    changed.total = other.total;
                    if (random.bounded(2))
                        changed.number = other.number;
                }
                break;
            }
            case 5:   // the same records in another order
                what = QStringLiteral("reorder");
                std::shuffle(rows.begin(), rows.end(), random);
                break;
            case 6: {   // typing while the rows change
                what = QStringLiteral("search");
                const QStringList queries = {{}, "a", "an", "ro 1", "smith", "e", "o"};
                f.search(queries[random.bounded(int(queries.size()))]);
                break;
            }
            case 7: {
                what = QStringLiteral("sort");
                const int columns[] = {-1, Number, Name, Total};
                f.table.setSort(columns[random.bounded(4)],
                                random.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
                break;
            }
            }
            f.model.setRows(rows);
            QVERIFY2(f.shownIds() == f.expectedIds(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(what)));
            QCOMPARE(f.table.verticalHeader()->count(), f.table.proxy()->rowCount());
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(sourceResets.size(), 0);
        QCOMPARE(proxyResets.size(), 0);
    }

    void selectionFollowsItsRecord()
    {
        CountingFixture f(randomOrders(40, 5));
        f.table.setSort(Name, Qt::AscendingOrder);
        QList<Order> rows = f.model.rows();
        rows[10].name = QStringLiteral("Mallory");
        f.model.setRows(rows);
        const qint64 id = rows[10].id;
        f.table.selectSourceRow(10);
        auto selectedId = [&f] {
            const int row = f.table.selectedSourceRow();
            return row < 0 ? qint64(-1) : f.model.row(row).id;
        };

        rows.prepend(randomOrder(*QRandomGenerator::global(), 500));   // a row before it
        f.model.setRows(rows);
        QCOMPARE(selectedId(), id);
        rows.removeAt(3);
        rows.removeAt(20);
        f.model.setRows(rows);
        QCOMPARE(selectedId(), id);
        const auto at = std::find_if(rows.begin(), rows.end(), [id](const Order& o) { return o.id == id; });
        at->name = QStringLiteral("Aaron");   // moves to the top
        f.model.setRows(rows);
        QCOMPARE(selectedId(), id);
        QCOMPARE(f.shownIds().first(), id);
        std::reverse(rows.begin(), rows.end());
        f.model.setRows(rows);
        f.table.setSort(Total, Qt::DescendingOrder);
        QCOMPARE(selectedId(), id);
        f.search(QStringLiteral("aar"));
        QCOMPARE(selectedId(), id);
        f.search(QStringLiteral("zzz"));   // gone from view, and so from the selection
        QCOMPARE(selectedId(), qint64(-1));
    }

    void hiddenRowsStayOutOfSearchAndSort()
    {
        QStandardItemModel model;
        for (const char* text : {"b", "a", "c", "ab"}) {
            auto* item = new QStandardItem(QString::fromLatin1(text));
            model.appendRow(item);
        }
        TableSortProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        proxy.sort(0);
        auto shown = [&proxy] {
            QStringList texts;
            for (int row = 0; row < proxy.rowCount(); ++row)
                texts << proxy.index(row, 0).data().toString();
            return texts;
        };
        model.item(1)->setData(true, TableRole::Hidden);
        QCOMPARE(shown(), (QStringList{"ab", "b", "c"}));
        proxy.setSearch(QStringLiteral("A"));
        QCOMPARE(shown(), (QStringList{"ab"}));
        model.item(1)->setData(false, TableRole::Hidden);
        QCOMPARE(shown(), (QStringList{"a", "ab"}));
        model.item(3)->setText(QStringLiteral("zb"));   // no longer matches
        QCOMPARE(shown(), (QStringList{"a"}));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestWidgetsTable)
#include "tst_widgets_table.moc"
