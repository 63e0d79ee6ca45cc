/*
 * Leads an administrator through five steps: welcome, shop details, labor rate, team and done.
 * Shop details are edited in m_copy and the rate in its field, and next saves them when their step
 * is left; employees and the logo are stored at once by their own buttons. Each server operation
 * is a coroutine that sets the busy flag, waits, checks that the guide still exists, clears the
 * flag and emits operationFinished. Store changes come back through followShop, and updateButtons
 * derives the buttons from the step, the busy flag and the typed text.
 */
#include "admin/setupguide.h"

#include "admin/jobstore.h"
#include "admin/setupguidestore.h"
#include "admin/shopinfologo.h"
#include "admin/shopinfowidgets.h"
#include "core/appstate.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/spinner.h"
#include "records/labels.h"
#include "sync/dataloader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Must equal the number of pages added in the constructor and the number of Step values.
constexpr int kSteps = 5;

// The object name is shared by all headings, two of them on the rates page, so it cannot be used
// to find a particular one.
QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("confirmDialogTitle"));
    label->setAccessibleName(text);
    return label;
}

QLabel* line(const QString& text, bool dim = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setProperty("dim", dim);
    return label;
}

// Returns the page and hands its layout back through the reference; the widget owns the layout, so
// callers must not delete it.
QWidget* page(QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return widget;
}

// Two labelled fields beside each other.
QHBoxLayout* sideBySide(QWidget* left, QWidget* right)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return row;
}

// One line of the welcome page. The icon is a name for lineIcon, and buildWelcome passes screen
// names for it.
struct Feature {
    QString icon;
    QString title;
    QString text;
};

QWidget* featureLine(const Feature& feature)
{
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(lineIcon(feature.icon, Theme::navyBright, 20).pixmap(20, 20));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    // The texts go into rich text, so they are escaped: "Customers & Vehicles" would otherwise put
    // a bare "&" into the markup. Giving arg all three values at once fills the places in one
    // pass, so a "%1" inside a text is not replaced.
    auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style=\"color:%2\">%3</span>")
                                .arg(feature.title.toHtmlEscaped(), Theme::css(Theme::textDim),
                                     feature.text.toHtmlEscaped()));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // Screen readers get the plain title and text instead of the markup.
    text->setAccessibleName(feature.title);
    text->setAccessibleDescription(feature.text);
    row->addWidget(text, 1);
    return widget;
}

// Whether the window still wants the guide: the only case in which it may not be dismissed.
bool setupStillNeeded(const AppState& state)
{
    return state.user && state.token && isAdmin(state) && state.shop.id > 0 && !state.shop.setup_completed;
}

} // namespace

