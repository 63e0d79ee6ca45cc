#pragma once

#include "admin/adminservices.h"
#include "admin/shopinforules.h"
#include "records/shop.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

class ErrorBar;
class LogoView;
class NumberInput;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Spinner;

// The first-run setup: a modal guide of five steps for the administrator of a shop that has
// not finished its setup. It cannot be dismissed; it ends by marking the setup complete,
// after which the window closes it. Each step stores only what changed on it.
class SetupGuide : public QDialog {
    Q_OBJECT
public:
    enum class Step { Welcome, Shop, Rates, Team, Done };

    explicit SetupGuide(AdminServices services, QWidget* parent = nullptr);

    Step step() const { return m_step; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* nextButton() const;
    QPushButton* addTermsButton() const { return m_addTerms; }
    QPushButton* finishButton() const { return m_finish; }
    QLineEdit* shopField(ShopField field) const;
    NumberInput* rateField() const { return m_rate; }
    QLineEdit* firstNameField() const { return m_first; }
    QLineEdit* lastNameField() const { return m_last; }
    QLineEdit* emailField() const { return m_email; }
    QComboBox* roleField() const { return m_role; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* addEmployeeButton() const { return m_addEmployee; }
    // "{first} {last} · {role}" of each person added so far.
    QStringList addedPeople() const;
    // How many of the five progress segments are lit.
    int progress() const;

    QCoro::Task<> next();
    void back();
    // Marks the setup complete; `toTerms` then opens Shop Info.
    QCoro::Task<> finish(bool toTerms = false);
    QCoro::Task<> addPerson();
    QCoro::Task<> useLogoFile(QString path);

    // Only once the shop is set up (or the user gone): the guide is not dismissed otherwise.
    void reject() override;

signals:
    // An operation started from the guide ended, whichever way.
    void operationFinished();

private:
    QWidget* buildWelcome();
    QWidget* buildShop();
    QWidget* buildRates();
    QWidget* buildTeam();
    QWidget* buildDone();
    void showStep(Step step);
    void setBusy(bool busy);
    void updateButtons();
    void followShop();
    NewEmployee typedEmployee() const;

    AdminServices m_services;
    Step m_step = Step::Welcome;
    bool m_busy = false;
    Shop m_copy;

    QList<QFrame*> m_segments;
    QWidget* m_progressRow = nullptr;
    QStackedWidget* m_pages = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    Spinner* m_spinner = nullptr;
    QPushButton* m_addTerms = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_forward = nullptr;

    QList<QPair<ShopField, QLineEdit*>> m_shopFields;
    LogoView* m_logo = nullptr;
    QPushButton* m_chooseLogo = nullptr;
    NumberInput* m_rate = nullptr;
    QVBoxLayout* m_peopleLayout = nullptr;
    QStringList m_people;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_role = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_addEmployee = nullptr;
    QLabel* m_noTerms = nullptr;
};
