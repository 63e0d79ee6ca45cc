// The transmission library: its year, number and required-column rules, the list's search, the
// pages against a fake server that keeps the rows it is sent (for the faults a real one never
// shows), and a row's way from the page to a real server and back.

#include "core/navigation.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/inforow.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "libraries/transmissiondialog.h"
#include "libraries/transmissionlibrarypage.h"
#include "libraries/transmissionlistmodel.h"
#include "libraries/transmissionpage.h"
#include "libraries/transmissionrowdialog.h"
#include "libraries/transmissionrules.h"
#include "libraries/transmissionspecmodel.h"
#include "libraries/transmissionspecsection.h"
#include "sync/realserver.h"
#include "sync/stubserver.h"
#include "sync/syncrig.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using OptYear = std::optional<double>;

// Only the id and name must be given. What is left out stays std::nullopt, so a test can tell a
// missing value from a blank one such as "   ". There is no parameter for drive_type or overview;
// tests that need them set them on the returned record.
Transmission transmission(qint64 id, const QString& name, std::optional<QString> manufacturer = std::nullopt,
                          std::optional<QString> type = std::nullopt, OptYear start = std::nullopt,
                          OptYear end = std::nullopt, std::optional<QString> aka = std::nullopt)
{
    Transmission t;
    t.id = id;
    t.name = name;
    t.manufacturer = std::move(manufacturer);
    t.type = std::move(type);
    t.year_start = start;
    t.year_end = end;
    t.aka = std::move(aka);
    return t;
}

// The result refers into the list that specSections() hands out, so that list has to outlive
// whatever the caller does with the section.
const SpecSection& specSection(const QString& key)
{
    for (const SpecSection& section : specSections()) {
        if (section.key == key)
            return section;
    }
    // A mistyped key is a mistake in the test itself, so the run is aborted here. qFatal() does
    // not return, which is why no value follows it.
    qFatal("no section %s", qPrintable(key));
}

// Answers the transmission calls the way the server does: it keeps the rows it is given under
// their transmission and section, numbering them from 500, and the transmissions it saves from
// 90. `failSections` makes every section fetch fail with a 500.
struct TransmissionServer {
    TransmissionServer()
    {
        // The handler captures this, so a TransmissionServer must stay where it was built and not
        // be copied or moved. It is set before listen() so that the first request already finds
        // it.
        stub.handler = [this](const StubRequest& request) { return answer(request); };
        stub.listen();
    }

    StubReply answer(const StubRequest& request)
    {
        // The leading slash gives an empty first step: "/transmissions/7/fluid" splits into "",
        // "transmissions", "7", "fluid", which is size 4. The sizes tested below count that empty
        // step. value(1) gives an empty array for a path that is too short, so such a path ends in
        // the 404.
        const QList<QByteArray> steps = request.path.split('/'); // "", "transmissions", ...
        if (steps.value(1) != "transmissions")
            return {404, R"({"error":"Not found"})"};
        if (steps.size() == 2 && request.method == "POST")
            return stored(nextTransmissionId++, request);
        if (steps.size() == 3 && request.method == "PUT")
            return stored(steps[2].toLongLong(), request);
        if (steps.size() == 3 && request.method == "DELETE")
            return {200, "{}"};
        // From here on there are exactly four steps, so steps[2] and steps[3] can be read without
        // a further check.
        if (steps.size() != 4)
            return {404, R"({"error":"Not found"})"};
        // This has to come before the key is built: in a row's DELETE, steps[2] is the section's
        // path and steps[3] the row id, while for GET and POST they are the transmission id and
        // the section's path.
        if (request.method == "DELETE") {
            // /transmissions/{path}/{rowId}: the row is found without its transmission.
            const qint64 rowId = steps[3].toLongLong();
            // Every list is searched, so row ids must be unique across all sections and not just
            // within one. The shared nextRowId sees to that for added rows; rows a test puts in by
            // hand need distinct ids below 500. An id that is not found still gets a 200.
            for (QList<QJsonObject>& list : rows) {
                list.removeIf([rowId](const QJsonObject& row) { return row.value("id").toInteger() == rowId; });
            }
            return {200, "{}"};
        }
        // The key has the form "7/clutch-packs": the section's path as the server spells it, not
        // the page's key "clutchPacks". Tests that fill rows themselves must use the same form.
        const QString key = QString::fromUtf8(steps[2] + '/' + steps[3]);
        if (request.method == "GET") {
            // Read on each request, so a test can let the first load succeed and switch the
            // failure on afterwards. Adding and deleting rows are not affected by it.
            if (failSections)
                return {500, R"({"error":"The database is busy."})"};
            QJsonArray array;
            // value() gives an empty list for an unknown key, so a section without rows is
            // answered with [] and a 200, and no entry is added to the hash.
            for (const QJsonObject& row : rows.value(key))
                array.append(row);
            return {200, QJsonDocument(array).toJson(QJsonDocument::Compact)};
        }
        if (request.method == "POST") {
            // The refusal comes before the row is numbered or stored, so a refused row leaves no
            // trace in a later GET.
            if (refuseRows)
                return {400, R"({"error":"Fluid type is too long."})"};
            QJsonObject row = request.json().toObject();
            // insert() replaces an id the client may have sent, so the number is the server's own.
            // The reply carries the finished row, and the next GET for this key returns it as
            // well.
            row.insert("id", nextRowId++);
            rows[key].append(row);
            return {201, QJsonDocument(row).toJson(QJsonDocument::Compact)};
        }
        return {404, R"({"error":"Not found"})"};
    }