// Takes a copy of the shop to edit. The pages are built before the footer, and followShop and
// showStep run last because they touch widgets of both.
SetupGuide::SetupGuide(AdminServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_copy(services.state.state().shop)
{
    setObjectName(QStringLiteral("setupGuide"));
    setWindowTitle(QStringLiteral("Set up Tavrel"));
    // No close button: the guide ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setMinimumWidth(560);

    m_progressRow = new QWidget;
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    for (int i = 0; i < kSteps; ++i) {
        auto* segment = new QFrame;
        segment->setFixedHeight(4);
        m_segments.append(segment);
        progressLayout->addWidget(segment, 1);
    }

    m_pages = new QStackedWidget;
    // The pages must be added in the order of Step, because showStep uses the step's number as the
    // page index.
    m_pages->addWidget(buildWelcome());
    m_pages->addWidget(buildShop());
    m_pages->addWidget(buildRates());
    m_pages->addWidget(buildTeam());
    m_pages->addWidget(buildDone());

    m_error = new ErrorBar;

    m_back = new QPushButton(QStringLiteral("Back"));
    m_skip = new QPushButton(QStringLiteral("Skip Setup"));
    m_skip->setProperty("link", true);
    m_spinner = new Spinner;
    m_spinner->setFixedSize(20, 20);
    m_spinner->hide();
    m_addTerms = new QPushButton(QStringLiteral("Add My Terms Now"));
    m_finish = new QPushButton(QStringLiteral("Start Using Tavrel"));
    m_finish->setProperty("variant", "primary");
    m_forward = new QPushButton(QStringLiteral("Get Started"));
    m_forward->setProperty("variant", "primary");
    m_forward->setDefault(true);
    // The forward button is left out because its text changes; showStep sets its accessible name
    // along with the text.
    for (QPushButton* button : {m_back, m_skip, m_addTerms, m_finish})
        button->setAccessibleName(button->text());
    auto* footer = new QHBoxLayout;
    footer->addWidget(m_back);
    footer->addWidget(m_skip);
    footer->addStretch(1);
    footer->addWidget(m_spinner);
    footer->addWidget(m_addTerms);
    footer->addWidget(m_finish);
    footer->addWidget(m_forward);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(m_progressRow);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_error);
    layout->addLayout(footer);

    connect(m_back, &QPushButton::clicked, this, &SetupGuide::back);
    connect(m_skip, &QPushButton::clicked, this, [this] { finish(); });
    // The lambdas drop the checked argument of clicked, which would otherwise be passed on as
    // toTerms. This is the one button that asks for the terms screen.
    connect(m_addTerms, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_forward, &QPushButton::clicked, this, [this] { next(); });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Shop | StateField::ShopLogo))
            followShop();
    });
    followShop();
    showStep(Step::Welcome);
}

QWidget* SetupGuide::buildWelcome()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(layout);
    layout->addWidget(heading(QStringLiteral("Welcome to Tavrel")));
    layout->addWidget(line(setupWelcomeLine(m_copy.name)));
    const QList<Feature> features{
        {Screens::workOrders, QStringLiteral("Work Orders"),
         QStringLiteral("Write up a car, add parts and labor, print a customer copy and a shop copy, and get "
                        "signatures.")},
        {Screens::checklist, QStringLiteral("Inspections"),
         QStringLiteral("Run your checklist on each order. Customers approve or decline each item, and declined work "
                        "is saved for next time.")},
        {Screens::customers, QStringLiteral("Customers & Vehicles"),
         QStringLiteral("Every customer's vehicles and history in one place, plus VIN decoding and recall checks.")},
        {Screens::jobList, QStringLiteral("Job List & Inventory"),
         QStringLiteral("Save common jobs with their labor hours and parts, and keep track of parts on hand.")},
        {Screens::shopInfo, QStringLiteral("Shop Info"),
         QStringLiteral("Your name, logo and Terms & Conditions print on every work order.")},
    };
    for (const Feature& feature : features)
        layout->addWidget(featureLine(feature));
    layout->addStretch(1);
    return widget;
}

