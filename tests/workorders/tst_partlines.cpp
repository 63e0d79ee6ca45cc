/*
 * Exercises the path from a shop job or stock part to a work order: rules that add, change and
 * remove lines, picker popovers that offer jobs and parts, and the table and totals that show the
 * result. The rule tests pass a WorkOrder through free functions that return the updated order, so
 * each result has to be assigned back. The picker tests fill a StateStore, open a popover on an
 * anchor widget, drive it through its search box or list, and read rows back through model roles.
 * Display tests read figures as text and through Qt's accessibility interfaces. Helpers in the
 * unnamed namespace build the fixtures and do that reading.
 */
#include "testmain.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/searchbox.h"
#include "records/format.h"
#include "records/money.h"
#include "workorders/partlinesrules.h"
#include "workorders/partlinestable.h"
#include "workorders/partlinestotals.h"
#include "workorders/pickers.h"
#include "workorders/pickersfilter.h"
#include "workorders/pickersmodel.h"
#include "workorders/pickersplacement.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The job most tests share. As lines it gives 2.5 hours of labor and parts worth 45 + 6 × 9.50 =
// 102; as a picker price it also includes the blank part's 20. Changing a number here shifts
// expected values in many tests below.
Job transmissionService()
{
    Job job;
    job.id = 7;
    job.name = QStringLiteral("Transmission service");
    job.category = QStringLiteral("Transmission");
    job.labor_hours = 2.5;
    JobPart filter;
    filter.description = QStringLiteral("TF-22 Filter kit");
    filter.quantity = 1;
    filter.unit_cost = 45;
    JobPart fluid;
    fluid.description = QStringLiteral("ATF quart");
    fluid.quantity = 6;
    fluid.unit_cost = 9.5;
    JobPart unnamed; // priced in the picker, never added as a line
    unnamed.description = QStringLiteral("   ");
    unnamed.unit_cost = 20;
    job.parts = {filter, fluid, unnamed};
    return job;
}

// Line descriptions in order, so one comparison checks which lines exist and how they are sorted.
QStringList descriptions(const WorkOrder& order)
{
    QStringList out;
    for (const PartLine& line : order.parts_lines)
        out << line.description;
    return out;
}

// Returns a copy, so editing it does nothing to the order until it goes back through changeLine.
// Without a labor line the result is a default-constructed line, so callers add a job with hours
// first.
PartLine firstLabor(const WorkOrder& order)
{
    for (const PartLine& line : order.parts_lines) {
        if (line.line_type == QLatin1String("labor"))
            return line;
    }
    return {};
}

// A one-hour job without parts, so its picker price is simply the shop rate: "$120.00" at the
// default rate of storeWith.
Job job(const QString& name, const QString& category, const QString& vehicles = {})
{
    Job j;
    j.name = name;
    j.category = category;
    j.vehicles = vehicles;
    j.labor_hours = 1;
    return j;
}

InventoryPart part(const QString& number, const QString& description, double cost = 10)
{
    InventoryPart p;
    p.part_number = number;
    p.description = description;
    p.unit_cost = cost;
    return p;
}

// The unit cost is fixed at 12.50, which the picker tests expect to see as "$12.50". An empty
// threshold means that no reorder level is set, which is different from a level of zero.
InventoryPart stocked(const QString& number, const QString& description, double onHand,
                      std::optional<double> threshold)
{
    InventoryPart p = part(number, description, 12.5);
    p.quantity_on_hand = onHand;
    p.reorder_threshold = threshold;
    return p;
}

// Fills a store with a single update. Pickers are built on a reference to the store, so a test
// must keep the returned pointer alive longer than its picker; declaring the store first does
// that, because locals are destroyed in reverse order.
std::unique_ptr<StateStore> storeWith(const QList<Job>& jobs, const QList<InventoryPart>& inventory,
                                      double rate = 120)
{
    auto store = std::make_unique<StateStore>();
    StatePatch p;
    p.jobs = jobs;
    p.inventory = inventory;
    p.shopSettings = ShopSettings{rate};
    store->update(p);
    return store;
}

// What a picker's list shows, one text per row: captions as they read, entries by title.
QStringList shownRows(const PickerPopover& picker)
{
    QStringList rows;
    // Reads the model rather than the view, so rows scrolled out of sight are included.
    const QAbstractItemModel* model = picker.list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

QModelIndex rowTitled(const PickerPopover& picker, const QString& title)
{
    const QAbstractItemModel* model = picker.list()->model();
    // The exact match is case-sensitive and starts at row 0, so it covers the whole list and stops
    // at the first hit. An upper-case caption such as "BRAKES" is not found by the title "Brakes".
    // No hit gives an invalid index, whose data reads as empty.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// Whether any pixel of that part of the list is painted in about that colour.
bool paintsColour(QListView* list, const QRect& area, const QColor& colour)
{
    // The area is in viewport coordinates, the same ones visualRect returns. The loops use the
    // size of the grabbed image, which can be larger than the area on a high-density screen.
    const QImage image = list->viewport()->grab(area).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 11, since smoothed text blends its edge pixels with
            // the background and may hold few pixels of the exact colour.
            if (qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12
                && qAbs(c.blue() - colour.blue()) < 12)
                return true;
        }
    }
    return false;
}

// What a screen reader hears for a widget: its name and its value, and the text it can read
// out of it.
struct Heard
{
    QString name;
    QString value;
    QString text;
};

