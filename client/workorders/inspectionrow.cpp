/*
 * Shows one inspection result as a row of controls and reports what the user changes. Values come
 * in through setResult, which stores them and lets showValues write them to the controls; user
 * input goes through change, which updates the stored result, emits edited and shows the row
 * again. Text inputs listen to textEdited, which setText does not fire, so showing a value never
 * counts as an edit. Photos, upload state and upload error arrive through their own setters, apart
 * from the result. Parts made on demand are hidden when not needed, not destroyed, so they may be
 * null before their first use.
 */
#include "workorders/inspectionrow.h"

#include "core/widgets/icons.h"
#include "core/widgets/numberinput.h"
#include "records/labels.h"
#include "workorders/inspectionrules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameWidth = 200;
constexpr int kMeasurementWidth = 110;
constexpr int kEstimateWidth = 90;
constexpr int kThumbnailHeight = 48;
constexpr int kSpacing = 4;
constexpr int kConditionWidth = 54; // room for the bold label of the chosen one
// The lines under the name start a little in from it.
constexpr int kIndent = 16;

const QString kDecisionTip = QStringLiteral("Only the service advisor can approve or decline");

QLineEdit* input(const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    return edit;
}

// setText moves the cursor to the end, so it is skipped when the text is already there, as it is
// after each keystroke of the user.
void setTextKeepingCursor(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

QIcon conditionDot(const QString& condition, int size)
{
    // Size is part of the key, so dots of different sizes do not replace one another in the
    // application-wide cache.
    const QString cacheKey = QStringLiteral("inspection-dot-%1-%2").arg(condition).arg(size);
    QPixmap pixmap;
    if (!QPixmapCache::find(cacheKey, &pixmap)) {
        pixmap = QPixmap(size, size);
        // A new QPixmap has undefined content, and the corners around the circle are never
        // painted.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const bool na = condition == QLatin1String("na");
        p.setPen(na ? QPen(QColor(0x5b, 0x62, 0x70), 1) : QPen(Qt::NoPen));
        p.setBrush(QColor(conditionColor(condition)));
        // At size 10 the circle spans 0.5 to 9.5, so a border 1 pixel wide, centred on that edge,
        // stays inside the pixmap.
        p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        // Painting has to end before the pixmap is copied into the cache.
        p.end();
        QPixmapCache::insert(cacheKey, pixmap);
    }
    return QIcon(pixmap);
}

// Builds just the controls that each row needs. They stay without values until the first
// setResult; the result is stored now so that key() works from the start.
InspectionRow::InspectionRow(const InspectionResult& result, QWidget* parent)
    : QWidget(parent)
    , m_result(result)
{
    setObjectName(QStringLiteral("inspectionRow"));
    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(3);
    m_main = new QHBoxLayout;
    m_main->setSpacing(kSpacing);
    m_column->addLayout(m_main);

    // The name (a label, or an input for an item added here) is put first by setResult.
    for (const QString& condition : conditionOrder()) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("conditionButton"));
        button->setProperty("condition", condition);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(conditionDot(condition));
        button->setText(conditionShortLabel(condition));
        button->setToolTip(conditionLabel(condition));
        // The buttons can be reached with Tab, but a click does not take the focus from a field
        // being typed in.
        button->setFocusPolicy(Qt::TabFocus);
        button->setFixedWidth(kConditionWidth);
        // `condition` is captured by copy because the button outlives the loop. The inner lambda
        // may hold a reference, since change runs it at once.
        connect(button, &QToolButton::clicked, this, [this, condition] {
            change([&condition](InspectionResult& r) { r.condition = toggledCondition(r.condition, condition); });
        });
        m_conditions << button;
        m_main->addWidget(button);
    }

    m_measurement = input(QStringLiteral("Measurement"));
    m_measurement->setFixedWidth(kMeasurementWidth);
    connect(m_measurement, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([this, &text](InspectionResult& r) { r.measurement = typed(text, &InspectionResult::measurement); });
    });
    m_main->addWidget(m_measurement);

    m_notes = input(QStringLiteral("Notes"));
    connect(m_notes, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([this, &text](InspectionResult& r) { r.notes = typed(text, &InspectionResult::notes); });
    });
    m_main->addWidget(m_notes, 1);
}

QToolButton* InspectionRow::conditionButton(const QString& condition) const
{
    // The buttons were added in conditionOrder(), so the positions match. An unknown condition
    // gives index -1, for which value() returns null.
    return m_conditions.value(conditionOrder().indexOf(condition));
}

QToolButton* InspectionRow::decisionButton(const QString& decision) const
{
    // Also null for a known decision until makeRecommendLine has filled the list.
    return m_decisions.value(decisions().indexOf(decision));
}

