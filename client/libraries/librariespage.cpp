/*
 * Shows the libraries held in the shared state as a grid of clickable cards, or an empty-state
 * message when there are none. A change to the libraries, their entries or the user makes fill()
 * throw the cards away and build new ones, then placeCards() arranges them in as many columns as
 * fit. Resizing the grid comes back to placeCards() through an event filter, without building
 * cards again. A click on a card pushes that library's route, and an administrator can open a
 * dialog for a new library.
 */
#include "libraries/librariespage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "libraries/librarydialog.h"
#include "libraries/libraryrules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumCardWidth = 260;
constexpr int kCardGap = 12;

// Labels let the mouse through, so a click on the text reaches the card beneath, which is the
// actual button.
QLabel* cardLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setWordWrap(true);
    return label;
}

} // namespace

LibraryCard::LibraryCard(const Library& library, int entries, QWidget* parent)
    : QAbstractButton(parent)
    , m_id(library.id)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(kMinimumCardWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* symbol = new QLabel(this);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol->setPixmap(lineIcon(QStringLiteral("libraries"), Theme::navyBright, 22).pixmap(22, 22));
    auto* name = cardLabel(library.name, this);
    QFont semiBold = name->font();
    semiBold.setWeight(QFont::DemiBold);
    name->setFont(semiBold);
    // An empty line keeps the cards of a row the same height.
    auto* description = cardLabel(library.description.value_or(QStringLiteral(" ")), this);
    description->setProperty("dim", true);
    description->setProperty("small", true);
    m_count = cardLabel(QStringLiteral("%1 entries").arg(entries), this);
    m_count->setProperty("dim", true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    layout->addWidget(symbol);
    layout->addWidget(name);
    layout->addWidget(description);
    layout->addWidget(m_count);

    // paintEvent() doesn't draw this text; the child labels show it. It gives the button a text of
    // its own.
    setText(library.name);
    setAccessibleName(library.name);
    // Blank parts are dropped so no stray comma is read out: "Pumps we own" with 12 entries gives
    // "Pumps we own, 12 entries", and no description gives "12 entries".
    setAccessibleDescription(QStringList{library.description.value_or(QString()), m_count->text()}
                                 .filter(QRegularExpression(QStringLiteral("\\S")))
                                 .join(QStringLiteral(", ")));
}

QString LibraryCard::countText() const { return m_count->text(); }

void LibraryCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus lights the border as well as the pointer, so a card reached with Tab can be
    // told apart.
    const bool lit = m_hovered || hasFocus();
    painter.setPen(QPen(lit ? Theme::brand : Theme::border, lit ? 2 : 1));
    painter.setBrush(Theme::panel);
    // The inset of 1 pixel leaves room for the lit border: a 2 pixel pen is centred on the outline
    // and reaches 1 pixel outside it, which would otherwise be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void LibraryCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LibraryCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

LibrariesPage::LibrariesPage(LibraryServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::libraries), parent)
    , m_services(services)
{
    setSubtitle(QStringLiteral("Reference info you fill in once and look up later"));
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Library"));
    m_new->setAccessibleName(m_new->text());
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);
    connect(m_new, &QPushButton::clicked, this, &LibrariesPage::openNewLibrary);

    m_empty = new EmptyState(QStringLiteral("No libraries yet"), QStringLiteral("They download the first time you sync."));
    m_empty->setIcon(lineIcon(QStringLiteral("libraries"), Theme::textDim, 40));
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(kCardGap);
    // The column count depends on the grid's own width, so the grid is watched rather than the
    // page.
    m_grid->installEventFilter(this);
    auto* gridHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(gridHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_grid);
    // The stretch takes up spare height, so a few cards stay at the top instead of being spread
    // down the page.
    holderLayout->addStretch(1);

    m_pages = new QStackedWidget;
    m_pages->addWidget(m_empty);
    m_pages->addWidget(gridHolder);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_pages);

    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        // User is included because the visibility of the New Library button depends on who is
        // signed in.
        if (fields & (StateField::Libraries | StateField::LibraryEntries | StateField::User))
            fill();
    });
    fill();
}

void LibrariesPage::fill()
{
    const AppState& state = m_services.state.state();
    m_new->setVisible(isAdmin(state));
    // Old cards leave the layout and the screen at once but are deleted later, so a card whose
    // signal is still being handled stays valid until control is back in the event loop.
    for (LibraryCard* card : std::as_const(m_cards)) {
        m_gridLayout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    // Zero never equals a computed column count, which is at least 1, so the placeCards() call
    // below can't return early.
    m_columns = 0;
    QList<Library> libraries(state.libraries.begin(), state.libraries.end());
    for (const Library& library : sortedLibraries(std::move(libraries))) {
        const auto held = state.libraryEntries.constFind(library.id);
        // A library with no entry list in the state passes null, leaving the count to be worked
        // out from the library alone.
        auto* card = new LibraryCard(library, libraryEntryCount(library, held == state.libraryEntries.cend() ? nullptr : &*held),
                                     m_grid);
        // The id is copied for the click handler because the loop's reference is gone by the time
        // a card is clicked.
        const qint64 id = library.id;
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            if (m_services.navigation)
                m_services.navigation->push(Route::library(id));
        });
        m_cards << card;
    }
    // The indexes follow the order in which the constructor added the pages: 0 is the empty
    // message, 1 the grid.
    m_pages->setCurrentIndex(m_cards.isEmpty() ? 0 : 1);
    placeCards();
}

void LibrariesPage::placeCards()
{
    const int width = m_grid->width() > 0 ? m_grid->width() : kMinimumCardWidth;
    // One gap is added to the width because n columns need only n - 1 gaps. At 804 pixels, (804 +
    // 12) / 272 gives 3 columns; at 800 it gives 2. A grid narrower than one card still gets one
    // column.
    const int columns = std::max(1, (width + kCardGap) / (kMinimumCardWidth + kCardGap));
    // Most steps of a resize keep the same column count, so the layout is left alone unless the
    // count changes or some cards aren't placed yet.
    if (columns == m_columns && m_gridLayout->count() == m_cards.size())
        return;
    m_columns = columns;
    for (LibraryCard* card : std::as_const(m_cards))
        m_gridLayout->removeWidget(card);
    // A QGridLayout keeps its column count after shrinking, so old stretches are cleared first;
    // going from 4 columns to 2 would otherwise leave two empty columns taking up width.
    for (int c = 0; c < m_gridLayout->columnCount(); ++c)
        m_gridLayout->setColumnStretch(c, 0);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Cards fill row by row: with 3 columns, the card at index 4 goes to row 1, column 1.
        m_gridLayout->addWidget(m_cards[i], int(i / columns), int(i % columns), Qt::AlignTop);
        m_cards[i]->show();
    }
    for (int c = 0; c < columns; ++c)
        m_gridLayout->setColumnStretch(c, 1);
}

bool LibrariesPage::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed; the event still goes on to the base class and the grid.
    if (watched == m_grid && event->type() == QEvent::Resize)
        placeCards();
    return PageFrame::eventFilter(watched, event);
}

LibraryDialog* LibrariesPage::dialog() const { return m_dialog; }

void LibrariesPage::openNewLibrary()
{
    // The administrator check is repeated here because this method is public and can be called
    // without the button.
    if (m_dialog || !isAdmin(m_services.state.state()))
        return;
    m_dialog = new LibraryDialog(m_services, newLibrary(), this);
    // Closing deletes the dialog, which resets the QPointer m_dialog to null and so allows the
    // next one to open.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}
