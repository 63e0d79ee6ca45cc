#pragma once

#include "core/widgets/pageframe.h"

class QLabel;
class QPushButton;
class Section;
class QStackedWidget;
class QVBoxLayout;

// The frame of a record's page: a back button, the record's title and subtitle, actions in
// the header and sections stacked with the standard gap; or, while the record is not on this
// PC, a "not found" state under a fallback title. The back button only emits backRequested().
class DetailPageFrame : public PageFrame {
    Q_OBJECT
public:
    // `kind` is the fallback title ("Customer"); "not found" reads "<kind> not found".
    explicit DetailPageFrame(const QString& kind, QWidget* parent = nullptr);

    bool isShowingRecord() const;

protected:
    // A header button named `label`, with a line icon when `icon` is set; an icon-only
    // button shows its label as its tooltip.
    QPushButton* addAction(const QString& label, const QString& icon = {}, bool iconOnly = false);
    // Sections go under each other, in the order added.
    void addSection(QWidget* section);
    // Adds a section holding `list` over a dim note to show instead while the list is empty;
    // returns the note.
    QLabel* addListSection(Section* section, QWidget* list, const QString& emptyNote);
    void showRecord(const QString& title, const QString& subtitle = {});
    void showNotFound();
    // The usual question before deleting `name`; true when confirmed.
    bool confirmDelete(const QString& name, const QString& message);

private:
    QString m_kind;
    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_sections = nullptr;
};
