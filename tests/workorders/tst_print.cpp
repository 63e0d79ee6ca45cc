/*
 * Takes sample work orders through the printing path, from data to blocks, from blocks to laid-out
 * pages, and from pages to pixels, PDF files or the on-screen preview. sample() and fullSample()
 * build the input and shared() wraps it for the layout calls; describe(), findBlock(),
 * paintBlock() and pdfFacts() turn what comes back into values that can be compared. The print
 * dialog and the file dialog are reached through replaceable platforms, so tests answer them with
 * lambdas. The print platform is swapped around each test, while the file platform is put back by
 * the test that sets it.
 */
#include "testmain.h"

#include "records/labels.h"
#include "records/money.h"
#include "workorders/print/printblocks.h"
#include "workorders/print/printjob.h"
#include "workorders/print/printpages.h"
#include "workorders/print/printpainter.h"
#include "workorders/print/printpreview.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A work order of `lines` priced lines, with `results` inspection results (0: no inspection), a
// shop with or without terms, a payment and a signature.
PrintData sample(int lines, int results, bool terms)
{
    PrintData data;
    data.order = emptyWorkOrder();
    data.order.id = 42;
    data.order.order_number = QStringLiteral("1042");
    data.order.created_at = QStringLiteral("2025-03-05T15:07:00Z");
    data.order.year = 2018;
    data.order.make = QStringLiteral("Subaru");
    data.order.model = QStringLiteral("Outback");
    data.order.complaint = QStringLiteral("Grinding from the front when braking.\nWorse in the morning.");
    data.order.labor = 180;
    // The second argument cycles through 1, 2, 3 and the third climbs by 1 from 12.5, so i = 4
    // gives 2 and 16.5. With 0 lines the list stays empty.
    for (int i = 0; i < lines; ++i)
        data.order.parts_lines.append(makePartLine(QStringLiteral("Part %1").arg(i + 1), 1 + i % 3, 12.5 + i));
    // Runs after the lines and the labor are set, since it works from the order as it stands;
    // fields changed later need another call.
    data.order = recalcTotals(data.order);
    Customer customer;
    customer.id = 1;
    customer.first_name = QStringLiteral("Ann");
    customer.last_name = QStringLiteral("Baker");
    customer.phone = QStringLiteral("555-0101");
    customer.address = QStringLiteral("12 Elm St, Springfield");
    data.customer = customer;
    data.shop.name = QStringLiteral("Main Street Auto");
    data.shop.phone = QStringLiteral("555-0100");
    // Six numbered clauses, each with the same sentence eight times over, so the clauses are long
    // enough to wrap. Without terms the page tests expect no T page.
    if (terms) {
        for (int i = 0; i < 6; ++i)
            data.shop.terms.append({QStringLiteral("Clause %1.").arg(i + 1),
                                    QStringLiteral("The shop may road-test the vehicle. ").repeated(8)});
    }
    // With 0 results the inspection stays unset, which is not the same as an inspection with an
    // empty list.
    if (results > 0) {
        Inspection inspection;
        inspection.technician_name = QStringLiteral("Tom Tech");
        for (int i = 0; i < results; ++i) {
            InspectionResult r;
            r.result_key = QStringLiteral("r%1").arg(i);
            // Integer division puts ten results into each group: 0 to 9 in "Group 0", 10 to 19 in
            // "Group 1", so 60 results make six groups.
            r.category = QStringLiteral("Group %1").arg(i / 10);
            r.name = QStringLiteral("Item %1").arg(i);
            r.condition = QStringLiteral("green");
            inspection.results.append(r);
        }
        data.inspection = inspection;
    }
    // copiesDiffer() looks for this payment as "Paid: $50.00", so the amount cannot change here
    // alone.
    Payment payment;
    payment.amount = 50;
    payment.method = QStringLiteral("card");
    payment.paid_at = QStringLiteral("2025-03-05T18:00:00Z");
    data.payments = {payment};
    return data;
}

