/*
 * Turns print data into the ordered pages of one copy or of a whole job. The repair order is kept
 * on one page by shrinking it, while the inspection stays at full size and is split between
 * blocks. Pages are numbered before blank backs are added, so blanks don't count in "Page 1 of 3".
 */
#include "workorders/print/printpages.h"

#include <algorithm>

QString LaidPage::title() const
{
    return kind == Kind::Inspection ? QStringLiteral("Multi-Point Inspection") : QStringLiteral("Repair Order");
}

// Shrinking also widens the layout, so text rewraps and the height has to be measured again. A
// body 1000 high against 854 gives 0.845, and the next try lays it out about 871 wide. At minScale
// the body may still be too tall.
double fitScale(const std::function<double(double)>& heightAt, double budget)
{
    double scale = 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double measured = heightAt(PrintPage::contentWidth / scale) * scale;
        if (measured <= budget)
            break;
        scale = std::max(PrintPage::minScale, scale * (budget / measured) * 0.99);
    }
    return scale;
}

QList<int> paginate(const QList<double>& heights, double budget)
{
    QList<int> starts;
    double used = 0;
    for (int i = 0; i < heights.size(); ++i) {
        // The first block opens a page whatever its height. Heights 500, 300 and 100 against 854
        // give starts 0 and 2, since 900 would overflow; no blocks give no pages.
        if (starts.isEmpty() || used + heights[i] > budget) {
            starts.append(i);
            used = 0;
        }
        used += heights[i];
    }
    return starts;
}

QList<LaidPage> copyPages(std::shared_ptr<const PrintData> data, PrintCopy copy, bool blankAfterFirst, bool padToEven)
{
    const auto page = [&](LaidPage::Kind kind, PrintBlocks blocks) {
        LaidPage p;
        p.kind = kind;
        p.copy = copy;
        p.blocks = std::move(blocks);
        p.data = data;
        return p;
    };

    LaidPage repairOrder = page(LaidPage::Kind::RepairOrder, repairOrderBlocks(*data, copy));
    const PrintBlockPtr body = stackBlock(repairOrder.blocks);
    repairOrder.scale = fitScale([&body](double width) { return body->height(width); });

    QList<LaidPage> numbered{repairOrder};
    const bool hasTerms = std::any_of(data->shop.terms.begin(), data->shop.terms.end(), [](const ShopTerm& t) {
        return !t.heading.trimmed().isEmpty() || !t.body.trimmed().isEmpty();
    });
    if (copy == PrintCopy::Customer && hasTerms)
        numbered.append(page(LaidPage::Kind::Terms, termsBlocks(*data)));

    const PrintBlocks inspection = inspectionBlocks(*data, copy);
    QList<double> heights;
    for (const PrintBlockPtr& block : inspection)
        heights.append(block->height(PrintPage::contentWidth));
    const QList<int> starts = paginate(heights);
    for (int i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(inspection.size());
        numbered.append(page(LaidPage::Kind::Inspection, inspection.mid(starts[i], end - starts[i])));
    }

    const int count = int(numbered.size());
    for (int i = 0; i < count; ++i) {
        numbered[i].number = i + 1;
        numbered[i].count = count;
    }
    QList<LaidPage> pages = numbered;
    // Lets the inspection begin on a fresh sheet instead of the repair order's back.
    if (blankAfterFirst && copy == PrintCopy::Shop && !starts.isEmpty())
        pages.insert(1, page(LaidPage::Kind::Blank, {}));
    // Keeps the next copy off this copy's last sheet: repair order, blank and one inspection page
    // make 3, padded to 4.
    if (padToEven && pages.size() % 2 == 1)
        pages.append(page(LaidPage::Kind::Blank, {}));
    return pages;
}

QList<LaidPage> jobPages(std::shared_ptr<const PrintData> data, const QList<PrintCopy>& copies, bool doubleSided)
{
    QList<LaidPage> pages;
    for (PrintCopy copy : copies)
        pages += copyPages(data, copy, doubleSided && copy == PrintCopy::Shop, doubleSided && copies.size() > 1);
    return pages;
}
