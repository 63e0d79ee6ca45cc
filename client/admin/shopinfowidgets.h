#pragma once

#include "core/widgets/icons.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <optional>

class Spinner;

// Small widgets the Shop Info screen, its delete dialog and the setup guide share.

// A push button that shows a small spinner in place of its label while busy; screen readers
// keep hearing the label, with "Working" as its description.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;

private:
    QString m_text;
    bool m_busy = false;
    Spinner* m_spinner = nullptr;
};

// The outcome of the last operation: a success in green, a failure in red; hidden when empty.
class OutcomeBar : public QFrame {
    Q_OBJECT
public:
    explicit OutcomeBar(QWidget* parent = nullptr);

    void showSuccess(const QString& text);
    void showError(const QString& text);
    void clear();

    QString text() const { return m_textValue; }
    bool isError() const { return m_error; }

private:
    void show(const QString& text, bool error);

    QLabel* m_text = nullptr;
    QString m_textValue;
    bool m_error = false;
};

// The shop's logo on white, within `box`, or a dimmed `none` text when there is no logo.
class LogoView : public QLabel {
    Q_OBJECT
public:
    LogoView(QSize box, const QString& none, QWidget* parent = nullptr);
    void setLogo(const std::optional<QString>& dataAddress);
    bool hasLogo() const { return m_hasLogo; }

private:
    QSize m_box;
    QString m_none;
    bool m_hasLogo = false;
};