    // Echoes the sent record with its id and keeps nothing. A POST takes a fresh number from 90
    // up, a PUT the id in its path. What the client sent stays readable in stub.requests.
    StubReply stored(qint64 id, const StubRequest& request)
    {
        QJsonObject body = request.json().toObject();
        body.insert("id", id);
        return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }

    // The requests of one method, as "METHOD path".
    QList<QByteArray> calls(const QByteArray& method) const
    {
        // The space after the method makes the whole word match, and the path is kept so that a
        // test can compare complete lines such as "POST /transmissions/7/fluid".
        QList<QByteArray> out;
        for (const QByteArray& line : stub.lines()) {
            if (line.startsWith(method + ' '))
                out << line;
        }
        return out;
    }

    StubServer stub;
    QHash<QString, QList<QJsonObject>> rows; // by "{transmission id}/{path}"
    qint64 nextRowId = 500;
    qint64 nextTransmissionId = 90;
    bool failSections = false;
    bool refuseRows = false;
};

// A client against the fake server, signed in as `role`, holding `transmissions`.
struct Client {
    // The user is written straight into the store, without a sign-in call to the server. The role
    // decides which buttons and sections the pages show; the default is an administrator.
    explicit Client(const QString& server, const QString& role = QStringLiteral("admin"))
        : rig(server)
    {
        rig.store.update({.user = std::optional(SessionUser{1, QStringLiteral("Ada"), role})});
    }
    // Replaces the whole list held so far rather than adding to it. Calling it again while a page
    // is open is how a test plays a change of the local copy.
    void hold(const QList<Transmission>& transmissions)
    {
        rig.store.update({.transmissions = RecordList<Transmission>(transmissions)});
    }
    // The services carry a pointer to this client's navigation, so the Client must outlive each
    // page made from them. The tests declare it before the page, which makes it the later one to
    // be destroyed.
    LibraryServices services() { return {rig.store, *rig.api, *rig.loader, rig.outbox.get(), &navigation}; }

    SyncRig rig;
    Navigation navigation;
};

// Waits for the page's current load of the tables to end.
bool loaded(TransmissionPage& page)
{
    // Runs the event loop while it waits, which is what lets the replies arrive. It returns false
    // after ten seconds, so callers wrap it in QVERIFY and stop there instead of checking a
    // half-filled page.
    return QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000);
}

QStringList visibleSections(const TransmissionPage& page)
{
    // Asks isHidden() and not isVisible(): the tests never show the page, and in a window that is
    // not shown isVisible() is false for every child. isHidden() tells whether the section itself
    // was hidden.
    QStringList titles;
    for (const TransmissionSpecSection* section : page.sections()) {
        if (!section->isHidden())
            titles << section->title();
    }
    return titles;
}

QStringList shownNames(const TransmissionLibraryPage& page)
{
    QStringList names;
    // Reads through the table's own model, so the names come out after search and sort, in the
    // order the user would see them.
    const QAbstractItemModel* shown = page.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        names << shown->index(row, TransmissionListModel::NameColumn).data().toString();
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot it is named after, which then runs once for each row.
class TestTransmissions : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test, and after every data row. The asker set in
    // deletingTheTransmissionGoesBack() holds a reference to a local variable of that test, so it
    // must not survive into the next one.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void yearRangeText_data();
    void yearRangeText();
    void numericInput_data();
    void numericInput();
    void requiredColumns_data();
    void requiredColumns();
    void rowBodySendsEveryColumn_data();
    void rowBodySendsEveryColumn();
    void transmissionBodyBlanksToNull();
    void fifteenSectionsInOrder();

    void listSearchesEveryWordInAnyField_data();
    void listSearchesEveryWordInAnyField();
    void listSortsMissingYearsFirst();

    void dialogYearsHoldANumberOrNothing();
    void newTransmissionIsStoredAndOpened();
    void technicianSeesOnlySectionsWithRows();
    void administratorSeesEverySectionWithItsButtons();
    void unknownTransmissionIsNotFound();
    void rowAddedOnThePageReachesTheServerAndComesBack();
    void rowAddedOnThePageIsStoredOnARealServer();
    void refusedRowKeepsTheDialogAndItsInput();
    void failedLoadKeepsTheRowsHeld();
    void deletedRowLeavesItsSection();
    void deletingTheTransmissionGoesBack();
};

void TestTransmissions::yearRangeText_data()
{
    QTest::addColumn<OptYear>("start");
    QTest::addColumn<OptYear>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << OptYear(1997) << OptYear(2003) << QStringLiteral("1997–2003");
    QTest::newRow("one year") << OptYear(1992) << OptYear(1992) << QStringLiteral("1992–1992");
    QTest::newRow("still made") << OptYear(2001) << OptYear() << QStringLiteral("2001–present");
    QTest::newRow("neither") << OptYear() << OptYear() << QString();
    // The first year decides: without it there is no range to show, even when the last year is
    // known. The reverse case, a first year alone, reads "–present".
    QTest::newRow("only the last") << OptYear() << OptYear(2003) << QString();
    // Never grouped as a number would be ("2,001") under any locale.
    QTest::newRow("no grouping") << OptYear(2001) << OptYear(2010) << QStringLiteral("2001–2010");
}

void TestTransmissions::yearRangeText()
{
    QFETCH(OptYear, start);
    QFETCH(OptYear, end);
    QFETCH(QString, text);
    QCOMPARE(yearRange(start, end), text);
}

