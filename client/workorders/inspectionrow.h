#pragma once

#include "records/inspection.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NumberInput;
class QAbstractButton;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// A condition's round dot (the "na" dot with a grey border), `size` pixels across.
QIcon conditionDot(const QString& condition, int size = 10);

// What a row may offer besides its values.
struct InspectionRowRights
{
    bool edit = false;   // conditions, texts, name and removal of an added item
    bool decide = false; // approve or decline
    bool photos = false; // the camera button (the work order is on the server)
    bool operator==(const InspectionRowRights&) const = default;
};

// One result of the inspection: name, the four condition buttons, measurement, notes, the
// camera button, and under them the recommendation line, who decided, the finding photos and
// an upload error. The parts that most rows never need are made when first shown, so a sheet
// of sixty rows builds quickly. Values are set in place, so a field being typed in keeps its
// cursor.
class InspectionRow : public QWidget
{
    Q_OBJECT
public:
    explicit InspectionRow(const InspectionResult& result, QWidget* parent = nullptr);

    QString key() const { return m_result.result_key; }
    const InspectionResult& result() const { return m_result; }
    // The saved form of the result, so that emptying a field it had empty is no change.
    void setSaved(const std::optional<InspectionResult>& saved) { m_saved = saved; }
    void setResult(const InspectionResult& result, const InspectionRowRights& rights,
                   const QString& measurePlaceholder);
    // The loaded images of this finding's photos, by photo id, and how many photos it has.
    void setPhotos(const QList<std::pair<qint64, QImage>>& images, int count);
    void setUploading(bool uploading);
    void setUploadError(const QString& message);

    // The parts of the row, for the sheet's tests; null while not made.
    QLabel* nameLabel() const { return m_nameLabel; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QToolButton* conditionButton(const QString& condition) const;
    QLineEdit* measurementEdit() const { return m_measurement; }
    QLineEdit* notesEdit() const { return m_notes; }
    QToolButton* photoButton() const { return m_photo; }
    QToolButton* removeButton() const { return m_remove; }
    QWidget* recommendationLine() const { return m_recommendLine; }
    QLineEdit* recommendationEdit() const { return m_recommendation; }
    NumberInput* estimateEdit() const { return m_estimate; }
    QToolButton* decisionButton(const QString& decision) const;
    QLabel* decidedLabel() const { return m_decided; }
    QLabel* uploadErrorLabel() const { return m_error; }
    int thumbnailCount() const { return int(m_thumbnails.size()); }

signals:
    void edited(const InspectionResult& result);
    void removeRequested(const QString& key);
    void photoRequested(const QString& key);

private:
    void makeNameEdit();
    void makeNameLabel();
    void makeRecommendLine();
    void showValues();
    void showNames();
    void showPhotoButton();
    void change(const std::function<void(InspectionResult&)>& edit);
    std::optional<QString> typed(const QString& text, std::optional<QString> InspectionResult::*field) const;

    InspectionResult m_result;
    std::optional<InspectionResult> m_saved;
    InspectionRowRights m_rights;
    bool m_rightsShown = false;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_main = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QList<QToolButton*> m_conditions; // in conditionOrder()
    QLineEdit* m_measurement = nullptr;
    QLineEdit* m_notes = nullptr;
    QToolButton* m_photo = nullptr;
    QToolButton* m_remove = nullptr;
    QWidget* m_recommendLine = nullptr;
    QLineEdit* m_recommendation = nullptr;
    NumberInput* m_estimate = nullptr;
    QList<QToolButton*> m_decisions; // in decisions()
    QLabel* m_decided = nullptr;
    QWidget* m_strip = nullptr;
    QList<std::pair<qint64, QLabel*>> m_thumbnails;
    QLabel* m_error = nullptr;
    int m_photoCount = 0;
    bool m_uploading = false;
};
