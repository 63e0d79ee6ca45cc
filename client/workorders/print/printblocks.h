#pragma once

#include "workorders/print/printdata.h"
#include "workorders/print/printtext.h"

#include <QImage>
#include <QStringList>

#include <memory>

class QPainter;

// One piece of a printed page's body: a section bar, a row of cells, the parts table, an
// inspection row. A block knows its height at a width and draws itself into a rectangle of
// that width and height, so pages are laid out by measuring blocks and painted by drawing
// them, on any device.
class PrintBlock
{
public:
    virtual ~PrintBlock() = default;
    virtual double height(double width) const = 0;
    virtual void paint(QPainter& painter, const QRectF& rect) const = 0;
    // The words the block shows, line by line: what a screen reader hears of the preview.
    virtual QStringList texts() const = 0;
};
using PrintBlockPtr = std::shared_ptr<const PrintBlock>;
using PrintBlocks = QList<PrintBlockPtr>;

// Blocks one under another.
PrintBlockPtr stackBlock(PrintBlocks blocks);
// A black band with white upper-case text, `above` of space over it; an optional text at the
// right. A category bar is exactly 17 tall with 6 above; a section bar fits its text, 8 above.
PrintBlockPtr sectionBar(const QString& title, const QString& trailing = {});
PrintBlockPtr categoryBar(const QString& title);

struct PrintCell
{
    QString label;
    QString value;
    double share = 1;        // of the width left after the fixed cells
    double fixedWidth = 0;   // above 0: this wide
    bool monospace = false;  // the VIN
};
// Boxed cells side by side, sharing their rules and the row's height.
PrintBlockPtr cellRow(QList<PrintCell> cells);
// A section bar over a ruled box of text (no top rule), at least 24 tall.
PrintBlockPtr textSection(const QString& title, const QString& text);
// Empty space.
PrintBlockPtr spaceBlock(double height);

struct SignatureMark
{
    QString caption;
    QImage image;  // null when not signed
    QString date;  // the short date of signing, or empty
};
PrintBlockPtr signatureBlock(SignatureMark mark);

// The blocks of the repair order's body, top to bottom, for a copy.
PrintBlocks repairOrderBlocks(const PrintData& data, PrintCopy copy);
// "Terms & Conditions of Service" in two columns and the terms signature.
PrintBlocks termsBlocks(const PrintData& data);
// The inspection's blocks in order: heading, one per result (the first of a category with its
// bar), recommendations, notes. Empty without results.
PrintBlocks inspectionBlocks(const PrintData& data, PrintCopy copy);

// Pieces the blocks are made of, apart for tests.
// "3 good · 1 soon · 0 now".
QString inspectionCountsText(const Inspection& inspection);
// The row's recommendation line, or none when the row has none.
std::optional<TextRuns> recommendationLine(const InspectionResult& result);
// The recall box's lines: at most 8, in the check's order.
QList<TextRuns> recallLines(const RecallCheck& check);
// The columns of the terms: how many paragraphs go in the left one so that the taller column
// is as short as it can be (the paragraphs stay in order and are never split).
int termsSplit(const QList<double>& paragraphHeights, double gap);