// The two results answer different questions. Empty input is no value but readable, so it may be
// stored as nothing; text that is not a number is also no value, but unreadable, and must hold the
// row back.
void TestTransmissions::numericInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<OptYear>("value");
    QTest::addColumn<bool>("readable");
    QTest::newRow("decimal") << "5.5" << OptYear(5.5) << true;
    QTest::newRow("blanks around") << "  5.5 " << OptYear(5.5) << true;
    QTest::newRow("negative") << "-12" << OptYear(-12) << true;
    QTest::newRow("exponent") << "1e3" << OptYear(1000) << true;
    QTest::newRow("empty") << "" << OptYear() << true;
    QTest::newRow("only blanks") << "   " << OptYear() << true;
    // The whole text has to be one number. Taking the leading part would quietly store 0.030 for
    // this range, and 35 for "35 ft-lb" below.
    QTest::newRow("range") << "0.030-0.050" << OptYear() << false;
    QTest::newRow("grouped") << "1,000" << OptYear() << false;
    QTest::newRow("unit") << "35 ft-lb" << OptYear() << false;
    QTest::newRow("not finite") << "inf" << OptYear() << false;
}

void TestTransmissions::numericInput()
{
    QFETCH(QString, typed);
    QFETCH(OptYear, value);
    QFETCH(bool, readable);
    QCOMPARE(readNumericInput(typed), (NumericInput{value, readable}));
}

// The missing columns are named by their labels, such as "Part #" for part_number, since the list
// is meant to be read. An empty list does not yet mean the row can be added: an unreadable number
// also blocks it, and that shows in canAdd alone.
void TestTransmissions::requiredColumns_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<SpecRowTexts>("texts");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<bool>("canAdd");
    QTest::newRow("applications, nothing") << "applications" << SpecRowTexts{}
                                           << QStringList{"Year Start", "Make", "Model"} << false;
    QTest::newRow("applications, no model")
        << "applications" << SpecRowTexts{{"year_start", "1997"}, {"make", "Chevrolet"}, {"engine", "5.7L"}}
        << QStringList{"Model"} << false;
    QTest::newRow("applications, blanks are empty")
        << "applications" << SpecRowTexts{{"year_start", "1997"}, {"make", "  "}, {"model", "Tahoe"}}
        << QStringList{"Make"} << false;
    QTest::newRow("applications, complete")
        << "applications" << SpecRowTexts{{"year_start", "1997"}, {"make", "Chevrolet"}, {"model", "Tahoe"}}
        << QStringList{} << true;
    // Year Start is filled in, so it is not missing, but "97-03" is not a number. This is a case
    // where the two results part: nothing missing, yet no add. The next row shows the same for a
    // column that is not required.
    QTest::newRow("applications, year not a number")
        << "applications" << SpecRowTexts{{"year_start", "97-03"}, {"make", "Chevrolet"}, {"model", "Tahoe"}}
        << QStringList{} << false;
    QTest::newRow("applications, optional year not a number")
        << "applications"
        << SpecRowTexts{{"year_start", "1997"}, {"year_end", "now"}, {"make", "Chevrolet"}, {"model", "Tahoe"}}
        << QStringList{} << false;
    QTest::newRow("rebuild kits, brand only") << "rebuildKits" << SpecRowTexts{{"brand", "Transtec"}}
                                              << QStringList{"Part #"} << false;
    QTest::newRow("rebuild kits, complete") << "rebuildKits"
                                            << SpecRowTexts{{"brand", "Transtec"}, {"part_number", "T-1234"}}
                                            << QStringList{} << true;
    QTest::newRow("procedures, name only") << "procedures" << SpecRowTexts{{"procedure_name", "Band adjust"}}
                                           << QStringList{"Content"} << false;
    QTest::newRow("fluid, type only") << "fluid" << SpecRowTexts{{"fluid_type", "Dexron VI"}} << QStringList{}
                                      << true;
    QTest::newRow("identification, value only") << "identification" << SpecRowTexts{{"value", "M30"}}
                                                << QStringList{"ID Type"} << false;
}

void TestTransmissions::requiredColumns()
{
    QFETCH(QString, section);
    QFETCH(SpecRowTexts, texts);
    QFETCH(QStringList, missing);
    QFETCH(bool, canAdd);
    QCOMPARE(missingSpecColumns(specSection(section), texts), missing);
    QCOMPARE(canAddSpecRow(specSection(section), texts), canAdd);

    // The dialog's "Add" follows the same rule as it is typed.
    TransmissionRowDialog dialog(specSection(section));
    // For the row without texts this loop does nothing, so the check after it covers the state of
    // the button in a freshly opened dialog.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        dialog.setText(it.key(), it.value());
    QCOMPARE(dialog.addButton()->isEnabled(), canAdd);
}

