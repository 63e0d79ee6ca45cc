#pragma once

#include <QFrame>

// The product mark "Tavrel" over a short bar in the brand colour: large on the sign-in
// form, as a small square badge at the top of the sidebar.
class ProductMark : public QFrame {
    Q_OBJECT
public:
    enum class Size { Large, Badge };

    explicit ProductMark(Size size, QWidget* parent = nullptr);
};