Heard heard(QWidget* widget)
{
    // Qt owns and caches the interface, so it must not be deleted here. A widget without one
    // yields three empty strings, which then fail the comparison instead of crashing the test.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    QAccessibleTextInterface* text = face->textInterface();
    // Not every interface offers readable text; without a text interface that field stays empty
    // while name and value are still filled.
    return {face->text(QAccessible::Name), face->text(QAccessible::Value),
            text ? text->text(0, text->characterCount()) : QString()};
}

// Searches all descendants, so a figure is found whether it sits in the table or in the totals.
// Returns null when no caption matches exactly, which callers check before use.
ValueLabel* figureNamed(QWidget* parent, const QString& caption)
{
    for (ValueLabel* label : parent->findChildren<ValueLabel*>()) {
        if (label->caption() == caption)
            return label;
    }
    return nullptr;
}

// The names of the visible items of an accessibility subtree, depth first.
void collectNames(QAccessibleInterface* face, QStringList& names)
{
    // An invisible item ends the walk for its whole subtree, so names below a hidden parent are
    // left out too. This is what lets a test tell a shown message from a hidden one.
    if (!face || face->state().invisible)
        return;
    names << face->text(QAccessible::Name);
    for (int i = 0; i < face->childCount(); ++i)
        collectNames(face->child(i), names);
}

QStringList heardNames(QWidget* widget)
{
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(widget), names);
    return names;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. Each test builds its own orders, stores and widgets, so none
// depends on what an earlier one left behind.
class TestPartLines : public QObject
{
    Q_OBJECT

private slots:
    void jobAddsLaborPartsAndRepairText()
    {
        WorkOrder order = emptyWorkOrder();
        order.repair = QStringLiteral("Road test");
        order = addJob(order, transmissionService(), 120);

        // Labor comes first, then the parts in the job's own order. The part whose description is
        // only spaces gets no line.
        QCOMPARE(descriptions(order), (QStringList{QStringLiteral("Labor — Transmission service"),
                                                   QStringLiteral("TF-22 Filter kit"), QStringLiteral("ATF quart")}));
        const PartLine labor = order.parts_lines.first();
        // A labor line keeps hours as its quantity and the shop rate as its unit cost, so its
        // amount of 2.5 × 120 is the 300 added to the order's labor.
        QCOMPARE(labor.line_type, QStringLiteral("labor"));
        QCOMPARE(labor.quantity, 2.5);
        QCOMPARE(labor.unit_cost, 120.0);
        QCOMPARE(order.labor, 300.0);
        // Labor lines stay out of the parts subtotal: 45 + 57 = 102, not 402.
        QCOMPARE(partsSubtotal(order), 45 + 6 * 9.5);
        QCOMPARE(*order.repair, QStringLiteral("Road test\nTransmission service"));

        // The same job again: lines and labor again, the repair text already names it.
        order = addJob(order, transmissionService(), 120);
        QCOMPARE(order.parts_lines.size(), 6);
        QCOMPARE(order.labor, 600.0);
        QCOMPARE(*order.repair, QStringLiteral("Road test\nTransmission service"));
        // Every line is its own line, even when two look alike.
        QVERIFY(order.parts_lines[0].key != order.parts_lines[3].key);
    }

    // The order's labor is a stored figure, not a sum worked out on demand, so each change to a
    // labor line has to move it by the difference.
    void laborFollowsLaborLines()
    {
        WorkOrder order = addJob(emptyWorkOrder(), transmissionService(), 120);
        QCOMPARE(order.labor, 300.0);

        // 2.5 -> 3 hours at 120 raises labor by 60.
        PartLine labor = firstLabor(order);
        labor.quantity = 3;
        order = changeLine(order, labor);
        QCOMPARE(order.labor, 360.0);

        // Editing a part line leaves labor alone.
        PartLine filter = order.parts_lines[1];
        filter.unit_cost = 60;
        order = changeLine(order, filter);
        QCOMPARE(order.labor, 360.0);

        // Removing the labor line takes its amount back out.
        order = removeLine(order, labor.key);
        QCOMPARE(order.labor, 0.0);
        QCOMPARE(order.parts_lines.size(), 2);
    }

    // Labor can be lower than its lines add up to, because it can also be typed. Here 100 − 300
    // would give −200, and the result stops at 0.
    void removingLaborLineNeverGoesBelowZero()
    {
        WorkOrder order = addJob(emptyWorkOrder(), transmissionService(), 120);
        order.labor = 100; // typed down by hand
        order = removeLine(order, firstLabor(order).key);
        QCOMPARE(order.labor, 0.0);
    }

    // Adding a job adds to the labor already there, 80 + 300 = 380, and does not replace it with
    // the sum of the labor lines.
    void handTypedLaborStaysUnderLaborLines()
    {
        WorkOrder order = emptyWorkOrder();
        order.labor = 80;
        order = addJob(order, transmissionService(), 120);
        QCOMPARE(order.labor, 380.0);
        // A blank part starts as one unit at no cost, so it changes no figure until it is filled
        // in.
        order = addBlankPart(order);
        QCOMPARE(order.labor, 380.0);
        QCOMPARE(order.parts_lines.last().quantity, 1.0);
        QCOMPARE(order.parts_lines.last().unit_cost, 0.0);
        QCOMPARE(order.parts_lines.last().line_type, QStringLiteral("part"));
    }

    // Without hours there is no labor line at all, rather than one with quantity 0, and the typed
    // 50 is left as it was.
    void zeroHourJobAddsOnlyParts()
    {
        Job job = transmissionService();
        job.labor_hours = 0;
        WorkOrder order = emptyWorkOrder();
        order.labor = 50;
        order = addJob(order, job, 120);
        QCOMPARE(descriptions(order), (QStringList{QStringLiteral("TF-22 Filter kit"), QStringLiteral("ATF quart")}));
        QCOMPARE(order.labor, 50.0);
    }

