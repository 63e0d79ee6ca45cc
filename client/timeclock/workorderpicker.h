#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class StateStore;

// "Work order (optional)": shop time or one of the work orders to clock onto, under its label.
// The choice may point at a work order the local copy lacks; the field then reads
// "None (shop time)" while selected() still gives that id.
class WorkOrderPicker : public QWidget {
    Q_OBJECT
public:
    explicit WorkOrderPicker(StateStore& state, const QString& label = QStringLiteral("Work order (optional)"),
                             QWidget* parent = nullptr);

    std::optional<qint64> selected() const { return m_selected; }
    void setSelected(std::optional<qint64> id);
    void setLabel(const QString& label);
    QString label() const;
    QComboBox* comboBox() const { return m_combo; }

signals:
    // A choice of the user's; none is shop time.
    void picked(std::optional<qint64> id);

private:
    void fill();

    StateStore& m_state;
    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    std::optional<qint64> m_selected;
    bool m_filling = false;
};