void InspectionRow::makeNameLabel()
{
    m_nameLabel = new QLabel;
    m_nameLabel->setObjectName(QStringLiteral("resultName"));
    m_nameLabel->setFixedWidth(kNameWidth);
    m_main->insertWidget(0, m_nameLabel);
}

// Label and input can both exist once the rights have changed; each goes to position 0 and
// showValues keeps one of them visible.
void InspectionRow::makeNameEdit()
{
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName(QStringLiteral("resultNameEdit"));
    m_nameEdit->setPlaceholderText(QStringLiteral("Item name"));
    m_nameEdit->setAccessibleName(QStringLiteral("Item name"));
    m_nameEdit->setFixedWidth(kNameWidth);
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([&text](InspectionResult& r) { r.name = text; });
    });
    m_main->insertWidget(0, m_nameEdit);
}

void InspectionRow::makeRecommendLine()
{
    m_recommendLine = new QWidget;
    auto* line = new QHBoxLayout(m_recommendLine);
    line->setContentsMargins(kIndent, 0, 0, 0);
    line->setSpacing(kSpacing);
    auto* caption = new QLabel(QStringLiteral("RECOMMEND"));
    caption->setObjectName(QStringLiteral("recommendCaption"));
    line->addWidget(caption);

    m_recommendation = input(QStringLiteral("Recommended work"));
    caption->setBuddy(m_recommendation);
    connect(m_recommendation, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([this, &text](InspectionResult& r) {
            r.recommendation = typed(text, &InspectionResult::recommendation);
        });
    });
    line->addWidget(m_recommendation, 1);

    m_estimate = new NumberInput;
    m_estimate->setMoney(true);
    m_estimate->setPlaceholderText(QStringLiteral("Estimate"));
    m_estimate->setFixedWidth(kEstimateWidth);
    connect(m_estimate, &NumberInput::valueChanged, this, [this](std::optional<double> value) {
        // A cleared field is stored as 0, which showValues turns back into an empty field.
        change([value](InspectionResult& r) { r.estimate = value.value_or(0); });
    });
    line->addWidget(m_estimate);

    // Three joined buttons.
    auto* joined = new QHBoxLayout;
    joined->setSpacing(0);
    for (const QString& decision : decisions()) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("decisionButton"));
        button->setProperty("decision", decision);
        button->setCheckable(true);
        button->setText(decisionLabel(decision));
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QToolButton::clicked, this, [this, decision] {
            // A click sets the decision and never clears it; clicking the chosen one again leaves
            // the value as it is.
            change([&decision](InspectionResult& r) { r.decision = decision; });
        });
        m_decisions << button;
        joined->addWidget(button);
    }
    line->addLayout(joined);
    // Under the name, before the decided line, the photos and the error.
    m_column->insertWidget(1, m_recommendLine);
}

void InspectionRow::setResult(const InspectionResult& result, const InspectionRowRights& rights,
                              const QString& measurePlaceholder)
{
    // The first call must show the values even if nothing differs: a result equal to the
    // constructor's, with all rights false, matches the stored defaults.
    const bool first = !m_rightsShown;
    const bool changed = first || result != m_result || rights != m_rights;
    m_result = result;
    m_rights = rights;
    m_rightsShown = true;
    // Set before showValues, because showNames builds the accessible name of the field from its
    // placeholder.
    if (m_measurement->placeholderText() != measurePlaceholder)
        m_measurement->setPlaceholderText(measurePlaceholder);
    if (changed)
        showValues();
}

