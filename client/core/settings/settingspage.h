#pragma once

#include "core/widgets/pageframe.h"

class LocalStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StateStore;
struct AppState;

// "Signed in as … last synced …." for the "This PC" section.
QString thisPcText(const AppState& state);

// The Settings screen: server address, manual site, double-sided printing, and who
// is signed in on this PC. The addresses are kept by "Save"; the printing choice is
// stored the moment it changes.
class SettingsPage : public PageFrame {
    Q_OBJECT
public:
    SettingsPage(StateStore& state, LocalStore& store, QWidget* parent = nullptr);

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* manualSiteField() const { return m_manualSite; }
    QCheckBox* doubleSidedBox() const { return m_doubleSided; }
    QLabel* thisPcLabel() const { return m_thisPc; }
    QPushButton* saveButton() const { return m_save; }
    // Shown beside "Save" until either address is edited again.
    QLabel* savedLabel() const { return m_saved; }

    void save();

private:
    QWidget* buildServerSection();
    QWidget* buildManualSection();
    QWidget* buildPrintingSection();
    QWidget* buildThisPcSection();
    QWidget* buildSaveRow();
    void setSaved(bool saved);

    StateStore& m_state;
    LocalStore& m_store;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_manualSite = nullptr;
    QCheckBox* m_doubleSided = nullptr;
    QLabel* m_thisPc = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_saved = nullptr;
};
