#pragma once

#include <QRect>
#include <QSize>

// Where a pop-over of that size goes for an anchor, all in screen coordinates: below the
// anchor, left edges aligned, when it fits under it; above it when it fits there instead;
// otherwise on the side with more room, shortened to that room. Always inside the available
// area, moved left when it would run off the right edge.
QRect popupGeometry(const QRect& anchorGlobal, const QSize& popupSize, const QRect& available);