    void repairText_data()
    {
        // The columns are optional because a work order may have no repair text at all, a case
        // kept apart from text that is blank. Both end up as just the job's name.
        QTest::addColumn<std::optional<QString>>("repair");
        QTest::addColumn<std::optional<QString>>("expected");
        const QString name = QStringLiteral("Brake job");
        QTest::newRow("none") << std::optional<QString>() << std::optional(name);
        QTest::newRow("blank") << std::optional(QStringLiteral("  \n ")) << std::optional(name);
        // Outer whitespace is trimmed before the new line is appended; otherwise the trailing
        // newline would leave an empty line in between.
        QTest::newRow("other text, trimmed") << std::optional(QStringLiteral("  Replaced wiper \n"))
                                             << std::optional(QStringLiteral("Replaced wiper\nBrake job"));
        // Lines are compared without their surrounding spaces, and when the name is already there
        // the text comes back untouched, with its own spacing kept.
        QTest::newRow("already a line") << std::optional(QStringLiteral("Oil change\n  Brake job  "))
                                        << std::optional(QStringLiteral("Oil change\n  Brake job  "));
        // Only a whole line counts as naming the job. A search for the name anywhere in the text
        // would wrongly take "Brake job declined" as a match.
        QTest::newRow("only inside a line") << std::optional(QStringLiteral("Brake job declined"))
                                            << std::optional(QStringLiteral("Brake job declined\nBrake job"));
    }
    void repairText()
    {
        QFETCH(std::optional<QString>, repair);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(repairWithJob(repair, QStringLiteral("Brake job")), expected);
    }

    void inventoryLine_data()
    {
        QTest::addColumn<std::optional<QString>>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        // The dash joins number and description only when both have content; with one of them
        // missing or blank, the other stands alone.
        QTest::newRow("both") << std::optional(QStringLiteral("BP-1")) << QStringLiteral("Brake pads")
                              << QStringLiteral("BP-1 — Brake pads");
        QTest::newRow("no number") << std::optional<QString>() << QStringLiteral("Brake pads")
                                   << QStringLiteral("Brake pads");
        QTest::newRow("blank number") << std::optional(QStringLiteral(" ")) << QStringLiteral("Brake pads")
                                      << QStringLiteral("Brake pads");
        QTest::newRow("no description") << std::optional(QStringLiteral("BP-1")) << QStringLiteral("")
                                        << QStringLiteral("BP-1");
    }
    void inventoryLine()
    {
        QFETCH(std::optional<QString>, number);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        // The helper always sets a part number, so the fetched optional is assigned afterwards to
        // allow the case with no number.
        InventoryPart p = part(QString(), description, 42.5);
        p.part_number = number;
        // Three in stock, yet the new line gets quantity 1: the amount on hand does not carry
        // over.
        p.quantity_on_hand = 3;
        WorkOrder order = emptyWorkOrder();
        order.labor = 10;
        order = addInventoryPart(order, p);
        QCOMPARE(order.parts_lines.size(), 1);
        QCOMPARE(order.parts_lines[0].description, expected);
        QCOMPARE(order.parts_lines[0].quantity, 1.0);
        QCOMPARE(order.parts_lines[0].unit_cost, 42.5);
        QCOMPARE(order.labor, 10.0);
    }

    void jobPickerGroupsByCategory()
    {
        // The spaces are deliberate: " Tires " must join the "Tires" group, and a category of only
        // spaces must fall under "Other".
        const QList<Job> jobs{job(QStringLiteral("Rotate tires"), QStringLiteral("Tires")),
                              job(QStringLiteral("Flush coolant"), QStringLiteral("  ")),
                              job(QStringLiteral("Replace pads"), QStringLiteral("Brakes"), QStringLiteral("F-150")),
                              job(QStringLiteral("Balance tires"), QStringLiteral(" Tires ")),
                              job(QStringLiteral("Bleed brakes"), QStringLiteral("Brakes"))};
        const QList<JobGroup> all = jobPickerGroups(jobs, QString());
        QStringList seen;
        for (const JobGroup& group : all) {
            seen << group.category + u':';
            for (const Job& j : group.jobs)
                seen << j.name;
        }
        // Groups are in alphabetical order, with "Other" sorted among them rather than put last.
        // Within a group the jobs keep their input order, so "Replace pads" stays ahead of "Bleed
        // brakes".
        QCOMPARE(seen, (QStringList{"Brakes:", "Replace pads", "Bleed brakes", "Other:", "Flush coolant", "Tires:",
                                    "Rotate tires", "Balance tires"}));

        // Words may come from different fields; a part description counts too.
        QList<Job> withPart = jobs;
        JobPart pad;
        pad.description = QStringLiteral("Ceramic pad set");
        // Index 2 is "Replace pads", the one job with a vehicle. The list is a copy, so the jobs
        // grouped above are not changed.
        withPart[2].parts = {pad};
        // Each word has to match somewhere in the same job, ignoring case: "ceramic" is found in
        // the part description and "f-150" in the vehicles.
        const QList<JobGroup> found = jobPickerGroups(withPart, QStringLiteral("ceramic f-150"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].jobs.size(), 1);
        QCOMPARE(found[0].jobs[0].name, QStringLiteral("Replace pads"));
    }