void TestTransmissions::rowBodySendsEveryColumn_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<SpecRowTexts>("texts");
    QTest::addColumn<QJsonObject>("body");
    // " 5.5 " has to become the number 5.5 and not the string "5.5", while the blank notes and the
    // seven columns not typed at all become null.
    QTest::newRow("fluid: trimmed, numbers, nulls")
        << "fluid" << SpecRowTexts{{"fluid_type", " Dexron VI "}, {"pan_capacity_qt", " 5.5 "}, {"notes", "  "}}
        << QJsonObject{{"fluid_type", "Dexron VI"},   {"pan_capacity_qt", 5.5},    {"total_capacity_qt", QJsonValue()},
                       {"filter_wix", QJsonValue()},  {"filter_napa", QJsonValue()}, {"filter_fram", QJsonValue()},
                       {"filter_acdelco", QJsonValue()}, {"filter_notes", QJsonValue()},
                       {"drain_interval", QJsonValue()}, {"notes", QJsonValue()}};
    // A text column keeps digits as text; a long text keeps its inner line breaks.
    QTest::newRow("procedures: step as number, content as text")
        << "procedures" << SpecRowTexts{{"procedure_name", "Band adjust"}, {"step_order", "3"},
                                        {"content", "Loosen nut\nTorque to 72 in-lb\n"}, {"image_url", "0042"}}
        << QJsonObject{{"procedure_name", "Band adjust"}, {"step_order", 3},
                       {"content", "Loosen nut\nTorque to 72 in-lb"}, {"image_url", "0042"}, {"notes", QJsonValue()}};
}

void TestTransmissions::rowBodySendsEveryColumn()
{
    QFETCH(QString, section);
    QFETCH(SpecRowTexts, texts);
    QFETCH(QJsonObject, body);
    // Comparing whole objects makes an extra key fail as well as a lacking one, so an empty column
    // has to be present as null and cannot simply be left out.
    QCOMPARE(specRowBody(specSection(section), texts), body);
}

void TestTransmissions::transmissionBodyBlanksToNull()
{
    // Blank text becomes null, but other text is passed on untouched: " GM " keeps its spaces,
    // unlike a spec row's texts, which specRowBody() trims. The id of 4 does not appear in the
    // body.
    Transmission t = transmission(4, "4L60E", QStringLiteral(" GM "), QStringLiteral("   "), 1992, std::nullopt,
                                  QStringLiteral("  "));
    t.overview = QStringLiteral("Line one\nLine two");
    const QJsonObject body{{"name", "4L60E"},          {"manufacturer", " GM "}, {"type", QJsonValue()},
                           {"drive_type", QJsonValue()}, {"year_start", 1992},      {"year_end", QJsonValue()},
                           {"aka", QJsonValue()},        {"overview", "Line one\nLine two"}};
    QCOMPARE(transmissionBody(t), body);
}

void TestTransmissions::fifteenSectionsInOrder()
{
    // The keys are where the page holds the rows; the paths where the server has them.
    QStringList keys;
    QStringList paths;
    for (const SpecSection& section : specSections()) {
        keys << section.key;
        paths << section.path;
        for (const QString& required : section.required) {
            // A required name that matches no column could not be satisfied by filling in columns,
            // so the section could never take a row. The failure message names the section and the
            // field.
            const bool isColumn = std::any_of(section.columns.cbegin(), section.columns.cend(),
                                              [&](const SpecColumn& c) { return c.field == required; });
            QVERIFY2(isColumn, qPrintable(section.key + ": " + required));
        }
    }
    // Both lists are compared in order, since the page shows its sections in this order. Key and
    // path differ for five sections, such as clutchPacks and clutch-packs: page.section() and
    // openAddRow() take the key, requests to the server the path.
    QCOMPARE(keys, (QStringList{"identification", "applications", "fluid", "clutchPacks", "bands", "torque",
                                "clearances", "solenoids", "valveBody", "checkBalls", "failures", "rebuildKits",
                                "hardParts", "wiring", "procedures"}));
    QCOMPARE(paths, (QStringList{"identification", "applications", "fluid", "clutch-packs", "bands", "torque",
                                 "clearances", "solenoids", "valve-body", "check-balls", "failures", "rebuild-kits",
                                 "hard-parts", "wiring", "procedures"}));
}

void TestTransmissions::listSearchesEveryWordInAnyField_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << "" << QStringList{"4L60E", "46RE", "AW4", "TH350"}; // digit runs by value
    // "aisin" is found in the manufacturer and "4" in the name, so the words need not share a
    // field. The other units also contain a 4 somewhere or are made by someone else, and drop out
    // for want of "aisin".
    QTest::newRow("two words, two fields") << "aisin 4" << QStringList{"AW4"};
    QTest::newRow("any order, any case") << "4 AISIN" << QStringList{"AW4"};
    QTest::newRow("in the aka") << "a518" << QStringList{"46RE"};
    QTest::newRow("in the drive") << "4wd" << QStringList{"AW4"};
    // Each word has matches of its own, "gm" two units and "aisin" one, but no unit has both.
    // Joining the words with "or" would show three.
    QTest::newRow("every word must occur") << "gm aisin" << QStringList{};
    QTest::newRow("nothing") << "zf8" << QStringList{};
}

void TestTransmissions::listSearchesEveryWordInAnyField()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    // No fake server is started here: the list is filled from the local store alone, so the
    // address is never needed for an answer.
    Client client(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("technician"));
    Transmission aw4 = transmission(3, "AW4", QStringLiteral("Aisin-Warner"), QStringLiteral("4-speed automatic"),
                                    1987, 2001);
    aw4.drive_type = QStringLiteral("4WD");
    client.hold({transmission(1, "TH350", QStringLiteral("GM"), QStringLiteral("3-speed automatic"), 1969, 1986),
                 transmission(2, "4L60E", QStringLiteral("GM"), QStringLiteral("4-speed automatic"), 1992),
                 aw4,
                 transmission(4, "46RE", QStringLiteral("Chrysler"), QStringLiteral("4-speed automatic"), 1996,
                              std::nullopt, QStringLiteral("A518"))});
    TransmissionLibraryPage page(client.services());
    // The tester stays attached to the model for the rest of the test, so it also checks the
    // signals sent while the search and the later change of the store add and remove rows.
    QAbstractItemModelTester tester(page.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(page.newButton()->isHidden());

    page.searchBox()->setText(query);
    QCOMPARE(shownNames(page), names);
    // The title is checked even when names are found, because it follows the query alone: "aisin
    // 4" finds AW4 and the title is still "No matches".
    QCOMPARE(page.emptyState()->title(), query.isEmpty() ? "No transmissions yet" : "No matches");

    // The search follows the local copy as it changes, without a new keystroke.
    client.hold({aw4});
    // The query is still in force. "aisin 4" keeps AW4, while "a518" had matched just the 46RE,
    // which is gone now, so its list becomes empty. The check follows at once, without waiting,
    // because the page takes the change over directly.
    QCOMPARE(shownNames(page), names.contains("AW4") ? QStringList{"AW4"} : QStringList{});
}

