#pragma once

#include <QWidget>

class ElidedLabel;
class FlowLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The frame of every page: a header row (back button, title and subtitle, centre content,
// actions) over a body that fills the rest and scrolls by itself.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    explicit PageFrame(const QString& title = {}, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

    // The icon-only "Back" button; hidden unless asked for.
    void setBackButtonVisible(bool visible);
    QToolButton* backButton() const { return m_back; }

    // Content between the title and the actions, for example a tab bar.
    void setCentre(QWidget* centre);
    // Buttons at the right of the header; they wrap to a second line when narrow.
    void addHeaderAction(QWidget* action);

    // The page's content. The frame takes ownership; a previous body is deleted.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    // Margins around the body; tables that fill a page use none.
    void setBodyMargins(const QMargins& margins);

signals:
    void backRequested();

private:
    QToolButton* m_back = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QHBoxLayout* m_centre = nullptr;
    FlowLayout* m_actions = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
};