QWidget* SetupGuide::buildShop()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(layout);
    layout->addWidget(heading(QStringLiteral("Your shop")));
    layout->addWidget(line(QStringLiteral("This prints at the top of every work order.")));

    // Makes one labelled field, records it for shopField and copies every edit into m_copy.
    // Nothing reaches the server before next is called on this step.
    const auto field = [this](ShopField which, const QString& label) {
        // The text is filled in before the signal is connected, so showing the stored value does
        // not count as an edit.
        auto* edit = new QLineEdit(shopFieldText(m_copy, which));
        m_shopFields.append({which, edit});
        connect(edit, &QLineEdit::textChanged, this, [this, which](const QString& text) {
            setShopFieldText(m_copy, which, text);
            updateButtons();
        });
        return FormFields::labelled(label, edit, which == ShopField::Name);
    };
    layout->addWidget(field(ShopField::Name, shopFieldLabel(ShopField::Name)));
    layout->addWidget(field(ShopField::Address, shopFieldLabel(ShopField::Address)));
    layout->addWidget(field(ShopField::CityStateZip, shopFieldLabel(ShopField::CityStateZip)));
    layout->addLayout(sideBySide(field(ShopField::Phone, shopFieldLabel(ShopField::Phone)),
                                 field(ShopField::Email, shopFieldLabel(ShopField::Email))));
    // A label with a buddy reads "&" as a mnemonic mark: doubled on screen, single for screen readers.
    layout->addWidget(field(ShopField::Tagline, QStringLiteral("Tagline (e.g. In-shop && mobile repair)")));
    shopField(ShopField::Tagline)->setAccessibleName(QStringLiteral("Tagline (e.g. In-shop & mobile repair)"));

    auto* logoRow = new QHBoxLayout;
    m_logo = new LogoView(QSize(160, 70), QStringLiteral("No logo yet"));
    // Created without text: followShop names it "Add" or "Change" depending on whether there is a
    // logo.
    m_chooseLogo = new QPushButton;
    logoRow->addWidget(m_logo);
    logoRow->addStretch(1);
    logoRow->addWidget(m_chooseLogo);
    layout->addLayout(logoRow);
    layout->addStretch(1);
    connect(m_chooseLogo, &QPushButton::clicked, this, [this] {
        // An empty path means no file was chosen, and nothing happens.
        const QString path = chooseLogoFile(this);
        if (!path.isEmpty())
            useLogoFile(path);
    });
    return widget;
}

QWidget* SetupGuide::buildRates()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(layout);
    layout->addWidget(heading(QStringLiteral("Labor rate & terms")));
    layout->addWidget(
        line(QStringLiteral("Your shop labor rate prices labor on work orders and jobs (hours × rate).")));

    m_rate = new NumberInput;
    m_rate->setMoney(true);
    const double current = m_services.state.state().shopSettings.labor_rate;
    // Without a positive stored rate the field stays blank instead of showing 0. The next method
    // passes that blankness on separately from the value.
    if (current > 0)
        m_rate->setValue(current);
    const QString rateLabel = QStringLiteral("Shop labor rate ($ per hour)");
    auto* caption = new QLabel(rateLabel);
    caption->setProperty("dim", true);
    caption->setBuddy(m_rate);
    m_rate->setAccessibleName(rateLabel);
    m_rate->setMaximumWidth(160);
    auto* rateRow = new QHBoxLayout;
    rateRow->setSpacing(6);
    rateRow->addWidget(new QLabel(QStringLiteral("$")));
    rateRow->addWidget(m_rate);
    rateRow->addWidget(new QLabel(QStringLiteral("/ hr")));
    rateRow->addStretch(1);
    layout->addWidget(caption);
    layout->addLayout(rateRow);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::border)));
    layout->addWidget(divider);
    layout->addWidget(heading(QStringLiteral("Terms & Conditions")));
    layout->addWidget(line(QStringLiteral("Customers sign your Terms & Conditions on the customer copy of each work "
                                          "order. Tavrel doesn't include any, because they should be your own, written "
                                          "for your shop (have your attorney review them). Until you add some, work "
                                          "orders print without a terms page."),
                           true));
    layout->addWidget(line(QStringLiteral("You can add them any time in Shop Info. You'll get the option to go there "
                                          "at the end of setup."),
                           true));
    layout->addStretch(1);
    return widget;
}