void TestTransmissions::listSortsMissingYearsFirst()
{
    Client client(QStringLiteral("http://127.0.0.1:9"));
    client.hold({transmission(1, "TH400", std::nullopt, std::nullopt, 1964, 1990),
                 transmission(2, "Unknown unit"), transmission(3, "4L80E", std::nullopt, std::nullopt, 1991)});
    TransmissionLibraryPage page(client.services());
    QAbstractItemModelTester tester(page.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!page.newButton()->isHidden());
    // The rows sort by year and not by the text shown: no year comes first, then 1964, then 1991.
    // The order differs from the one by name, so the test would notice if the sort did nothing.
    page.table()->setSort(TransmissionListModel::YearsColumn, Qt::AscendingOrder);
    QCOMPARE(shownNames(page), (QStringList{"Unknown unit", "TH400", "4L80E"}));
    const QAbstractItemModel* shown = page.table()->model();
    QCOMPARE(shown->index(0, TransmissionListModel::YearsColumn).data().toString(), QString());
    QCOMPARE(shown->index(2, TransmissionListModel::YearsColumn).data().toString(), QStringLiteral("1991–present"));
}

void TestTransmissions::dialogYearsHoldANumberOrNothing()
{
    // A default record makes the dialog one for a new transmission; the record with id 5 further
    // down makes it one for editing.
    TransmissionDialog dialog(Transmission{});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Transmission"));
    QVERIFY(!dialog.saveButton()->isEnabled());
    dialog.nameField()->setText(QStringLiteral("   "));
    QVERIFY(!dialog.saveButton()->isEnabled());
    dialog.nameField()->setText(QStringLiteral("4L60E"));
    QVERIFY(dialog.saveButton()->isEnabled());

    dialog.yearStartField()->setText(QStringLiteral("1992"));
    // The letter o makes this unreadable. transmission() gives no value for it straight away,
    // though the text is still in the field; the text is cleared once editing ends.
    dialog.yearEndField()->setText(QStringLiteral("20o3"));
    QCOMPARE(dialog.transmission().year_start, OptYear(1992));
    QCOMPARE(dialog.transmission().year_end, OptYear());
    // Emitted by hand because the field never has the focus here, so there is no leaving it that
    // would send the signal.
    emit dialog.yearEndField()->editingFinished();
    QCOMPARE(dialog.yearEndField()->text(), QString());

    TransmissionDialog edit(transmission(5, "AW4"));
    QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Transmission"));
}

void TestTransmissions::newTransmissionIsStoredAndOpened()
{
    TransmissionServer server;
    Client client(server.stub.address());
    client.hold({transmission(1, "TH350")});
    TransmissionLibraryPage page(client.services());
    QVERIFY(!page.newButton()->isHidden());
    page.openNew();
    QVERIFY(page.dialog());
    page.dialog()->nameField()->setText(QStringLiteral("4L60E"));
    page.dialog()->akaField()->setText(QStringLiteral("   "));
    page.dialog()->yearStartField()->setText(QStringLiteral("1992"));
    // The spy has to exist before the click, or a signal sent early would be missed.
    QSignalSpy saved(&page, &TransmissionLibraryPage::saveFinished);
    page.dialog()->saveButton()->click();
    QVERIFY(saved.wait(10000));

    QCOMPARE(server.calls("POST"), (QList<QByteArray>{"POST /transmissions"}));
    const QJsonObject sent = server.stub.requests.last().json().toObject();
    // For a key that is absent, value() gives an undefined value, which is not equal to the null
    // of QJsonValue(). This therefore proves that aka was sent, and sent as null.
    QCOMPARE(sent.value("aka"), QJsonValue());
    QCOMPARE(sent.value("year_start"), QJsonValue(1992));
    // The dialog may still exist at the moment saveFinished is sent, so its end is waited for
    // instead of checked once.
    QTRY_VERIFY(!page.dialog());
    QCOMPARE(client.rig.state().transmissions.size(), 2);
    // 90 is the first number the fake server gives out, so the store took the id from the reply.
    // The new record is last in the store, yet first in the list below, which sorts by name.
    QCOMPARE(client.rig.state().transmissions.last().id, 90);
    QCOMPARE(client.navigation.top(), std::optional(Route::transmission(90)));
    QCOMPARE(shownNames(page), (QStringList{"4L60E", "TH350"}));
}