// A signature's stroke, as the pad captures it.
QImage signatureImage()
{
    QImage image(360, 90, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn. The
    // transparent fill leaves the stroke as the only visible part.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawPolyline(QPolygonF{{10, 70}, {60, 20}, {110, 75}, {170, 15}, {230, 70}, {340, 30}});
    return image;
}

// Everything a printout can show: logo, signature, recall check, lines of both kinds.
PrintData fullSample()
{
    // The edits to results[2] and results[3] below need an inspection with at least four results;
    // 24 gives three groups, the last one with four.
    PrintData data = sample(6, 24, true);
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(QColor(0x2A, 0x4A, 0x80));
    data.logo = logo;
    data.shop.tagline = QStringLiteral("Honest repairs since 1987");
    data.shop.address = QStringLiteral("400 Main St");
    data.shop.city_state_zip = QStringLiteral("Springfield, IL 62701");
    data.order.parts_lines.append(makePartLine(QStringLiteral("Replace front pads and rotors"), 2.5, 120, QStringLiteral("labor")));
    // sample() worked out the totals for six lines; the labor line came after that, so they are
    // computed again.
    data.order = recalcTotals(data.order);
    Signature signature;
    signature.kind = QStringLiteral("total_due");
    signature.signed_at = QStringLiteral("2025-03-06T10:00:00Z");
    data.signatures = {signature};
    // The image is filed under the same text as the signature's kind, "total_due".
    data.signatureImages.insert(QStringLiteral("total_due"), signatureImage());
    RecallCheck check;
    check.checked_at = QStringLiteral("2025-03-05T15:07:00Z");
    // Set by hand, as nothing here derives it from the list; it has to agree with the two entries
    // in recalls.
    check.count = 2;
    Recall recall;
    recall.campaign = QStringLiteral("24V123000");
    recall.component = QStringLiteral("FUEL SYSTEM");
    recall.park_outside = true;
    recall.summary = QStringLiteral("A fuel line may leak.");
    check.recalls = {recall, recall};
    data.order.recall_check = check;
    data.inspection->results[2].condition = QStringLiteral("yellow");
    data.inspection->results[2].recommendation = QStringLiteral("Replace wiper blades");
    data.inspection->results[2].estimate = 35;
    data.inspection->results[3].condition = QStringLiteral("red");
    data.inspection->results[3].decision = QStringLiteral("approved");
    data.inspection->results[3].estimate = 240;
    data.inspection->notes = QStringLiteral("Tires at 5/32.");
    return data;
}

// Takes the data by value and moves it into one const object, so a test can pass a temporary and
// no later edit can change what the pages were laid out from.
std::shared_ptr<const PrintData> shared(PrintData data)
{
    return std::make_shared<const PrintData>(std::move(data));
}

// The cast is there because std::count_if returns a signed distance type, while QCOMPARE wants the
// same type on both sides.
int inspectionPages(const QList<LaidPage>& pages)
{
    return int(std::count_if(pages.begin(), pages.end(), [](const LaidPage& p) { return p.kind == LaidPage::Kind::Inspection; }));
}

// "R1/4 T2/4 I3/4 I4/4 B": each page's kind and, when numbered, its number of the count.
QString describe(const QList<LaidPage>& pages)
{
    QStringList out;
    for (const LaidPage& page : pages) {
        // Built once, on the first call. A kind that is not in the table gives an empty letter, so
        // such a page would show up in a failing comparison as bare numbers.
        static const QHash<LaidPage::Kind, QString> letters{{LaidPage::Kind::RepairOrder, "R"}, {LaidPage::Kind::Terms, "T"},
                                                           {LaidPage::Kind::Inspection, "I"}, {LaidPage::Kind::Blank, "B"}};
        QString text = letters.value(page.kind);
        if (!page.isBlank())
            text += QStringLiteral("%1/%2").arg(page.number).arg(page.count);
        out.append(text);
    }
    return out.join(u' ');
}

// Returns the first block in page order with a text that contains `text`, case included, or
// nullptr when there is none. Tests use the nullptr to prove that something is not printed; those
// that dereference the result at once rely on the block being there.
PrintBlockPtr findBlock(const PrintBlocks& blocks, const QString& text)
{
    for (const PrintBlockPtr& block : blocks) {
        for (const QString& line : block->texts()) {
            if (line.contains(text))
                return block;
        }
    }
    return nullptr;
}

// The block drawn 4 times its size, for looking at pixels.
QImage paintBlock(const PrintBlock& block, double width = PrintPage::contentWidth)
{
    // The height depends on the width, because text wraps, so both must be the ones the block is
    // then painted with.
    const double height = block.height(width);
    // Rounded up so that a last partial row is not cut off: a height of 10.3 needs 41.2 rows and
    // gets 42.
    QImage image(qCeil(width * 4), qCeil(height * 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // From here on the block paints in its own units, and its point (x, y) lands on pixel (4x,
    // 4y). Tests that read single pixels multiply by 4 for this reason.
    painter.scale(4, 4);
    block.paint(painter, QRectF(0, 0, width, height));
    return image;
}

// mediaBoxes keeps one text for each box found, in file order, so its size can be held against the
// number of pages.
struct PdfFacts
{
    int pages = 0;
    QStringList mediaBoxes;
};

// Read from the file itself: its page objects and their sizes in points.
PdfFacts pdfFacts(const QByteArray& pdf)
{
    PdfFacts facts;
    // Latin-1 turns each byte into exactly one character, so the compressed streams in the file
    // cannot break the decoding.
    const QString text = QString::fromLatin1(pdf);
    // The lookahead keeps longer names out: "/Type /Page" before a line break or a slash counts,
    // "/Type /Pages", the node above the pages, does not. It works on page objects written as
    // plain text, not on ones packed into compressed object streams.
    facts.pages = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]")).globalMatch(text);
    // Each number goes through a double and back, so the way it is written makes no difference:
    // "[0 0 612.00 792]" and "[0 0 612 792]" both become "0 0 612 792".
    while (it.hasNext()) {
        QStringList numbers;
        for (const QString& n : it.next().captured(1).split(u' ', Qt::SkipEmptyParts))
            numbers.append(QString::number(n.toDouble()));
        facts.mediaBoxes.append(numbers.join(u' '));
    }
    return facts;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    // setPrintPlatform() hands back the platform it replaces. This runs before each test and each
    // row, and cleanup() runs even after a failure, so a dialog set by one test does not reach the
    // next.
    void init() { m_restore = setPrintPlatform({}); }
    void cleanup() { setPrintPlatform(m_restore); }

    // In the expected texts the numbers start again with each copy, and a blank has no number and
    // is left out of the count: in "R1/2 B I2/2" three sides count as two pages.
    void pages_data()
    {
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<bool>("doubleSided");
        QTest::addColumn<QString>("expected");
        // 20 results fill one inspection page, 60 two.
        QTest::newRow("no inspection, no terms") << 0 << false << QStringList{"customer"} << true << "R1/1";
        QTest::newRow("customer, terms, two inspection pages") << 60 << true << QStringList{"customer"} << false
                                                               << "R1/4 T2/4 I3/4 I4/4";
        // The shop copy leaves the terms out even when the shop has some, so the same 60 results
        // make three pages here and four for the customer.
        QTest::newRow("shop, terms, two inspection pages") << 60 << true << QStringList{"shop"} << false << "R1/3 I2/3 I3/3";
        // Each copy is filled up to whole sheets. The customer's 3 sides get one blank; the shop
        // copy gets one behind the repair order and one behind the inspection. That makes 4 + 4 =
        // 8 sides.
        QTest::newRow("both, double-sided, one inspection page")
            << 20 << true << QStringList{"customer", "shop"} << true << "R1/3 T2/3 I3/3 B R1/2 B I2/2 B";
        QTest::newRow("both, single-sided") << 20 << true << QStringList{"customer", "shop"} << false
                                            << "R1/3 T2/3 I3/3 R1/2 I2/2";
        // With a single copy nothing follows it, so the last sheet is not filled up; the only
        // blank is the back of the repair order.
        QTest::newRow("shop alone, double-sided: the inspection on a sheet of its own")
            << 20 << false << QStringList{"shop"} << true << "R1/2 B I2/2";
        QTest::newRow("shop alone, double-sided, no inspection") << 0 << false << QStringList{"shop"} << true << "R1/1";
        // The customer copy already has 2 sides and gets no blank; the shop copy has 1 and gets
        // one.
        QTest::newRow("both, double-sided, even copies get no blank")
            << 0 << true << QStringList{"customer", "shop"} << true << "R1/2 T2/2 R1/1 B";
    }
    void pages()
    {
        QFETCH(int, results);
        QFETCH(bool, terms);
        QFETCH(QStringList, copies);
        QFETCH(bool, doubleSided);
        QFETCH(QString, expected);
        const QList<LaidPage> pages = jobPages(shared(sample(3, results, terms)), printCopiesFromNames(copies), doubleSided);
        QCOMPARE(describe(pages), expected);
    }

    void inspectionFillsPagesGreedily()
    {
        const QList<LaidPage> pages = copyPages(shared(sample(3, 60, false)), PrintCopy::Shop, false, false);
        QCOMPARE(inspectionPages(pages), 2);
        for (const LaidPage& page : pages) {
            // Adds up the heights as they appear on paper. A page with a scale is laid out wider
            // and then shrunk: at 0.5 a block is measured at twice the content width and takes
            // half its height.
            double used = 0;
            for (const PrintBlockPtr& block : page.blocks)
                used += block->height(PrintPage::contentWidth / page.scale) * page.scale;
            QVERIFY2(used <= PrintPage::bodyHeight, qPrintable(QString::number(used)));
        }
        // The heading starts the first inspection page, with the first category's bar.
        QVERIFY(pages[1].blocks.first()->texts().first().startsWith(QStringLiteral("MULTI-POINT INSPECTION — INTERNAL RECORD")));
        // The sample calls the category "Group 0"; its bar gives the name in capitals.
        QVERIFY(pages[1].blocks[1]->texts().first() == QStringLiteral("GROUP 0"));
    }

    // `starts` holds the index of the first block on each page, so its length is the number of
    // pages and an empty input gives no page at all.
    void paginate_data()
    {
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("nothing") << QList<double>{} << QList<int>{};
        // 454 + 400 = 854 still fits and the 1 after it does not, so the third block opens a page.
        QTest::newRow("exactly full") << QList<double>{454, 400, 1} << QList<int>{0, 2};
        // 400 + 400 + 55 = 855 is one more than the 854 that fit in the row above, so the 55 moves
        // on.
        QTest::newRow("one over") << QList<double>{400, 400, 55} << QList<int>{0, 2};
        // 900 is more than a page holds. It gets a page to itself, and the 10 after it does not
        // join it there.
        QTest::newRow("too tall stands alone") << QList<double>{10, 900, 10} << QList<int>{0, 1, 2};
        // A tall first block must not leave an empty page before it, which would show as a
        // repeated 0.
        QTest::newRow("too tall first") << QList<double>{900, 10} << QList<int>{0, 1};
    }
    void paginate()
    {
        QFETCH(QList<double>, heights);
        QFETCH(QList<int>, starts);
        // The leading :: is needed because inside the class the plain name means this slot and not
        // the function under test.
        QCOMPARE(::paginate(heights), starts);
    }

    void repairOrderFitsOnePage_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::newRow("short: full size") << 3 << 1.0 << 1.0;
        QTest::newRow("60 lines: shrunk") << 60 << 0.4 << 0.99;
        QTest::newRow("600 lines: never below 0.4") << 600 << 0.4 << 0.4;
    }
    void repairOrderFitsOnePage()
    {
        QFETCH(int, lines);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        const QList<LaidPage> pages = copyPages(shared(sample(lines, 0, false)), PrintCopy::Customer, false, false);
        QCOMPARE(describe(pages), QStringLiteral("R1/1"));
        const LaidPage& page = pages.first();
        // The tolerance absorbs rounding in the scale, above all where the lowest and highest
        // values are the same.
        QVERIFY2(page.scale >= lowest - 1e-9 && page.scale <= highest + 1e-9, qPrintable(QString::number(page.scale)));
        // Only the 60 lines are measured. At 3 lines the scale is 1, and at 600 it stops at the
        // floor of 0.4, where the content need not fit any more.
        if (lines == 60) {
            const double height = stackBlock(page.blocks)->height(PrintPage::contentWidth / page.scale) * page.scale;
            QVERIFY2(height <= PrintPage::bodyHeight, qPrintable(QString::number(height)));
        }
    }

    // Shrinking acts twice on such a body: at scale 0.5 the width doubles, which halves the
    // height, and drawing halves it again, so a quarter is left on paper. The scale is therefore
    // not simply page height over body height.
    void fitScaleConverges()
    {
        // A body whose height falls as the width grows, as wrapped text does.
        const auto body = [](double width) { return 2000.0 * 736 / width; };
        const double scale = fitScale(body);
        QVERIFY(body(PrintPage::contentWidth / scale) * scale <= PrintPage::bodyHeight);
        // Staying above 0.4 shows that a fitting scale was found and the search did not just end
        // at its floor.
        QVERIFY(scale > 0.4);
    }

    // Items without a rating are still listed as rows, but count for none of the three ratings and
    // ask for no work.
    void unratedInspection()
    {
        PrintData data = sample(1, 3, false);
        for (InspectionResult& r : data.inspection->results)
            r.condition.reset();
        const PrintBlocks blocks = inspectionBlocks(data, PrintCopy::Customer);
        QVERIFY(findBlock(blocks, QStringLiteral("0 good · 0 soon · 0 now")));
        QVERIFY(!findBlock(blocks, QStringLiteral("Recommend:")));
        QVERIFY(!findBlock(blocks, QStringLiteral("RECOMMENDATIONS")));
        // The dot is an empty circle: white inside, grey on its outline.
        const PrintBlockPtr row = findBlock(blocks, QStringLiteral("Item 1, Not rated"));
        QVERIFY(row);
        const QImage image = paintBlock(*row);
        // The dot's centre lies at (8, 8) in block units, which is pixel (32, 32) after the
        // scaling by 4. The next check goes 14 pixels, or 3.5 units, to the right to meet the
        // outline. A change to the row's padding or the dot's size moves both points.
        const QPoint centre((4 + 4) * 4, (1 + 7) * 4);
        QCOMPARE(image.pixelColor(centre), QColor(Qt::white));
        QVERIFY(image.pixelColor(centre + QPoint(14, 0)) != QColor(Qt::white));

        // Only this item gets a rating, and the blocks are built again, since the image above came
        // from the unrated data.
        data.inspection->results[1].condition = QStringLiteral("green");
        const QImage rated = paintBlock(*findBlock(inspectionBlocks(data, PrintCopy::Customer), QStringLiteral("Item 1, Good")));
        // toRgb() matters because QColor's comparison looks at the colour model as well as at the
        // channels.
        QCOMPARE(rated.pixelColor(centre), QColor(conditionColor(QStringLiteral("green"))).toRgb());
    }

    void recommendations_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("recommendation");
        QTest::addColumn<double>("estimate");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("line");   // the row's recommendation line; empty: none
        QTest::addColumn<QString>("listed"); // its line under "Recommendations"; empty: not listed
        // The condition alone puts a yellow item on the list, though its row has no recommendation
        // line as there is nothing to say.
        QTest::newRow("yellow, nothing written") << "yellow" << "" << 0.0 << "pending" << "" << "Item 0, Pending";
        QTest::newRow("red with work and price, approved")
            << "red" << "Replace pads" << 240.0 << "approved" << "Recommend: Replace pads — $240.00 · Approved"
            << "Item 0 — Replace pads, $240.00, Approved";
        // The other way round: a good item is listed because it has a price. A text or a price
        // brings the line, and the dash before the price stays even without a text.
        QTest::newRow("good with an estimate only, declined")
            << "green" << "" << 45.0 << "declined" << "Recommend: — $45.00 · Declined" << "Item 0, $45.00, Declined";
        QTest::newRow("good, nothing recommended") << "green" << "" << 0.0 << "pending" << "" << "";
    }
    void recommendations()
    {
        QFETCH(QString, condition);
        QFETCH(QString, recommendation);
        QFETCH(double, estimate);
        QFETCH(QString, decision);
        QFETCH(QString, line);
        QFETCH(QString, listed);
        PrintData data = sample(1, 1, false);
        InspectionResult& r = data.inspection->results[0];
        r.condition = condition;
        // An empty cell leaves the field as sample() made it. The estimate is set even when it is
        // 0, so these rows also show that a price of 0 does not count as one.
        if (!recommendation.isEmpty())
            r.recommendation = recommendation;
        r.estimate = estimate;
        r.decision = decision;
        const auto runs = recommendationLine(r);
        QCOMPARE(runs ? plainText(*runs) : QString(), line);
        const PrintBlockPtr block = findBlock(inspectionBlocks(data, PrintCopy::Customer), QStringLiteral("RECOMMENDATIONS"));
        // The heading is text 0 and the single item text 1. value(1) gives an empty text when
        // there is no such entry, where an index would assert.
        QCOMPARE(block ? block->texts().value(1) : QString(), listed);
    }

    void recallBox()
    {
        PrintData data = sample(1, 0, false);
        RecallCheck check;
        check.checked_at = QStringLiteral("2025-03-05T15:07:00Z");
        check.count = 12;
        // Makes campaigns 24V100 to 24V111, of which only the first has the warning. The line
        // break in the summary has to come out as a space.
        for (int i = 0; i < 12; ++i) {
            Recall recall;
            recall.campaign = QStringLiteral("24V%1").arg(100 + i);
            recall.component = QStringLiteral("AIR BAGS");
            recall.park_it = i == 0;
            recall.summary = QStringLiteral("The inflator may\nrupture.");
            check.recalls.append(recall);
        }
        data.order.recall_check = check;
        // The lines stop at 8 of the 12 recalls, while the heading checked below still gives the
        // full count.
        QCOMPARE(recallLines(check).size(), 8);
        QCOMPARE(plainText(recallLines(check).first()), QStringLiteral("24V100 AIR BAGS · DO NOT DRIVE — The inflator may rupture."));
        const PrintBlockPtr box = findBlock(repairOrderBlocks(data, PrintCopy::Customer), QStringLiteral("RECALL CHECK"));
        QVERIFY(box);
        const QStringList texts = box->texts();
        QVERIFY2(texts.first().startsWith(QStringLiteral("RECALL CHECK   12 recalls found — have these done at a dealer (free)")),
                 qPrintable(texts.first()));
        QCOMPARE(texts.size(), 1 + 8 + 1); // the result, 8 recalls, the footnote

        check.count = 0;
        check.recalls.clear();
        // The order holds its own copy of the check, so clearing `check` has no effect on the
        // printout until it is assigned again.
        data.order.recall_check = check;
        const QStringList none = findBlock(repairOrderBlocks(data, PrintCopy::Customer), QStringLiteral("RECALL CHECK"))->texts();
        QCOMPARE(none.size(), 1);
        QVERIFY(none.first().contains(QStringLiteral("No open recalls found")));
    }

    void copiesDiffer()
    {
        PrintData data = sample(2, 0, false);
        data.order.advisor_notes = QStringLiteral("Customer waits");
        // All texts of a copy are joined into one, so the checks for missing words cover the whole
        // page and not just one block.
        const auto shopTexts = stackBlock(repairOrderBlocks(data, PrintCopy::Shop))->texts().join(u'\n');
        const auto customerTexts = stackBlock(repairOrderBlocks(data, PrintCopy::Customer))->texts().join(u'\n');
        QVERIFY(shopTexts.contains(QStringLiteral("Advisor notes: Customer waits")));
        QVERIFY(shopTexts.contains(QStringLiteral("Status: Open")));
        QVERIFY(!customerTexts.contains(QStringLiteral("Customer waits")));
        // Looks for the label alone, so any status on the customer's copy would fail this.
        QVERIFY(!customerTexts.contains(QStringLiteral("Status:")));
        // Totals from the lines and payments, never below zero.
        QVERIFY(customerTexts.contains(QStringLiteral("Paid: $50.00")));
        QVERIFY(customerTexts.contains(QStringLiteral("Balance Due: $")));
    }

    void emptyPartsTable()
    {
        PrintData data = sample(0, 0, false);
        // A line with a blank description is not printed even though it has a price. The row would
        // read "$10.00, $10.00", the price and the amount of 1 × 10.
        data.order.parts_lines = {makePartLine(QStringLiteral("  "), 1, 10)};
        const QString texts = stackBlock(repairOrderBlocks(data, PrintCopy::Customer))->texts().join(u'\n');
        // The line breaks on both sides make sure that "No parts" is a text of its own and not
        // part of a longer one.
        QVERIFY(texts.contains(QStringLiteral("\nNo parts\n")));
        QVERIFY(!texts.contains(QStringLiteral("$10.00, $10.00")));
    }

    // `left` is how many clauses go into the left column. The split keeps the taller column as
    // short as it can: for 200, 50, 50, 50 one clause gives 200 against 150, while two would give
    // 250 against 100.
    void termsSplit_data()
    {
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<int>("left");
        QTest::newRow("none") << QList<double>{} << 0;
        QTest::newRow("one") << QList<double>{50} << 1;
        QTest::newRow("even") << QList<double>{50, 50, 50, 50} << 2;
        QTest::newRow("a long first") << QList<double>{200, 50, 50, 50} << 1;
        QTest::newRow("a long last") << QList<double>{50, 50, 50, 200} << 3;
    }
    void termsSplit()
    {
        QFETCH(QList<double>, heights);
        QFETCH(int, left);
        QCOMPARE(::termsSplit(heights, 4), left);
    }

    void pdfOfTwoCopies()
    {
        const QList<LaidPage> pages = jobPages(shared(sample(5, 20, true)), {PrintCopy::Customer, PrintCopy::Shop}, false);
        // Single-sided, so there are no blanks: 3 pages for the customer and 2 for the shop.
        QCOMPARE(pages.size(), 5);
        const PdfFacts facts = pdfFacts(pdfOf(pages));
        QCOMPARE(facts.pages, 5);
        QCOMPARE(facts.mediaBoxes.size(), 5);
        for (const QString& box : facts.mediaBoxes)
            QCOMPARE(box, QStringLiteral("0 0 612 792")); // Letter, in points
    }

    void printsEveryPageOnce()
    {
        // The print dialog, answered at once; the printer writes a PDF we can read.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        int asked = 0;
        int offered = 0;
        // The lambda refers to locals of this test, so the test must not return while the job is
        // running; finished.wait() below holds it. The printer has to be set up before co_return
        // true, which lets the printing go on.
        setPrintPlatform({[&](QPrinter& printer, int pageCount, QWidget*) -> QCoro::Task<bool> {
            ++asked;
            offered = pageCount;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            co_return true;
        }});
        PrintSource source;
        source.data = [] { return sample(5, 20, true); };
        PrintJob job(source, nullptr);
        // Connected before print() is called, so the signal cannot be missed.
        QSignalSpy finished(&job, &PrintJob::finished);
        QVERIFY(job.print({PrintCopy::Customer, PrintCopy::Shop}, true));
        // A second press at once is a double activation.
        QVERIFY(!job.print({PrintCopy::Customer}, true));
        QVERIFY(finished.wait(20000));
        // One dialog for two calls of print(): the second was turned away while the first was
        // still running.
        QCOMPARE(asked, 1);
        // The dialog is told the number of sides with the blanks included, 4 for each copy, and
        // the file must have as many.
        QCOMPARE(offered, 8);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfFacts facts = pdfFacts(file.readAll());
        QCOMPARE(facts.pages, 8);
        QVERIFY(facts.mediaBoxes.size() == 8
                && std::all_of(facts.mediaBoxes.begin(), facts.mediaBoxes.end(),
                               [](const QString& b) { return b == QStringLiteral("0 0 612 792"); }));
    }

    void savesAsPdf()
    {
        QTemporaryDir dir;
        SaveDialogRequest asked;
        // Answers the save dialog with the proposed name inside the temporary folder and keeps the
        // request for the checks below.
        const FilePlatform previous = setFilePlatform({[&](const SaveDialogRequest& request) -> std::optional<QString> {
                                                           asked = request;
                                                           return dir.filePath(request.proposedName);
                                                       },
                                                       [](const QUrl&) { return true; }, [] { return QDir::tempPath(); }});
        PrintSource source;
        source.data = [] { return fullSample(); };
        PrintJob job(source, nullptr);
        // Runs an event loop until the task is done, so the result can be used in the next line.
        const FileResult result = QCoro::waitFor(job.saveAsPdf({PrintCopy::Customer, PrintCopy::Shop}));
        // Put back before the checks, because a failing QVERIFY leaves the function at once and
        // the replaced dialog would stay for later tests.
        setFilePlatform(previous);
        QVERIFY(result.done());
        QCOMPARE(asked.proposedName, QStringLiteral("RO 1042 Customer and Shop Copies.pdf"));
        QCOMPARE(asked.filter, std::optional<QString>(QStringLiteral("PDF (*.pdf)")));
        QFile file(dir.filePath(asked.proposedName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // No blank backs in a file: 3 + 2 pages.
        QCOMPARE(pdfFacts(file.readAll()).pages, 5);
    }

    void previewIsThePrintout()
    {
        PrintData data = sample(4, 20, true);
        // The callback refers to `data` itself, so the edit further down is seen at the next
        // layout without telling the preview what changed.
        PrintPreview preview([&data] { return data; });
        preview.resize(600, 800);
        QSignalSpy laidOut(&preview, &PrintPreview::laidOut);
        preview.show();
        QVERIFY(laidOut.wait(10000));
        QCOMPARE(describe(preview.pages()), QStringLiteral("R1/3 T2/3 I3/3"));
        // Both images are made at the preview's own page width, so they must agree pixel for
        // pixel.
        for (int i = 0; i < preview.pages().size(); ++i)
            QCOMPARE(preview.pageImage(i), renderPage(preview.pages()[i], preview.pageWidth()));
        QVERIFY(preview.accessibleDescription().contains(QStringLiteral("Customer: Ann Baker")));

        // Edits wait for a pause, then show.
        data.order.complaint = QStringLiteral("Squeal at idle");
        preview.schedule();
        preview.schedule();
        QVERIFY(laidOut.wait(10000));
        // One layout from show() and one for both calls of schedule(): requests close together end
        // in a single layout.
        QCOMPARE(laidOut.size(), 2);
        QVERIFY(preview.accessibleDescription().contains(QStringLiteral("Squeal at idle")));

        // Checks nothing: with the variable set, the full sample is written out as images for a
        // person to look at. The width of 1224 pixels is twice the 612 points of a Letter page.
        if (qEnvironmentVariableIsSet("TAVREL_PRINT_DUMP")) {
            const QList<LaidPage> pages = jobPages(shared(fullSample()), {PrintCopy::Customer, PrintCopy::Shop}, true);
            for (int i = 0; i < pages.size(); ++i)
                renderPage(pages[i], 1224).save(QStringLiteral("/tmp/print-page-%1.png").arg(i + 1));
        }
    }

private:
    // The platform that was in place before the running test, held from init() to cleanup().
    PrintPlatform m_restore;
};

// The test class is declared in a .cpp, so the .moc file has to be included after it; otherwise
// the code behind Q_OBJECT is not compiled and linking fails.
TAVREL_WIDGET_TEST_MAIN(TestPrint)
#include "tst_print.moc"
