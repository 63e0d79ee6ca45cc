#pragma once

#include <QWidget>

class ElidedLabel;
class FlowLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The frame of every page: a header row (back button, title and subtitle, centre content,
// actions) over a body that fills the rest and scrolls by itself. The title has the first
// claim on the header's width: when the row is too narrow, the centre content and then the
// actions move to a second row below the title.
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
    // Buttons at the right of the header; they wrap to further lines when narrow.
    void addHeaderAction(QWidget* action);

    // Where the centre content and the actions sit.
    enum class HeaderArrangement { OneRow, CentreBelow, AllBelow };
    HeaderArrangement headerArrangement() const { return m_arrangement; }

    // The page's content. The frame takes ownership; a previous body is deleted.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    // Margins around the body; tables that fill a page use none.
    void setBodyMargins(const QMargins& margins);

signals:
    void backRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrangeHeader();
    void place(HeaderArrangement arrangement);

    QFrame* m_header = nullptr;
    QHBoxLayout* m_topRow = nullptr;
    QHBoxLayout* m_bottomRow = nullptr;
    QWidget* m_centreHolder = nullptr;
    QWidget* m_actionsHolder = nullptr;
    HeaderArrangement m_arrangement = HeaderArrangement::OneRow;
    bool m_arranging = false;
    QToolButton* m_back = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QHBoxLayout* m_centre = nullptr;
    FlowLayout* m_actions = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
};