void TestTransmissions::technicianSeesOnlySectionsWithRows()
{
    TransmissionServer server;
    server.rows["7/fluid"] = {QJsonObject{{"id", 1}, {"fluid_type", "Dexron VI"}, {"pan_capacity_qt", 5.5}}};
    server.rows["7/wiring"] = {QJsonObject{{"id", 2}, {"system", "TCC"}, {"image_url", "https://example.com/w.png"}}};
    Client client(server.stub.address(), QStringLiteral("technician"));
    client.hold({transmission(7, "4L60E", QStringLiteral("GM"), QStringLiteral("4-speed automatic"), 1992)});
    TransmissionPage page(client.services(), 7);
    // The constructor starts the load. The replies need the event loop, which has not run since,
    // so the page must still be loading here and this check does not depend on timing.
    QVERIFY(page.isLoading());
    QVERIFY(!page.loadingPanel()->isHidden());
    QVERIFY(loaded(page));

    // One request for each section, the empty ones included: the page learns which sections have
    // rows from the answers and hides the others afterwards.
    QCOMPARE(server.calls("GET").size(), 15);
    QCOMPARE(page.title(), QStringLiteral("4L60E"));
    QCOMPARE(visibleSections(page), (QStringList{"Fluid & Filter", "Wiring"}));
    QVERIFY(page.editButton()->isHidden());
    QVERIFY(page.deleteButton()->isHidden());
    QVERIFY(page.section("fluid")->addButton()->isHidden());
    const TransmissionSpecModel* fluid = page.section("fluid")->model();
    QCOMPARE(fluid->columnCount(), 10); // no delete column
    QCOMPARE(fluid->index(0, 1).data().toString(), QStringLiteral("5.5"));
    // The role can hold a vertical flag next to the horizontal one, so the right-align bit is
    // masked out before it is compared.
    QCOMPARE(fluid->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    QCOMPARE(fluid->index(0, 2).data().toString(), QString()); // a missing field is an empty cell
    const TransmissionSpecModel* wiring = page.section("wiring")->model();
    // The cell shows a short word in place of the long address, which is kept under LinkRole.
    QCOMPARE(wiring->index(0, 1).data().toString(), QStringLiteral("Open"));
    QCOMPARE(wiring->index(0, 1).data(TransmissionSpecModel::LinkRole).toString(),
             QStringLiteral("https://example.com/w.png"));
    // The record has neither another name nor an overview text, so there is nothing for this
    // section to show.
    QVERIFY(page.overviewSection()->isHidden());
}

void TestTransmissions::administratorSeesEverySectionWithItsButtons()
{
    TransmissionServer server;
    server.rows["7/bands"] = {QJsonObject{{"id", 3}, {"band_name", "Intermediate"}, {"turns_back", 2.5}}};
    Client client(server.stub.address());
    Transmission t = transmission(7, "4L60E", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  QStringLiteral("700R4E"));
    t.overview = QStringLiteral("Electronic successor\nof the 700R4.");
    client.hold({t});
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));

    QCOMPARE(visibleSections(page).size(), 15);
    QVERIFY(!page.editButton()->isHidden());
    QVERIFY(!page.deleteButton()->isHidden());
    QCOMPARE(page.deleteButton()->accessibleName(), page.deleteButton()->toolTip());
    for (const TransmissionSpecSection* section : page.sections()) {
        QVERIFY(!section->addButton()->isHidden());
        // The note is hidden in exactly the section that has a row, and shown in the other
        // fourteen. An administrator needs the empty sections too, because that is where the first
        // row is added.
        QCOMPARE(section->emptyNote()->isHidden(), section->spec().key == "bands");
    }
    QCOMPARE(page.section("identification")->emptyNote()->text(), QStringLiteral("Nothing yet."));
    QCOMPARE(page.section("bands")->model()->deleteColumn(), 7);
    QVERIFY(!page.overviewSection()->isHidden());
    QCOMPARE(page.akaRow()->value(), QStringLiteral("700R4E"));
    QCOMPARE(page.overviewText()->text(), t.overview.value());
}

void TestTransmissions::unknownTransmissionIsNotFound()
{
    TransmissionServer server;
    Client client(server.stub.address());
    client.hold({transmission(7, "4L60E")});
    // The store holds transmission 7 and the page is opened for 8. It must show that nothing was
    // found and send no request at all, which the last check covers.
    TransmissionPage page(client.services(), 8);
    QVERIFY(!page.isShowingTransmission());
    QCOMPARE(page.title(), QStringLiteral("Transmission"));
    QVERIFY(page.editButton()->isHidden());
    QVERIFY(page.findChild<EmptyState*>());
    QCOMPARE(page.findChild<EmptyState*>()->title(), QStringLiteral("Not found"));
    QVERIFY(!page.isLoading());
    QVERIFY(server.stub.requests.isEmpty());
}