QWidget* SetupGuide::buildTeam()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(layout);
    layout->addWidget(heading(QStringLiteral("Your team")));
    layout->addWidget(line(QStringLiteral("Add the people who'll use Tavrel. Service writers handle customers and work "
                                          "orders; technicians see the work orders assigned to them. You can skip this "
                                          "and add them later under Employees.")));
    // Empty at first; addPerson appends a line for each employee stored during this run of the
    // guide.
    m_peopleLayout = new QVBoxLayout;
    m_peopleLayout->setSpacing(4);
    layout->addLayout(m_peopleLayout);

    m_first = new QLineEdit;
    m_last = new QLineEdit;
    m_email = new QLineEdit;
    m_role = new QComboBox;
    // The item shows the label and carries the role itself as data, which is what typedEmployee
    // reads.
    for (const QString& role : roles())
        m_role->addItem(roleLabel(role), role);
    m_role->setCurrentIndex(m_role->findData(QStringLiteral("technician")));
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("8 or more characters"));
    layout->addLayout(sideBySide(FormFields::labelled(QStringLiteral("First name"), m_first),
                                 FormFields::labelled(QStringLiteral("Last name"), m_last)));
    layout->addWidget(FormFields::labelled(QStringLiteral("Email"), m_email));
    layout->addLayout(sideBySide(FormFields::labelled(QStringLiteral("Role"), m_role),
                                 FormFields::labelled(QStringLiteral("Temporary password"), m_password)));
    m_password->setAccessibleDescription(QStringLiteral("8 or more characters"));

    m_addEmployee = new QPushButton(lineIcon(Screens::employees, Theme::text), QStringLiteral("Add Employee"));
    m_addEmployee->setAccessibleName(QStringLiteral("Add Employee"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_addEmployee);
    addRow->addStretch(1);
    layout->addLayout(addRow);
    layout->addWidget(
        line(QStringLiteral("Give them their email and temporary password; they sign in to the Tavrel app with it."),
             true));
    layout->addStretch(1);

    // Each keystroke checks the form again, so Add Employee becomes available as soon as
    // canAddEmployee accepts what is typed.
    for (QLineEdit* edit : {m_first, m_last, m_email, m_password})
        connect(edit, &QLineEdit::textChanged, this, &SetupGuide::updateButtons);
    connect(m_addEmployee, &QPushButton::clicked, this, [this] { addPerson(); });
    return widget;
}

QWidget* SetupGuide::buildDone()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = page(layout);
    layout->addWidget(heading(QStringLiteral("You're all set")));
    layout->addWidget(line(QStringLiteral("Start by writing up your first work order from the Dashboard. Everything "
                                          "you entered can be changed later in Shop Info and Employees.")));
    // Its visibility follows the stored terms through followShop, so it disappears if terms arrive
    // while the guide is open.
    m_noTerms = line(QStringLiteral("You haven't added your Terms & Conditions yet."));
    layout->addWidget(m_noTerms);
    layout->addStretch(1);
    return widget;
}

QPushButton* SetupGuide::nextButton() const
{
    return m_forward;
}

// Gives null for a field the page does not have. The direct use in buildShop works because the
// tagline field was appended just before.
QLineEdit* SetupGuide::shopField(ShopField field) const
{
    for (const auto& [which, edit] : m_shopFields) {
        if (which == field)
            return edit;
    }
    return nullptr;
}

QStringList SetupGuide::addedPeople() const
{
    return m_people;
}

// Counts from one: Welcome gives 1 and Done gives 5, which is kSteps.
int SetupGuide::progress() const
{
    return int(m_step) + 1;
}

// Changes the step, page, progress bar and buttons together. Go through here rather than setting
// m_step alone, or they stop agreeing.
void SetupGuide::showStep(Step step)
{
    m_step = step;
    m_pages->setCurrentIndex(int(step));
    // On the rates step, the third, this is 3, so segments 0 to 2 are lit and 3 and 4 are not.
    const int lit = progress();
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                            .arg(Theme::css(i < lit ? Theme::navyBright : Theme::border)));
    m_progressRow->setAccessibleName(QStringLiteral("Setup progress"));
    m_progressRow->setAccessibleDescription(QStringLiteral("Step %1 of %2").arg(lit).arg(kSteps));
    m_forward->setText(step == Step::Welcome ? QStringLiteral("Get Started") : QStringLiteral("Next"));
    m_forward->setAccessibleName(m_forward->text());
    updateButtons();
}