    void inventoryPickerSortsByDescription()
    {
        const QList<InventoryPart> parts{part("OF-9", "Oil filter"), part("AF-2", "Air filter"),
                                         part("BP-1", "Brake pads")};
        // The input has the oil filter first, so the swapped order proves the sort. The last check
        // shows that part numbers are searched as well, ignoring case.
        const QList<InventoryPart> filters = inventoryPickerMatches(parts, QStringLiteral("filter"));
        QCOMPARE(filters.size(), 2);
        QCOMPARE(filters[0].description, QStringLiteral("Air filter"));
        QCOMPARE(filters[1].description, QStringLiteral("Oil filter"));
        QCOMPARE(inventoryPickerMatches(parts, QStringLiteral("bp-1")).size(), 1);
    }

    void jobPickerEnterPicksOnlyResult()
    {
        // Built by hand to have exactly two jobs, of which just one has a part matching "atf".
        StateStore store;
        StatePatch p;
        p.jobs = QList<Job>{transmissionService(), job(QStringLiteral("Rotate tires"), QStringLiteral("Tires"))};
        p.shopSettings = ShopSettings{120};
        store.update(p);
        QWidget anchor;
        anchor.show();
        JobPicker picker(store);
        QSignalSpy picked(&picker, &JobPicker::jobPicked);
        picker.popUp(&anchor);

        QCOMPARE(picker.resultCount(), 2);
        QTest::keyClick(picker.searchBox(), Qt::Key_Return); // two results: nothing picked
        QCOMPARE(picked.count(), 0);

        picker.searchBox()->setText(QStringLiteral("nothing like it"));
        QCOMPARE(picker.message(), QStringLiteral("No jobs match “nothing like it”."));

        // The match comes from the part "ATF quart", not from the job's name. With a single
        // result, Enter picks it without a current row.
        picker.searchBox()->setText(QStringLiteral("atf"));
        QCOMPARE(picker.resultCount(), 1);
        QTest::keyClick(picker.searchBox(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        // The signal carries the whole Job, not an id or a row. Picking also clears the search and
        // closes the popover, as the next two checks show.
        QCOMPARE(picked[0][0].value<Job>().name, QStringLiteral("Transmission service"));
        QVERIFY(picker.searchBox()->text().isEmpty());
        QVERIFY(!picker.isVisible());
    }

    void pickerMessagesWhenEmpty()
    {
        // Nothing is ever put in this store. An empty list with no search gets its own message,
        // apart from the "No jobs match" text that quotes what was typed.
        StateStore store;
        QWidget anchor;
        anchor.show();
        JobPicker jobs(store);
        jobs.popUp(&anchor);
        QCOMPARE(jobs.message(), QStringLiteral("No jobs yet — add them under Resources → Job List."));
        // The first popover is closed before the second one opens, so two popups never compete on
        // the same anchor.
        jobs.hide();
        InventoryPicker inventory(store);
        inventory.popUp(&anchor);
        QCOMPARE(inventory.message(), QStringLiteral("Your inventory is empty."));
    }

    void jobPickerListsGroupedRows()
    {
        // The spaces around the vehicle must be gone from the row's detail text and from its
        // spoken text. The last job has no category and so lands under "OTHER".
        Job pads = job(QStringLiteral("Replace pads"), QStringLiteral("Brakes"), QStringLiteral(" F-150 "));
        std::unique_ptr<StateStore> store(
            storeWith({transmissionService(), pads, job(QStringLiteral("Wipers"), QString())}, {}));
        QWidget anchor;
        anchor.show();
        JobPicker picker(*store);
        // Attached before the popover opens, so it also watches later changes to the model and
        // reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(picker.list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        picker.popUp(&anchor);

        QVERIFY(!picker.list()->accessibleName().isEmpty());
        QCOMPARE(shownRows(picker), (QStringList{"BRAKES", "Replace pads", "OTHER", "Wipers", "TRANSMISSION",
                                                 "Transmission service"}));
        const QAbstractItemModel* model = picker.list()->model();
        // Row 0 is the "BRAKES" caption. It cannot be selected and carries no result, so there is
        // nothing to hand out if it is activated.
        const QModelIndex caption = model->index(0, 0);
        QVERIFY(caption.data(PickerModel::CaptionRole).toBool());
        QVERIFY(!(model->flags(caption) & Qt::ItemIsSelectable));
        QVERIFY(!caption.data(PickerModel::ResultRole).isValid());

        const QModelIndex padsRow = rowTitled(picker, QStringLiteral("Replace pads"));
        QCOMPARE(padsRow.data(PickerModel::DetailRole).toString(), QStringLiteral("F-150"));
        QCOMPARE(padsRow.data(PickerModel::FigureRole).toString(), QStringLiteral("1 hr"));
        QCOMPARE(padsRow.data(PickerModel::PriceRole).toString(), QStringLiteral("$120.00"));
        QCOMPARE(padsRow.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Replace pads, F-150, 1 hr, $120.00"));
        // The blank part counts in the price: 45 + 6 × 9.50 + 20 + 2.5 × 120.
        const QModelIndex service = rowTitled(picker, QStringLiteral("Transmission service"));
        QCOMPARE(service.data(PickerModel::FigureRole).toString(), QStringLiteral("2.5 hr"));
        QCOMPARE(service.data(PickerModel::PriceRole).toString(), QStringLiteral("$422.00"));
        QVERIFY(service.data(PickerModel::DetailRole).toString().isEmpty());
        // A row without a vehicles line is the shorter one.
        QVERIFY(picker.list()->sizeHintForRow(service.row()) < picker.list()->sizeHintForRow(padsRow.row()));
    }

    void pickerKeyboardAndMouse()
    {
        // The rows become BRAKES, Replace pads, Bleed brakes, TIRES, Rotate tires, that is
        // captions at rows 0 and 3. The key presses below are counted against this layout.
        const std::unique_ptr<StateStore> store(storeWith({job(QStringLiteral("Rotate tires"), QStringLiteral("Tires")),
                                                     job(QStringLiteral("Replace pads"), QStringLiteral("Brakes")),
                                                     job(QStringLiteral("Bleed brakes"), QStringLiteral("Brakes"))},
                                                    {}));
        QWidget anchor;
        anchor.show();
        JobPicker picker(*store);
        QSignalSpy picked(&picker, &JobPicker::jobPicked);
        // Takes the signal out of the spy, so later counts start again from zero. The list must
        // not be empty, which is why the count is checked before each call.
        const auto pickedName = [&picked] { return picked.takeFirst().at(0).value<Job>().name; };
        const auto current = [&picker] { return picker.list()->currentIndex().data().toString(); };

        // Down and Up from the search box step over the captions and stop at the ends.
        picker.popUp(&anchor);
        QTest::keyClick(picker.searchBox(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("Replace pads"));
        QTest::keyClick(picker.searchBox(), Qt::Key_Down);
        // The first of these two presses reaches "Bleed brakes" at row 2; the second skips the
        // caption at row 3 and lands on row 4.
        QTest::keyClick(picker.searchBox(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("Rotate tires"));
        QTest::keyClick(picker.searchBox(), Qt::Key_Down);
        QCOMPARE(current(), QStringLiteral("Rotate tires"));
        QTest::keyClick(picker.searchBox(), Qt::Key_Up);
        QCOMPARE(current(), QStringLiteral("Bleed brakes"));
        // Focus stays in the search box while the current row moves, so the user can go on typing
        // without leaving the list.
        QVERIFY(picker.searchBox()->hasFocus());
        // There are three results, but a current row exists, so Enter picks that row.
        QTest::keyClick(picker.searchBox(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(pickedName(), QStringLiteral("Bleed brakes"));
        QVERIFY(!picker.isVisible());

        // Typing starts over: no current row, so Enter with several results picks nothing.
        picker.popUp(&anchor);
        QVERIFY(!picker.list()->currentIndex().isValid());
        // Makes a row current first, so that typing has something to reset.
        QTest::keyClick(picker.searchBox(), Qt::Key_Down);
        QTest::keyClicks(picker.searchBox(), QStringLiteral("b"));
        QVERIFY(!picker.list()->currentIndex().isValid());
        QTest::keyClick(picker.searchBox(), Qt::Key_Return);
        QCOMPARE(picked.count(), 0);

        // A click picks the row under the pointer, and only once.
        picker.searchBox()->clear();
        // Looked up after the search is cleared, since the filtered list may not hold this row and
        // a changed model can make an older index stale.
        const QModelIndex rotate = rowTitled(picker, QStringLiteral("Rotate tires"));
        QVERIFY(rotate.isValid());
        // The view handles mouse events on its viewport, and visualRect uses viewport coordinates,
        // so the click goes there and not to the list widget itself.
        QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, picker.list()->visualRect(rotate).center());
        QCOMPARE(picked.count(), 1);
        QCOMPARE(pickedName(), QStringLiteral("Rotate tires"));
        QVERIFY(picker.searchBox()->text().isEmpty());
        QVERIFY(!picker.isVisible());

        // A click on a caption picks nothing.
        picker.popUp(&anchor);
        QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {},
                          picker.list()->visualRect(picker.list()->model()->index(0, 0)).center());
        QCOMPARE(picked.count(), 0);
        QVERIFY(picker.isVisible());
    }

    void inventoryPickerRows()
    {
        // Three stock states: 2 against a threshold of 5 is low, 10 against 5 is not, and 0
        // without a threshold has nothing to be compared with.
        const std::unique_ptr<StateStore> store(storeWith(
            {}, {stocked(QStringLiteral("OF-9"), QStringLiteral("Oil filter"), 2, 5),
                 stocked(QStringLiteral("AF-2"), QStringLiteral("Air filter"), 10, 5),
                 stocked(QString(), QStringLiteral("Brake cleaner"), 0, std::nullopt)}));
        QWidget anchor;
        anchor.show();
        InventoryPicker picker(*store);
        QAbstractItemModelTester tester(picker.list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        picker.popUp(&anchor);

        QVERIFY(!picker.list()->accessibleName().isEmpty());
        // Parts are sorted by description and have no group captions, so row count and result
        // count agree here.
        QCOMPARE(shownRows(picker), (QStringList{"Air filter", "Brake cleaner", "Oil filter"}));
        const QModelIndex oil = rowTitled(picker, QStringLiteral("Oil filter"));
        const QModelIndex air = rowTitled(picker, QStringLiteral("Air filter"));
        const QModelIndex cleaner = rowTitled(picker, QStringLiteral("Brake cleaner"));
        QCOMPARE(oil.data(PickerModel::DetailRole).toString(), QStringLiteral("OF-9"));
        // The part number is flagged for a fixed-width font through its own role, so the delegate
        // need not guess from the text.
        QVERIFY(oil.data(PickerModel::DetailMonoRole).toBool());
        QCOMPARE(oil.data(PickerModel::FigureRole).toString(), QStringLiteral("2 on hand"));
        QCOMPARE(oil.data(PickerModel::PriceRole).toString(), QStringLiteral("$12.50"));
        QVERIFY(oil.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Oil filter, OF-9, 2 on hand")));
        QVERIFY(cleaner.data(PickerModel::DetailRole).toString().isEmpty());

        // Low stock reads red; stock above the threshold, or without one, does not.
        QVERIFY(oil.data(PickerModel::FigureAlertRole).toBool());
        QVERIFY(!air.data(PickerModel::FigureAlertRole).toBool());
        QVERIFY(!cleaner.data(PickerModel::FigureAlertRole).toBool());
        // The role alone does not prove that the delegate uses it, so the painted pixels are
        // checked too, with a normal row as the counterpart.
        QVERIFY(paintsColour(picker.list(), picker.list()->visualRect(oil), Theme::red));
        QVERIFY(!paintsColour(picker.list(), picker.list()->visualRect(air), Theme::red));

        picker.searchBox()->setText(QStringLiteral("gasket"));
        QCOMPARE(picker.message(), QStringLiteral("No parts match “gasket”."));
        QCOMPARE(picker.resultCount(), 0);
        // Going from no results to one must also take the message away, not just refill the list.
        picker.searchBox()->setText(QStringLiteral("af-2"));
        QCOMPARE(picker.resultCount(), 1);
        QVERIFY(picker.message().isEmpty());

        // Closing without a pick clears the search for next time.
        picker.hide();
        QVERIFY(picker.searchBox()->text().isEmpty());
        picker.popUp(&anchor);
        QCOMPARE(picker.resultCount(), 3);
    }

    void pickerListScrollsBeyondCap()
    {
        QList<InventoryPart> many;
        for (int i = 0; i < 2000; ++i)
            many << stocked(QStringLiteral("P-%1").arg(i), QStringLiteral("Part %1").arg(i, 4, 10, QChar(u'0')), i, 3);
        const std::unique_ptr<StateStore> store(storeWith({}, many));
        QWidget anchor;
        anchor.setGeometry(0, 0, 120, 30); // with room for the whole list below
        anchor.show();
        InventoryPicker picker(*store);
        picker.popUp(&anchor);
        QCOMPARE(picker.width(), 460);
        QCOMPARE(picker.resultCount(), 2000);
        // The list stops growing at 360 pixels however many rows it has; the rest is reached by
        // scrolling.
        QCOMPARE(picker.list()->height(), 360);
        // Retried because a view may update its scroll range only after pending layout events have
        // run.
        QTRY_VERIFY(picker.list()->verticalScrollBar()->maximum() > 0);

        // A short list is only as tall as its rows.
        picker.searchBox()->setText(QStringLiteral("part 0001"));
        QCOMPARE(picker.resultCount(), 1);
        QCOMPARE(picker.list()->height(), picker.list()->sizeHintForRow(0));
        QVERIFY(picker.height() < 360);
    }

    void popupGeometry_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1000, 800);
        const QSize popup(460, 400);
        // The usual place is left-aligned with the anchor and directly under it: the top is 100 +
        // 30 = 130.
        QTest::newRow("room below") << QRect(100, 100, 80, 30) << popup << screen << QRect(100, 130, 460, 400);
        // The boundary case: the anchor ends at 400 and 400 + 400 is exactly the screen height of
        // 800, which still counts as fitting.
        QTest::newRow("exactly fits below") << QRect(100, 370, 80, 30) << popup << screen << QRect(100, 400, 460, 400);
        // Only 800 − 730 = 70 pixels are left below, so the popup ends where the anchor starts:
        // 700 − 400 = 300.
        QTest::newRow("near the bottom: above") << QRect(100, 700, 80, 30) << popup << screen
                                                << QRect(100, 300, 460, 400);
        // Starting at 900 it would run to 1360, so it shifts left until it ends at the screen
        // edge: 1000 − 460 = 540.
        QTest::newRow("right edge: moved left") << QRect(900, 100, 80, 30) << popup << screen
                                                << QRect(540, 130, 460, 400);
        // A second screen to the right and below the first, with a taskbar taken off its top.
        QTest::newRow("offset screen, above") << QRect(1200, 1700, 80, 30) << popup << QRect(1000, 1040, 1000, 760)
                                              << QRect(1200, 1300, 460, 400);
        QTest::newRow("offset screen, left edge") << QRect(900, 1100, 80, 30) << popup << QRect(1000, 1040, 1000, 760)
                                                  << QRect(1000, 1130, 460, 400);
        // Fits neither way: shortened to the larger room, never over the anchor.
        QTest::newRow("short screen, more room below") << QRect(100, 150, 80, 30) << popup << QRect(0, 0, 1000, 500)
                                                       << QRect(100, 180, 460, 320);
        // Room above is 300 and below it is 170, so it opens above, from the top of the screen,
        // with a height of 300.
        QTest::newRow("short screen, more room above") << QRect(100, 300, 80, 30) << popup << QRect(0, 0, 1000, 500)
                                                       << QRect(100, 0, 460, 300);
        // Ending at the anchor's top of 900 would leave the screen, so the popup ends at the
        // screen bottom instead: 800 − 400 = 400.
        QTest::newRow("anchor below the screen") << QRect(100, 900, 80, 30) << popup << screen
                                                 << QRect(100, 400, 460, 400);
    }
    void popupGeometry()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The leading :: is required, because this slot has the same name and would otherwise hide
        // the free function.
        const QRect placed = ::popupGeometry(anchor, size, available);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed));
        // Covering the anchor is ruled out as long as the anchor lies at least partly on the
        // screen; when it lies outside, being on the screen comes first.
        QVERIFY(!placed.intersects(anchor) || !available.intersects(anchor));
    }

    void pickerOpensAboveNearTheBottom()
    {
        const std::unique_ptr<StateStore> store(
            storeWith({}, {stocked(QStringLiteral("OF-9"), QStringLiteral("Oil filter"), 2, 5),
                           stocked(QStringLiteral("AF-2"), QStringLiteral("Air filter"), 10, 5)}));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget anchor;
        // Leaves about ten pixels between the anchor and the bottom of the usable area, too little
        // for the popover on any screen.
        anchor.setGeometry(screen.left() + 40, screen.bottom() - 40, 120, 30);
        anchor.show();
        InventoryPicker picker(*store);
        picker.popUp(&anchor);
        // The popover's frame is in screen coordinates, so the anchor has to be mapped to them
        // before the two are compared.
        const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
        QVERIFY2(picker.frameGeometry().bottom() < anchorRect.top(), "opens above the anchor");
        QVERIFY(screen.contains(picker.frameGeometry()));
        QCOMPARE(picker.resultCount(), 2);

        // Growing while open keeps it above, clear of the anchor.
        picker.searchBox()->setText(QStringLiteral("oil"));
        picker.searchBox()->clear();
        QVERIFY(picker.frameGeometry().bottom() < anchorRect.top());

        picker.hide();
        // The same picker is opened again near the top: the side is chosen at each opening and not
        // remembered from the last one. Its top then sits on the first pixel row below the anchor.
        anchor.move(screen.left() + 40, screen.top() + 20);
        picker.popUp(&anchor);
        QCOMPARE(picker.frameGeometry().top(), anchor.mapToGlobal(QPoint(0, anchor.height())).y());
    }

    // Captions read as headings of the groups that follow; entries read their whole row; the
    // message that stands in for an empty list is read too.
    void pickerReadsOut()
    {
        const std::unique_ptr<StateStore> store(
            storeWith({job(QStringLiteral("Replace pads"), QStringLiteral("Brakes"), QStringLiteral("F-150"))}, {}));
        QWidget anchor;
        anchor.show();
        JobPicker picker(*store);
        picker.popUp(&anchor);

        const QAbstractItemModel* model = picker.list()->model();
        const QModelIndex caption = model->index(0, 0);
        // Captions stay enabled although they cannot be selected; a disabled item would be
        // announced as unavailable, as the state check below confirms from the reader's side.
        QCOMPARE(model->flags(caption) & (Qt::ItemIsEnabled | Qt::ItemIsSelectable), Qt::ItemIsEnabled);
        QCOMPARE(caption.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("group"));
        QVERIFY(!model->index(1, 0).data(Qt::AccessibleDescriptionRole).isValid());

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker.list());
        QVERIFY(list);
        // One caption and one entry, so captions count as children of the list for a screen reader
        // too.
        QCOMPARE(list->childCount(), 2);
        // The spoken name keeps the category's own case, while the row on screen shows "BRAKES".
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Brakes"));
        QCOMPARE(list->child(0)->text(QAccessible::Description), QStringLiteral("group"));
        QVERIFY(!list->child(0)->state().disabled);
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("Replace pads, F-150, 1 hr, $120.00"));
        QVERIFY(heardNames(&picker).contains(QStringLiteral("Search jobs, vehicles or parts")));

        picker.searchBox()->setText(QStringLiteral("gearbox"));
        // Invisible items are skipped when names are collected, so finding the message proves that
        // it is shown and not merely present.
        QVERIFY(heardNames(&picker).contains(QStringLiteral("No jobs match “gearbox”.")));
    }