// Brings the whole row in line with m_result and m_rights, making missing parts on the way. It can
// run at any time, so callers need not work out which control is affected.
void InspectionRow::showValues()
{
    const InspectionResult& r = m_result;
    // A result without an item_id was added to this inspection by hand; only such an item can be
    // renamed or removed, and only with the edit right.
    const bool nameEditable = !r.item_id && m_rights.edit;
    if (nameEditable && !m_nameEdit)
        makeNameEdit();
    if (!nameEditable && !m_nameLabel)
        makeNameLabel();
    if (m_nameEdit) {
        m_nameEdit->setVisible(nameEditable);
        setTextKeepingCursor(m_nameEdit, r.name);
    }
    if (m_nameLabel) {
        m_nameLabel->setVisible(!nameEditable);
        m_nameLabel->setText(r.name);
    }

    for (int i = 0; i < m_conditions.size(); ++i) {
        QToolButton* button = m_conditions[i];
        // A result without a condition equals none of them, so all buttons are released.
        // setChecked does not emit clicked and so starts no edit.
        button->setChecked(r.condition == conditionOrder().at(i));
        button->setEnabled(m_rights.edit);
    }
    setTextKeepingCursor(m_measurement, r.measurement.value_or(QString()));
    setTextKeepingCursor(m_notes, r.notes.value_or(QString()));
    m_measurement->setEnabled(m_rights.edit);
    m_notes->setEnabled(m_rights.edit);

    showPhotoButton();

    const bool removable = !r.item_id && m_rights.edit;
    if (removable && !m_remove) {
        m_remove = new QToolButton;
        m_remove->setObjectName(QStringLiteral("removeItem"));
        m_remove->setText(QStringLiteral("✕"));
        m_remove->setToolTip(QStringLiteral("Remove this item"));
        // The key is read when the button is clicked, so it belongs to the result held then.
        connect(m_remove, &QToolButton::clicked, this, [this] { emit removeRequested(key()); });
        m_main->addWidget(m_remove);
    }
    if (m_remove)
        m_remove->setVisible(removable);

    // The line stays while it is being typed in, even when emptying it would hide it.
    const bool recommend = showsRecommendation(r)
        || (m_recommendLine && m_recommendLine->isVisible() && m_recommendLine->isAncestorOf(QApplication::focusWidget()));
    if (recommend && !m_recommendLine)
        makeRecommendLine();
    if (m_recommendLine) {
        m_recommendLine->setVisible(recommend);
        setTextKeepingCursor(m_recommendation, r.recommendation.value_or(QString()));
        m_recommendation->setEnabled(m_rights.edit);
        // Passing no value instead of 0 lets the "Estimate" placeholder show.
        m_estimate->setValue(r.estimate != 0 ? std::optional<double>(r.estimate) : std::nullopt);
        m_estimate->setEnabled(m_rights.edit);
        for (int i = 0; i < m_decisions.size(); ++i) {
            QToolButton* button = m_decisions[i];
            button->setChecked(r.decision == decisions().at(i));
            // Deciding takes both rights, while the tip explains only a missing right to decide.
            button->setEnabled(m_rights.edit && m_rights.decide);
            button->setToolTip(m_rights.decide ? QString() : kDecisionTip);
        }
    }

    const QString decided = decidedLine(r);
    if (!decided.isEmpty() && !m_decided) {
        m_decided = new QLabel;
        m_decided->setObjectName(QStringLiteral("decidedLine"));
        m_decided->setContentsMargins(kIndent, 0, 0, 0);
        // Position 0 is the main line and 1 the recommendation line if made. If that line is made
        // later, it is inserted at 1 and moves this label down to 2.
        m_column->insertWidget(m_recommendLine ? 2 : 1, m_decided);
    }
    if (m_decided) {
        m_decided->setVisible(!decided.isEmpty());
        m_decided->setText(decided);
    }
    // Runs last, when the parts this call may have made exist and can be named.
    showNames();
}

// Each control is heard with the item it belongs to.
void InspectionRow::showNames()
{
    // Gives names such as "Notes, Front brakes", or "Notes, item" while the item has no name.
    const QString place = QStringLiteral(", ") + (m_result.name.isEmpty() ? QStringLiteral("item") : m_result.name);
    for (int i = 0; i < m_conditions.size(); ++i)
        m_conditions[i]->setAccessibleName(conditionLabel(conditionOrder().at(i)) + place);
    m_measurement->setAccessibleName(m_measurement->placeholderText() + place);
    m_notes->setAccessibleName(QStringLiteral("Notes") + place);
    if (m_remove)
        m_remove->setAccessibleName(QStringLiteral("Remove this item") + place);
    if (m_recommendLine) {
        m_recommendation->setAccessibleName(QStringLiteral("Recommended work") + place);
        m_estimate->setAccessibleName(QStringLiteral("Estimate") + place);
        for (int i = 0; i < m_decisions.size(); ++i)
            m_decisions[i]->setAccessibleName(decisionLabel(decisions().at(i)) + place);
    }
    if (m_photo) {
        QString name = QStringLiteral("Add a photo of this finding") + place;
        if (m_photoCount > 0)
            name += QStringLiteral(", %1 %2").arg(m_photoCount).arg(m_photoCount == 1 ? "photo" : "photos");
        m_photo->setAccessibleName(name);
    }
}

