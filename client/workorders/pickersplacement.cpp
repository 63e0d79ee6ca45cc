#include "workorders/pickersplacement.h"

#include <algorithm>

QRect popupGeometry(const QRect& anchorGlobal, const QSize& popupSize, const QRect& available)
{
    const int availableBottom = available.top() + available.height(); // one past the last row
    const int anchorBottom = anchorGlobal.top() + anchorGlobal.height();
    const int width = std::min(popupSize.width(), available.width());
    const int left = std::clamp(anchorGlobal.left(), available.left(), available.left() + available.width() - width);

    const int wanted = std::min(popupSize.height(), available.height());
    const int roomBelow = availableBottom - anchorBottom;
    const int roomAbove = anchorGlobal.top() - available.top();
    int top = 0;
    int height = wanted;
    if (wanted <= roomBelow) {
        top = anchorBottom;
    } else if (wanted <= roomAbove) {
        top = anchorGlobal.top() - wanted;
    } else if (std::max(roomBelow, roomAbove) <= 0) {
        // The anchor fills the area or lies outside it: keep the whole pop-over in sight.
        top = std::clamp(anchorBottom, available.top(), availableBottom - wanted);
    } else if (roomBelow >= roomAbove) {
        height = roomBelow;
        top = anchorBottom;
    } else {
        height = roomAbove;
        top = available.top();
    }
    // An anchor beyond an edge of the area still gets the pop-over inside it.
    top = std::clamp(top, available.top(), availableBottom - height);
    return {left, top, width, height};
}