    void figuresAreHeard_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        // Labor 150 + parts 2 × 40, 30 paid.
        QTest::newRow("parts") << "Parts" << "$80.00";
        QTest::newRow("total") << "Total" << "$230.00";
        QTest::newRow("paid") << "Paid" << "$30.00";
        QTest::newRow("balance due") << "Balance Due" << "$200.00";
        QTest::newRow("line amount") << "Amount, line 1" << "$80.00";
        QTest::newRow("labor line amount") << "Amount, line 2" << "$150.00";
    }
    void figuresAreHeard()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        WorkOrder order = emptyWorkOrder();
        order.parts_lines = {makePartLine(QStringLiteral("Brake pads"), 2, 40),
                             makePartLine(QStringLiteral("Labor — Brakes"), 1.5, 100, QStringLiteral("labor"))};
        // Set by hand to match the labor line of 1.5 × 100, because assigning the lines directly
        // bypasses the rules that keep labor in step.
        order.labor = 150;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* table = new PartLinesTable;
        auto* totals = new PartLinesTotals;
        // The layout belongs to the window, so adding the widgets makes the window their parent.
        // It then deletes them, and figureNamed can find their labels from it.
        layout->addWidget(table);
        layout->addWidget(totals);
        table->setLines(order.parts_lines, false);
        totals->showTotals(order, 30, false);

        ValueLabel* figure = figureNamed(&window, caption);
        QVERIFY(figure);
        QCOMPARE(figure->text(), value);
        const Heard h = heard(figure);
        QCOMPARE(h.name, caption);
        // The same text is expected as accessible value and as readable text, since screen readers
        // differ in which of the two they use.
        QCOMPARE(h.value, value);
        QCOMPARE(h.text, value);
    }

    void unitCellTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shownAfter");
        // The currency sign and the thousands comma are accepted when parsing but are not put back
        // when the text is tidied up.
        QTest::newRow("dollar sign, comma, one decimal") << QStringLiteral("$1,250.5") << 1250.5 << QStringLiteral("1250.50");
        QTest::newRow("emptied") << QString() << 0.0 << QStringLiteral("0.00");
        // Text that is no number is stored as 0, the same as an emptied cell.
        QTest::newRow("not a number") << QStringLiteral("abc") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("negative") << QStringLiteral("-12") << -12.0 << QStringLiteral("-12.00");
    }
    void unitCellTyping()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shownAfter);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* table = new PartLinesTable;
        auto* other = new QLineEdit;
        layout->addWidget(table);
        layout->addWidget(other);
        PartLine line = makePartLine(QStringLiteral("Wiper blade"), 2, 7.25);
        table->setLines({line}, true);
        // The editor feeds every typed change back in, as the work order's lines.
        connect(table, &PartLinesTable::lineEdited, table, [&](const PartLine& edited) {
            line = edited;
            table->setLines({line}, true);
        });
        window.show();
        // Focus is given only inside the active window, and the test depends on the cell gaining
        // and losing it.
        QApplication::setActiveWindow(&window);

        // This pointer is used until the end of the test, across all the refreshes, so setLines
        // must update existing cells and not rebuild them while the line count stays the same.
        auto* unit = qobject_cast<NumberInput*>(table->cell(0, PartLinesTable::Unit));
        QVERIFY(unit);
        QCOMPARE(unit->text(), QStringLiteral("7.25"));
        unit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(unit->hasFocus());
        unit->selectAll();
        // Removes the selected text. In the "emptied" case no further key is typed, so this press
        // is the whole edit.
        QTest::keyClick(unit, Qt::Key_Backspace);
        QTest::keyClicks(unit, typed);
        QCOMPARE(unit->text(), typed); // kept as typed while focused
        // The value is stored while typing, before the cell loses focus, and the other fields of
        // the line come through unchanged.
        QCOMPARE(line.unit_cost, stored);
        QCOMPARE(line.description, QStringLiteral("Wiper blade"));

        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        // Losing focus is what rewrites the text with two decimals. Doing it during typing would
        // move the cursor and change the number under the user's hands.
        QCOMPARE(unit->text(), shownAfter);
        auto* amount = qobject_cast<QLabel*>(table->cell(0, PartLinesTable::Amount));
        // The amount follows the typed unit cost times the quantity of 2; for "-12" that is −24,
        // so negative costs are carried through.
        QCOMPARE(amount->text(), formatMoney(2 * stored));
    }

    void totals_data()
    {
        QTest::addColumn<QList<PartLine>>("lines");
        QTest::addColumn<double>("labor");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("balance");
        const PartLine pads = makePartLine(QStringLiteral("Brake pads"), 2, 40);
        const PartLine labor = makePartLine(QStringLiteral("Labor — Brakes"), 1.5, 100, QStringLiteral("labor"));
        const PartLine blank = makePartLine(QStringLiteral("  "), 1, 500);
        // Parts 2 × 40 = 80 plus labor 150 make 230. The labor line itself adds nothing; the labor
        // figure comes from the order.
        QTest::newRow("no payments") << QList<PartLine>{pads, labor} << 150.0 << 0.0 << "$80.00" << "$230.00" << "$230.00";
        QTest::newRow("part paid") << QList<PartLine>{pads} << 20.0 << 50.0 << "$80.00" << "$100.00" << "$50.00";
        // 80 − 1000 would be −920; the balance stops at zero instead of showing a credit.
        QTest::newRow("overpaid") << QList<PartLine>{pads} << 0.0 << 1000.0 << "$80.00" << "$80.00" << "$0.00";
        // A line without a description is never sent, so it stays out of the figures.
        QTest::newRow("blank description") << QList<PartLine>{pads, blank} << 0.0 << 0.0 << "$80.00" << "$80.00"
                                           << "$80.00";
    }
    void totals()
    {
        QFETCH(QList<PartLine>, lines);
        QFETCH(double, labor);
        QFETCH(double, paid);
        WorkOrder order = emptyWorkOrder();
        order.parts_lines = lines;
        order.labor = labor;
        PartLinesTotals totals;
        totals.showTotals(order, paid, true);
        // QTEST compares with the named column of the current data row, so these expected values
        // need no fetch of their own.
        QTEST(totals.figure(QStringLiteral("Parts")), "parts");
        QTEST(totals.figure(QStringLiteral("Total")), "total");
        QTEST(totals.figure(QStringLiteral("Balance Due")), "balance");
        QCOMPARE(totals.figure(QStringLiteral("Paid")), formatMoney(paid));
    }

    void laborRowTooltip()
    {
        PartLinesTotals totals;
        WorkOrder order = emptyWorkOrder();
        // Without labor lines there is nothing to explain, so the tooltip stays empty.
        totals.showTotals(order, 0, true);
        QVERIFY(totals.laborRow()->toolTip().isEmpty());
        order = addJob(order, transmissionService(), 120);
        // Reuses the same widget, so the tooltip has to follow the new order: 2.5 × 120 = 300. The
        // false in the last argument is what leaves the labor input disabled.
        totals.showTotals(order, 0, false);
        QCOMPARE(totals.laborRow()->toolTip(), QStringLiteral("Includes $300.00 from labor lines"));
        QVERIFY(!totals.laborInput()->isEnabled());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included at the end,
// after the class is fully declared, for the program to link.
TAVREL_WIDGET_TEST_MAIN(TestPartLines)
#include "tst_partlines.moc"