void TestTransmissions::rowAddedOnThePageReachesTheServerAndComesBack()
{
    TransmissionServer server;
    server.rows["7/fluid"] = {QJsonObject{{"id", 1}, {"fluid_type", "Dexron III"}}};
    Client client(server.stub.address());
    client.hold({transmission(7, "4L60E")});
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));

    page.section("fluid")->addButton()->click();
    TransmissionRowDialog* dialog = page.rowDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add to Fluid & Filter"));
    QVERIFY(!dialog->addButton()->isEnabled());
    dialog->setText("fluid_type", " Dexron VI ");
    dialog->setText("pan_capacity_qt", " 5.5 ");
    dialog->setText("notes", "Check hot\nin park");
    QVERIFY(dialog->addButton()->isEnabled());
    // Made after the first load has ended, so the signal it waits for can only be that of the
    // reload after the add.
    QSignalSpy reloaded(&page, &TransmissionPage::sectionsLoaded);
    dialog->addButton()->click();
    QVERIFY(reloaded.wait(10000));

    QCOMPARE(server.calls("POST"), (QList<QByteArray>{"POST /transmissions/7/fluid"}));
    // The add is followed by a reload of all fifteen sections and not just the one that changed:
    // 15 + 15 = 30.
    QCOMPARE(server.calls("GET").size(), 30); // the first load and the one after the add
    QTRY_VERIFY(!page.rowDialog());
    const TransmissionSpecModel* fluid = page.section("fluid")->model();
    QCOMPARE(fluid->rowCount(), 2);
    QCOMPARE(fluid->index(1, 0).data().toString(), QStringLiteral("Dexron VI"));
    QCOMPARE(fluid->index(1, 1).data().toString(), QStringLiteral("5.5"));
    QCOMPARE(fluid->index(1, 9).data().toString(), QStringLiteral("Check hot\nin park"));
    // 500 is the first row number the fake server gives out, so the row shown is the one that came
    // back from it and not a local copy of what was typed.
    QCOMPARE(fluid->index(1, 0).data(TransmissionSpecModel::RowIdRole).toLongLong(), 500);
}

void TestTransmissions::rowAddedOnThePageIsStoredOnARealServer()
{
    if (RealServer::bin().isEmpty())
        QSKIP("No tavrel-server to run");
    RealServer server;
    // The order counts: && stops at the first step that fails, so the server is not started before
    // its shop has been created.
    QVERIFY(server.usable() && server.createShop() && server.start());
    Client client(server.address);
    // The user that Client wrote into the store is known on this side only; this signs in at the
    // server itself.
    QVERIFY(signIn(client.rig) > 0);

    // A new transmission, saved from the list, opens on its own page.
    TransmissionLibraryPage list(client.services());
    list.openNew();
    list.dialog()->nameField()->setText(QStringLiteral("4L60E"));
    list.dialog()->manufacturerField()->setText(QStringLiteral("GM"));
    list.dialog()->yearStartField()->setText(QStringLiteral("1992"));
    QSignalSpy saved(&list, &TransmissionLibraryPage::saveFinished);
    list.dialog()->saveButton()->click();
    QVERIFY(saved.wait(10000));
    QCOMPARE(client.rig.state().transmissions.size(), 1);
    const qint64 id = client.rig.state().transmissions.first().id;
    QVERIFY(id > 0);
    QCOMPARE(client.navigation.top(), std::optional(Route::transmission(id)));

    TransmissionPage page(client.services(), id);
    QVERIFY(loaded(page));
    QCOMPARE(page.errorBar()->error(), QString());
    // The type was left empty, so the line has just the manufacturer and the years, with no
    // separator left over for the missing part.
    QCOMPARE(page.subtitleText(), QStringLiteral("GM · 1992–present"));
    QCOMPARE(visibleSections(page).size(), 15);

    page.openAddRow("clutchPacks");
    TransmissionRowDialog* dialog = page.rowDialog();
    QVERIFY(dialog);
    dialog->setText("pack_name", " Forward ");
    dialog->setText("steel_count", " 5 ");
    dialog->setText("clearance_min", "0.030");
    dialog->setText("notes", "Waved steel\non top");
    QSignalSpy reloaded(&page, &TransmissionPage::sectionsLoaded);
    dialog->addButton()->click();
    QVERIFY(reloaded.wait(10000));
    QCOMPARE(page.errorBar()->error(), QString());

    const TransmissionSpecModel* packs = page.section("clutchPacks")->model();
    QCOMPARE(packs->rowCount(), 1);
    QCOMPARE(packs->index(0, 0).data().toString(), QStringLiteral("Forward"));
    QCOMPARE(packs->index(0, 1).data().toString(), QStringLiteral("5"));
    // The column is numeric: "0.030" travels as the number 0.03, and the zero at the end, which a
    // number does not keep, is gone when it comes back.
    QCOMPARE(packs->index(0, 3).data().toString(), QStringLiteral("0.03"));
    QCOMPARE(packs->index(0, 7).data().toString(), QStringLiteral("Waved steel\non top"));
    // The page holds what the server holds, and nothing of it in other sections.
    const Result<QJsonValue> held =
        QCoro::waitFor(client.rig.api->get(QStringLiteral("/transmissions/%1/clutch-packs").arg(id)));
    QVERIFY(held.ok());
    // The server's first row, put in a list of its own, must equal all that the page holds for the
    // section. That checks both the content and that there is no second row. The server is asked
    // by path, the page by key.
    QCOMPARE(QList<QJsonObject>{held.value().toArray().first().toObject()}, page.tables().value("clutchPacks"));
    for (const TransmissionSpecSection* section : page.sections())
        QCOMPARE(section->hasRows(), section->spec().key == "clutchPacks");

    // And deleting it there empties the section again.
    page.section("clutchPacks")->table()->setCurrentIndex(packs->index(0, 0));
    QTest::keyClick(page.section("clutchPacks")->table(), Qt::Key_Delete);
    // wait() looks for a new signal and does not count the one the add already sent, so the same
    // spy can be used again.
    QVERIFY(reloaded.wait(10000));
    QCOMPARE(page.errorBar()->error(), QString());
    QCOMPARE(packs->rowCount(), 0);
}

