#pragma once

#include "core/widgets/section.h"
#include "records/library.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ValueLabel;

// A value of an entry as read: its text ("—" when empty), a link that opens in the browser, a
// number with its unit; a long text cut to four lines with "Show more".
class EntryValueView : public QWidget {
    Q_OBJECT
public:
    EntryValueView(const TemplateField& field, const QJsonValue& value, QWidget* parent = nullptr);

    ValueLabel* label() const { return m_label; }
    // "Show more" / "Show less"; null when the text is short.
    QPushButton* moreButton() const { return m_more; }
    bool isExpanded() const { return m_expanded; }
    // What a click on a link opens; empty for other fields.
    QString address() const { return m_address; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool expanded);

    ValueLabel* m_label = nullptr;
    QPushButton* m_more = nullptr;
    QString m_text;
    QString m_address;
    bool m_expanded = false;
    bool m_anywhere = false;
};

// The editor of a field of a fields section. `changed` gets the value to store at each change.
QWidget* entryFieldEditor(const TemplateField& field, const QJsonValue& value,
                          std::function<void(const QJsonValue&)> changed, QWidget* parent = nullptr);

// A table section of an entry: its rows read, or edited with a row's cells and its move and
// remove buttons. `rowsChanged` gets the whole new row list; a row added, moved or removed
// rebuilds the block, while typing in a cell does not.
class EntryTableBlock : public Section {
    Q_OBJECT
public:
    EntryTableBlock(const TemplateSection& section, QList<QJsonObject> rows, bool editing,
                    std::function<void(const QList<QJsonObject>&)> rowsChanged, QWidget* parent = nullptr);

    const QList<QJsonObject>& rows() const { return m_rows; }
    QPushButton* addRowButton() const { return m_addRow; }

    void addRow();
    void moveRow(int row, int by);
    void removeRow(int row);
    void setCell(int row, const QString& key, const QJsonValue& value);

private:
    void rebuild();

    TemplateSection m_section;
    QList<QJsonObject> m_rows;
    bool m_editing = false;
    std::function<void(const QList<QJsonObject>&)> m_rowsChanged;
    QPushButton* m_addRow = nullptr;
    QWidget* m_grid = nullptr;
};
