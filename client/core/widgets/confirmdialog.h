#pragma once

#include <QString>

#include <functional>

class QWidget;

// The modal question before anything that cannot be undone. Asking is synchronous: it
// returns true when the user chose the confirm button; Escape, closing the box and
// "Cancel" all return false.
class ConfirmDialog {
public:
    struct Options {
        QString title;
        QString message;
        QString confirmLabel = QStringLiteral("Delete");
        QString cancelLabel = QStringLiteral("Cancel");
        bool danger = true;   // the confirm button is red
    };

    static bool ask(QWidget* parent, const Options& options);
    // The same box asking Yes / No, No being the default (for example before signing out with unsent changes).
    static bool askYesNo(QWidget* parent, const QString& title, const QString& question);

    // Tests answer instead of a person: while set, every question goes to this function
    // and no box is shown. Pass an empty function to restore the real box.
    using Asker = std::function<bool(const Options& options)>;
    static void setAskerForTests(Asker asker);
};