void TestTransmissions::refusedRowKeepsTheDialogAndItsInput()
{
    TransmissionServer server;
    server.refuseRows = true;
    Client client(server.stub.address());
    client.hold({transmission(7, "4L60E")});
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));
    page.openAddRow("fluid");
    QVERIFY(page.rowDialog());
    page.rowDialog()->setText("fluid_type", "Dexron VI");
    // Watches the end of the add and not sectionsLoaded, because a refused row starts no reload
    // and that signal would not come.
    QSignalSpy finished(&page, &TransmissionPage::rowAddFinished);
    page.rowDialog()->addButton()->click();
    QVERIFY(finished.wait(10000));

    QVERIFY(page.rowDialog());
    // The server's own words appear in the dialog, next to the input they are about. The button is
    // enabled again, so the text can be corrected and sent a second time.
    QCOMPARE(page.rowDialog()->errorBar()->error(), QStringLiteral("Fluid type is too long."));
    QCOMPARE(page.rowDialog()->texts().value("fluid_type"), QStringLiteral("Dexron VI"));
    QVERIFY(page.rowDialog()->addButton()->isEnabled());
    QCOMPARE(server.calls("GET").size(), 15); // nothing reloaded
}

void TestTransmissions::failedLoadKeepsTheRowsHeld()
{
    TransmissionServer server;
    server.rows["7/torque"] = {QJsonObject{{"id", 4}, {"component", "Pan bolts"}, {"torque_inlb", 106}}};
    Client client(server.stub.address(), QStringLiteral("technician"));
    client.hold({transmission(7, "4L60E")});
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));
    QCOMPARE(page.section("torque")->model()->rowCount(), 1);

    server.failSections = true;
    // sectionsLoaded is sent when a load ends, whether it succeeded or not, so the failed load can
    // be waited for in the same way.
    QSignalSpy reloaded(&page, &TransmissionPage::sectionsLoaded);
    page.loadSections();
    QVERIFY(reloaded.wait(10000));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Needs a connection: The database is busy."));
    QCOMPARE(page.section("torque")->model()->rowCount(), 1);
    // A technician sees only sections with rows, so a page that dropped its rows on the failure
    // would also lose this section.
    QCOMPARE(visibleSections(page), QStringList{"Torque Specs"});
    // A plain fetch: the client is not marked offline for it.
    QVERIFY(client.rig.state().online);

    server.failSections = false;
    // Nothing but a new load is needed to recover: once it succeeds, the message of the failed one
    // is cleared.
    page.loadSections();
    QVERIFY(reloaded.wait(10000));
    QCOMPARE(page.errorBar()->error(), QString());
}

void TestTransmissions::deletedRowLeavesItsSection()
{
    TransmissionServer server;
    server.rows["7/solenoids"] = {QJsonObject{{"id", 11}, {"solenoid_name", "Shift A"}},
                                  QJsonObject{{"id", 12}, {"solenoid_name", "Shift B"}}};
    Client client(server.stub.address());
    client.hold({transmission(7, "4L60E")});
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));

    TransmissionSpecSection* solenoids = page.section("solenoids");
    // The spoken row number counts from 1, so the model's row 0 is "Delete row 1".
    QCOMPARE(solenoids->model()->index(0, solenoids->model()->deleteColumn()).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Delete row 1"));
    // Delete on the keyboard reaches the row's button.
    solenoids->table()->setCurrentIndex(solenoids->model()->index(1, 0));
    QSignalSpy reloaded(&page, &TransmissionPage::sectionsLoaded);
    QTest::keyClick(solenoids->table(), Qt::Key_Delete);
    QVERIFY(reloaded.wait(10000));

    // The path names the section and the row but not transmission 7. Model row 1 is "Shift B" with
    // id 12, so the 12 shows that the row's id was sent and not its position.
    QCOMPARE(server.calls("DELETE"), (QList<QByteArray>{"DELETE /transmissions/solenoids/12"}));
    QCOMPARE(solenoids->model()->rowCount(), 1);
    QCOMPARE(solenoids->model()->index(0, 0).data().toString(), QStringLiteral("Shift A"));
}

void TestTransmissions::deletingTheTransmissionGoesBack()
{
    TransmissionServer server;
    Client client(server.stub.address());
    client.hold({transmission(7, "4L60E"), transmission(8, "AW4")});
    // go() sets the library as the screen and push() puts the transmission on top of it, as if it
    // had been opened from the list. Without the push, the empty stack checked at the end would
    // prove nothing.
    client.navigation.go(Screens::transLibrary);
    client.navigation.push(Route::transmission(7));
    TransmissionPage page(client.services(), 7);
    QVERIFY(loaded(page));

    QString asked;
    // Stands in for the question that would otherwise wait for a click. Returning true confirms
    // it, and the text is kept so that the wording can be checked.
    ConfirmDialog::setAskerForTests([&asked](const ConfirmDialog::Options& options) {
        asked = options.title + " / " + options.message;
        return true;
    });
    QSignalSpy deleted(&page, &TransmissionPage::deleteFinished);
    page.deleteButton()->click();
    QVERIFY(deleted.wait(10000));

    QCOMPARE(asked, QStringLiteral("Delete 4L60E? / Removes it and all of its spec tables. This can't be undone."));
    QCOMPARE(server.calls("DELETE"), (QList<QByteArray>{"DELETE /transmissions/7"}));
    // The fake server has no list of transmissions to give back, so the record has gone because
    // the page took it out of the store. The other one must still be there.
    QCOMPARE(client.rig.state().transmissions.size(), 1);
    QCOMPARE(client.rig.state().transmissions.first().id, 8);
    QVERIFY(client.navigation.stack().isEmpty());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included below, after the class.
TAVREL_WIDGET_TEST_MAIN(TestTransmissions)
#include "tst_transmissions.moc"