// Leaves the current step, saving first where the step has something to save. Welcome and Team
// move on at once and return without operationFinished; Shop and Rates emit it whether or not a
// request was needed.
QCoro::Task<> SetupGuide::next()
{
    // Testing the button as well keeps a call from code from getting past a blank shop name.
    if (m_busy || !m_forward->isEnabled())
        co_return;
    QPointer<SetupGuide> self(this);
    m_error->clear();
    // Left as it is when a step has nothing to save. A default result therefore has to count as
    // ok, or an unchanged step could not be left.
    Result<void> stored;
    switch (m_step) {
    case Step::Welcome:
        showStep(Step::Shop);
        co_return;
    case Step::Shop:
        // Compared with the store's present shop, not with the state at opening, so an unchanged
        // form sends no request.
        if (setupShopStepDiffers(m_copy, m_services.state.state().shop)) {
            setBusy(true);
            stored = co_await m_services.loader.saveShopInfo(m_copy);
        }
        break;
    case Step::Rates: {
        // No value means there is nothing to store, and the guide goes on without a request.
        const std::optional<double> rate = laborRateToStore(
            m_rate->value(), m_rate->text().trimmed().isEmpty(), m_services.state.state().shopSettings.labor_rate);
        if (rate) {
            setBusy(true);
            stored = co_await storeLaborRate(m_services, *rate);
        }
        break;
    }
    // The people were stored one by one by addPerson, so there is nothing to save here.
    case Step::Team:
        showStep(Step::Done);
        co_return;
    case Step::Done:
        co_return;
    }
    if (!self)
        co_return;
    setBusy(false);
    // The step cannot have moved during the wait, because back and next both refuse while busy. On
    // failure the guide stays on this step and keeps the typed values for another try.
    if (stored.ok())
        showStep(Step(int(m_step) + 1));
    else
        m_error->setError(stored.error().message);
    emit operationFinished();
}

// Done has no way back and Welcome has nothing before it. Typed text survives, since the pages are
// kept and not built again.
void SetupGuide::back()
{
    if (m_busy || m_step == Step::Welcome || m_step == Step::Done)
        return;
    m_error->clear();
    showStep(Step(int(m_step) - 1));
}

// Marks the setup complete and closes the guide; Skip Setup, Start Using Tavrel and Add My Terms
// Now all end here. If marking fails, the guide stays open with the error.
QCoro::Task<> SetupGuide::finish(bool toTerms)
{
    if (m_busy)
        co_return;
    QPointer<SetupGuide> self(this);
    // The navigation outlives the guide, which the window closes once the setup is complete.
    QPointer<Navigation> navigation(m_services.navigation);
    m_error->clear();
    setBusy(true);
    const Result<void> done = co_await m_services.loader.markSetupComplete();
    // Comes before the check on self on purpose: the guide may already be gone by now, and the
    // user should still reach the terms. It uses only values held by the coroutine, no members.
    if (done.ok() && toTerms && navigation)
        navigation->go(Screens::shopInfo);
    if (!self)
        co_return;
    setBusy(false);
    if (!done.ok()) {
        m_error->setError(done.error().message);
        emit operationFinished();
        co_return;
    }
    emit operationFinished();
    accept();
}

// Stores the typed employee, then lists them and empties the form for the next one. A failure
// leaves the fields filled so that they can be corrected.
QCoro::Task<> SetupGuide::addPerson()
{
    if (m_busy || !canAddEmployee(typedEmployee()))
        co_return;
    QPointer<SetupGuide> self(this);
    // Taken before the wait because busy disables the buttons but not the fields; the list entry
    // then names the person who was sent.
    const NewEmployee person = typedEmployee();
    m_error->clear();
    setBusy(true);
    const Result<void> added = co_await addEmployee(m_services, person);
    if (!self)
        co_return;
    setBusy(false);
    if (added.ok()) {
        const QString entry =
            QStringLiteral("%1 %2 · %3").arg(person.first_name, person.last_name, roleLabel(person.role));
        m_people.append(entry);
        auto* label = new QLabel(QStringLiteral("✓ ") + entry);
        label->setAccessibleName(QStringLiteral("Added: ") + entry);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::green)));
        m_peopleLayout->addWidget(label);
        // The password is cleared too, so it does not carry over to the next employee.
        for (QLineEdit* edit : {m_first, m_last, m_email, m_password})
            edit->clear();
        m_role->setCurrentIndex(m_role->findData(QStringLiteral("technician")));
        m_first->setFocus();
    } else {
        m_error->setError(added.error().message);
    }
    updateButtons();
    emit operationFinished();
}

