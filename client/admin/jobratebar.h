#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

// The shop labor rate above the Job List: an entry with "Save" for administrators, the rate as
// text for everyone else. It stores nothing itself: saving emits saveRequested() with the rate.
class JobRateBar : public QFrame {
    Q_OBJECT
public:
    explicit JobRateBar(bool editable, QWidget* parent = nullptr);

    // The state's rate: shown, and the entry set to it again.
    void setRate(double rate);
    double rate() const { return m_rate; }
    // While a save is out, neither the button nor Enter saves again.
    void setSaving(bool saving);

    QLineEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* rateText() const { return m_text; }

signals:
    void saveRequested(double rate);

private:
    void updateSave();
    void saveOnEnter();

    double m_rate = 0;
    bool m_saving = false;
    QLineEdit* m_field = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_text = nullptr;
};
