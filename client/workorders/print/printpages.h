#pragma once

#include "workorders/print/printblocks.h"
#include "workorders/print/printdata.h"

#include <functional>
#include <memory>

// The fixed geometry of a printed page, in 1/96 inch: US Letter with no printer margin.
namespace PrintPage {
inline constexpr double width = 816;
inline constexpr double height = 1056;
inline constexpr double padding = 40;
inline constexpr double contentWidth = width - 2 * padding; // 736
inline constexpr double headerHeight = 92;
inline constexpr double headerGap = 4;
inline constexpr double footerHeight = 18;
// What fitting and paginating may fill: 8 less than the space between header and footer.
inline constexpr double bodyHeight = height - 2 * padding - headerHeight - headerGap - footerHeight - 8; // 854
inline constexpr double bodyTop = padding + headerHeight + headerGap;
inline constexpr double minScale = 0.4;
} // namespace PrintPage

// One sheet side of a print job: what it shows, laid out and ready to paint.
struct LaidPage
{
    enum class Kind { RepairOrder, Terms, Inspection, Blank };

    Kind kind = Kind::Blank;
    PrintCopy copy = PrintCopy::Customer;
    int number = 0;   // 1 to count; 0 for a blank page
    int count = 0;    // the copy's numbered pages
    double scale = 1; // the body is laid out at contentWidth / scale and drawn scaled by it
    PrintBlocks blocks;
    std::shared_ptr<const PrintData> data;

    bool isBlank() const { return kind == Kind::Blank; }
    // "Repair Order" or "Multi-Point Inspection".
    QString title() const;
};

// The scale that fits a body into the page: starting at 1, up to four tries of laying it out
// at contentWidth / scale and shrinking by what overflowed (with 1 % to spare), never below
// minScale. `heightAt` gives the body's height laid out at a width.
double fitScale(const std::function<double(double)>& heightAt, double budget = PrintPage::bodyHeight);
// Greedy pages: the index of the first block of each page. A block goes on the current page
// when it still fits there, else it starts the next; a block taller than a page stands alone.
QList<int> paginate(const QList<double>& heights, double budget = PrintPage::bodyHeight);

// The pages of one copy: the repair order, the terms (customer copy, when the shop has
// terms), the inspection pages; with `blankAfterFirst` a shop copy with an inspection gets a
// blank back for its repair order, with `padToEven` an odd count gets a blank last page.
QList<LaidPage> copyPages(std::shared_ptr<const PrintData> data, PrintCopy copy, bool blankAfterFirst, bool padToEven);
// Every copy of a print job in order, with the blank pages double-sided printing needs.
QList<LaidPage> jobPages(std::shared_ptr<const PrintData> data, const QList<PrintCopy>& copies, bool doubleSided);
