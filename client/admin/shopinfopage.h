#pragma once

#include "admin/adminservices.h"
#include "admin/shopinforules.h"
#include "core/widgets/pageframe.h"
#include "records/shop.h"

#include <QMap>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class BusyButton;
class LogoView;
class OutcomeBar;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Section;
class ShopDeleteDialog;

// "Shop Info": the shop's details, logo and terms, the export of all its data (administrators
// only), and the deletion of the whole account.
// Details and terms are edited in a copy that Save stores, each half only when it changed;
// the logo is stored as soon as it is chosen or removed.
class ShopInfoPage : public PageFrame {
    Q_OBJECT
public:
    explicit ShopInfoPage(AdminServices services, QWidget* parent = nullptr);

    const Shop& copy() const { return m_copy; }
    QPushButton* saveButton() const;
    OutcomeBar* outcomeBar() const { return m_outcome; }
    QLineEdit* detailField(ShopField field) const { return m_fields.value(field); }
    QPushButton* chooseLogoButton() const { return m_chooseLogo; }
    QPushButton* removeLogoButton() const { return m_removeLogo; }
    LogoView* logoView() const { return m_logo; }
    QPushButton* addSectionButton() const { return m_addSection; }
    QLabel* termsNote() const { return m_termsNote; }
    // The terms sections shown, top to bottom; each holds its heading and body fields and its
    // "moveUp", "moveDown" and "delete" buttons by those object names.
    QList<QWidget*> termsLines() const { return m_termsLines; }
    Section* exportSection() const { return m_exportSection; }
    QPushButton* exportButton() const { return m_export; }
    QProgressBar* exportProgress() const { return m_exportProgress; }
    Section* deleteSection() const { return m_deleteSection; }
    QPushButton* deleteButton() const { return m_delete; }
    ShopDeleteDialog* deleteDialog() const;

    QCoro::Task<> save();
    // Prepares the image file and stores it as the logo; the button asks for the file first.
    QCoro::Task<> useLogoFile(QString path);
    QCoro::Task<> removeLogo();
    // Downloads the shop's archive and asks where to save it, under the name the server proposes.
    QCoro::Task<> exportAll();
    void openDeleteDialog();

signals:
    // The reload on opening ended; a save or a logo change ended, whichever way.
    void loaded();
    void saveFinished();
    void logoFinished();
    void exportFinished();

private:
    QCoro::Task<> load();
    QWidget* buildDetails();
    QWidget* buildLogo();
    QWidget* buildTerms();
    QWidget* buildExport();
    QWidget* buildDelete();
    QWidget* makeTermsLine(qsizetype index);
    void fillDetails();
    void rebuildTerms(qsizetype focusIndex = -1, const QString& focusRole = {});
    void changeTerms(QList<ShopTerm> terms, qsizetype focusIndex, const QString& focusRole);
    void followShop();
    void setBusy(bool busy);
    void updateButtons();

    AdminServices m_services;
    Shop m_copy;
    bool m_busy = false;

    BusyButton* m_save = nullptr;
    OutcomeBar* m_outcome = nullptr;
    QMap<ShopField, QLineEdit*> m_fields;
    LogoView* m_logo = nullptr;
    QPushButton* m_chooseLogo = nullptr;
    QPushButton* m_removeLogo = nullptr;
    QPushButton* m_addSection = nullptr;
    QLabel* m_termsNote = nullptr;
    QVBoxLayout* m_termsLayout = nullptr;
    QList<QWidget*> m_termsLines;
    Section* m_exportSection = nullptr;
    QPushButton* m_export = nullptr;
    QProgressBar* m_exportProgress = nullptr;
    QLabel* m_exportStatus = nullptr;
    bool m_exporting = false;
    Section* m_deleteSection = nullptr;
    QLabel* m_deleteText = nullptr;
    QPushButton* m_delete = nullptr;
    QPointer<ShopDeleteDialog> m_deleteDialog;
};