// Draws the camera button from the photo right, the upload flag and the photo count. It is called
// whenever one of them changes; until the right is first given there is no button and nothing to
// update.
void InspectionRow::showPhotoButton()
{
    if (m_rights.photos && !m_photo) {
        m_photo = new QToolButton;
        m_photo->setObjectName(QStringLiteral("photoButton"));
        m_photo->setIcon(lineIcon(QStringLiteral("camera"), QColor(0x5b, 0x63, 0x70)));
        m_photo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_photo->setToolTip(QStringLiteral("Add a photo of this finding"));
        connect(m_photo, &QToolButton::clicked, this, [this] { emit photoRequested(key()); });
        // Before the remove button, when there is one.
        m_main->insertWidget(m_main->indexOf(m_notes) + 1, m_photo);
    }
    if (!m_photo)
        return;
    m_photo->setVisible(m_rights.photos);
    m_photo->setEnabled(!m_uploading);
    // An upload in progress takes precedence over the count: the button shows "…" and is disabled.
    // Otherwise 3 photos read " 3", the blank keeping the number off the icon, and 0 shows the
    // icon alone.
    m_photo->setText(m_uploading ? QStringLiteral("…")
                                 : m_photoCount > 0 ? QStringLiteral(" %1").arg(m_photoCount) : QString());
    m_photo->setToolButtonStyle(m_uploading ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

// `count` and `images` are independent, as images may still be loading: a count of 3 with one
// image gives " 3" on the button and one thumbnail.
void InspectionRow::setPhotos(const QList<std::pair<qint64, QImage>>& images, int count)
{
    if (count != m_photoCount) {
        m_photoCount = count;
        showPhotoButton();
        showNames();
    }
    QList<qint64> shown;
    for (const auto& [id, label] : m_thumbnails)
        shown << id;
    QList<qint64> wanted;
    for (const auto& [id, image] : images)
        wanted << id;
    // Thumbnails are compared by id and order alone, so a photo is taken as unchanged while its id
    // stays the same.
    if (shown == wanted)
        return;
    // Deleting a label also takes it out of the strip's layout. The list must be cleared right
    // after, as its pointers are then dangling.
    for (const auto& [id, label] : m_thumbnails)
        delete label;
    m_thumbnails.clear();
    if (images.isEmpty()) {
        if (m_strip)
            m_strip->hide();
        return;
    }
    if (!m_strip) {
        m_strip = new QWidget;
        auto* strip = new QHBoxLayout(m_strip);
        strip->setContentsMargins(kIndent, 0, 0, 0);
        strip->setSpacing(4);
        // This stretch stays the last item. Thumbnails are inserted just before it, which keeps
        // them in order and at the left.
        strip->addStretch(1);
        // Above the upload error.
        m_column->insertWidget(m_error ? m_column->indexOf(m_error) : m_column->count(), m_strip);
    }
    auto* strip = static_cast<QHBoxLayout*>(m_strip->layout());
    for (const auto& [id, image] : images) {
        auto* thumbnail = new QLabel;
        thumbnail->setObjectName(QStringLiteral("findingPhoto"));
        const qreal ratio = devicePixelRatioF();
        // On a screen with ratio 2 the image is scaled to 96 pixels and then marked with that
        // ratio, so it takes up 48 in the layout and stays sharp.
        QPixmap pixmap = QPixmap::fromImage(image.scaledToHeight(qRound(kThumbnailHeight * ratio), Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        thumbnail->setPixmap(pixmap);
        thumbnail->setFixedHeight(kThumbnailHeight);
        thumbnail->setAccessibleName(QStringLiteral("Photo of this finding"));
        strip->insertWidget(strip->count() - 1, thumbnail);
        thumbnail->show();
        m_thumbnails.append({id, thumbnail});
    }
    m_strip->show();
}

void InspectionRow::setUploading(bool uploading)
{
    m_uploading = uploading;
    showPhotoButton();
}

void InspectionRow::setUploadError(const QString& message)
{
    // No label is made just to show nothing, so clearing the error on a row that never had one
    // costs nothing.
    if (message.isEmpty() && !m_error)
        return;
    if (!m_error) {
        m_error = new QLabel;
        m_error->setObjectName(QStringLiteral("uploadError"));
        m_error->setWordWrap(true);
        m_column->addWidget(m_error);
    }
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

// The one path for user edits. The new result is stored before the signal, so a slot that hands
// the same result back to setResult finds no change. If a slot sets a different result, setResult
// has already shown it and the last step is skipped. The row must outlive the signal, as m_result
// is read after it.
void InspectionRow::change(const std::function<void(InspectionResult&)>& edit)
{
    InspectionResult next = m_result;
    edit(next);
    m_result = next;
    emit edited(next);
    // Buttons toggle themselves on click (a second click on the chosen decision would clear
    // it), and a new recommendation line must show at once: the row shows its value again.
    if (m_result == next)
        showValues();
}

std::optional<QString> InspectionRow::typed(const QString& text, std::optional<QString> InspectionResult::*field) const
{
    // The text is judged against the saved field when there is a saved result, not against the
    // previous keystroke; otherwise the value now in the row is used. The member pointer lets
    // measurement, notes and recommendation share this rule.
    return enteredText(text, m_saved ? (*m_saved).*field : m_result.*field);
}