// The path is taken by value: a reference could point to a string that is gone by the time the
// coroutine resumes.
QCoro::Task<> SetupGuide::useLogoFile(QString path)
{
    if (m_busy)
        co_return;
    QPointer<SetupGuide> self(this);
    m_error->clear();
    setBusy(true);
    // The picture is not updated here; followShop does that when the store reports the new logo.
    const std::optional<Result<void>> stored = co_await setShopLogoFromFile(this, m_services.loader, path);
    if (!self || !stored)
        co_return;
    setBusy(false);
    if (!stored->ok())
        m_error->setError(stored->error().message);
    emit operationFinished();
}

// Escape ends up here in a QDialog, so it is ignored while the setup is still needed. The normal
// way out is accept, called by finish.
void SetupGuide::reject()
{
    if (!setupStillNeeded(m_services.state.state()))
        QDialog::reject();
}

// The flag allows one operation at a time: next, back, finish, addPerson and useLogoFile all
// return early while it is set. It is changed before updateButtons, which reads it.
void SetupGuide::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    updateButtons();
}

// Refreshes what depends on the stored shop. It leaves m_copy and the fields alone, so a store
// change does not overwrite what the user is typing.
void SetupGuide::followShop()
{
    const AppState& state = m_services.state.state();
    // Logo data still held in the state is passed over when the shop says it has no logo.
    m_logo->setLogo(state.shop.has_logo ? state.shopLogo : std::nullopt);
    m_chooseLogo->setText(m_logo->hasLogo() ? QStringLiteral("Change Logo…") : QStringLiteral("Add Logo…"));
    m_chooseLogo->setAccessibleName(m_logo->hasLogo() ? QStringLiteral("Change Logo") : QStringLiteral("Add Logo"));
    m_noTerms->setVisible(state.shop.terms.isEmpty());
    updateButtons();
}

// Gives the texts exactly as typed, without trimming, and the role from the item's data rather
// than its visible label.
NewEmployee SetupGuide::typedEmployee() const
{
    return NewEmployee{.first_name = m_first->text(),
                       .last_name = m_last->text(),
                       .email = m_email->text(),
                       .role = m_role->currentData().toString(),
                       .password = m_password->text()};
}

// Works out the buttons from scratch on every call, so anything that changes the step, the busy
// flag or a checked field has to call it afterwards.
void SetupGuide::updateButtons()
{
    // Guards against calls while the pages are still being built. The forward button is the last
    // footer button created, so once it exists the others do too.
    if (!m_forward)
        return;
    const bool done = m_step == Step::Done;
    m_back->setVisible(m_step == Step::Shop || m_step == Step::Rates || m_step == Step::Team);
    m_skip->setVisible(!done);
    m_forward->setVisible(!done);
    m_finish->setVisible(done);
    // Offered on the last step, and only while the shop has no terms.
    m_addTerms->setVisible(done && m_services.state.state().shop.terms.isEmpty());

    for (QPushButton* button : {m_back, m_skip, m_addTerms, m_finish, m_forward})
        button->setEnabled(!m_busy);
    // Must follow the loop, which would enable the button again. A name of spaces alone trims to
    // nothing and also blocks the step.
    if (m_step == Step::Shop && m_copy.name.trimmed().isEmpty())
        m_forward->setEnabled(false);
    m_chooseLogo->setEnabled(!m_busy);
    m_addEmployee->setEnabled(!m_busy && canAddEmployee(typedEmployee()));
}
