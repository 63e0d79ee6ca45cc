/*
 * Edits a working copy of one vehicle, m_vehicle, which the fields' handlers update as the user
 * types and showRecord() writes back into the fields. submit() hands that copy to the outbox,
 * while decodeVin() asks the server about the VIN and merges the answer into the copy. The
 * handlers listen to user edits only, so filling the fields from code doesn't change the record.
 * The fields must be built and the owner list filled before showRecord() runs.
 */
#include "customers/vehicleformdialog.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/formfields.h"
#include "customers/ownercombobox.h"
#include "customers/vehiclerules.h"
#include "customers/vindecode.h"
#include "sync/outbox.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A field the user has emptied is recorded as no value rather than as an empty string.
std::optional<QString> textOrNull(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Keeps only the digits of what was typed, leaving the cursor where the user expects it.
QString keepDigits(QLineEdit* field, const QString& typed)
{
    const QString digits = digitsOnly(typed);
    if (digits != typed) {
        // The cursor moves back by the number of characters dropped: "12a" with the cursor at 3
        // becomes "12" with the cursor at 2. setText() doesn't emit textEdited, so the handler
        // that called this isn't entered again.
        const int cursor = field->cursorPosition() - int(typed.size() - digits.size());
        field->setText(digits);
        field->setCursorPosition(qMax(0, cursor));
    }
    return digits;
}

// The equal stretch shares the width evenly among the blocks. The holder starts without a parent
// and gets one when the caller adds it to a layout.
QWidget* row(std::initializer_list<QWidget*> blocks)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* block : blocks)
        layout->addWidget(block, 1);
    return holder;
}

} // namespace

VehicleFormDialog::VehicleFormDialog(CustomerServices services, std::optional<Vehicle> vehicle,
                                     std::optional<qint64> ownerId, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_vehicle(vehicle ? *vehicle : emptyVehicle(ownerId))
{
    // Id 0 marks a vehicle that hasn't been stored yet; the choice of the first focused field
    // further down uses the same test.
    setWindowTitle(m_vehicle.id == 0 ? QStringLiteral("New Vehicle") : QStringLiteral("Edit Vehicle"));
    setMinimumWidth(560);

    m_save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &VehicleFormDialog::submit);

    // The fields scroll inside the dialog, so that with all specs open it still fits the
    // window and the buttons stay in view.
    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    fields->addWidget(buildIdentity());
    fields->addWidget(buildSpecs());
    fields->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::scrolling(form, windowTitle()), 1);
    layout->addLayout(buttons);

    // The customers go in before showRecord(), which can select the owner only among listed
    // entries. updateSave() follows because the Save button's state depends on the record.
    m_owner->setCustomers(m_services.state.state().customers);
    showRecord();
    updateSave();
    fitHeight();
    if (m_vehicle.id == 0)
        m_vin->setFocus();
    else
        m_owner->setFocus();
}

QWidget* VehicleFormDialog::buildIdentity()
{
    m_owner = new OwnerComboBox;
    connect(m_owner, &OwnerComboBox::ownerChosen, this, [this](std::optional<qint64> id) {
        m_vehicle.customer_id = id;
        updateSave();
    });

    m_vin = new QLineEdit;
    m_vin->setMaxLength(17);
    m_vin->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_vin->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    connect(m_vin, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString upper = typed.toUpper();
        // Replacing the text sends the cursor to the end, so its position is saved and put back;
        // otherwise typing in the middle of a VIN would jump.
        if (upper != typed) {
            const int cursor = m_vin->cursorPosition();
            m_vin->setText(upper);
            m_vin->setCursorPosition(cursor);
        }
        // Read back from the field, so that the record gets the upper-case text and not what was
        // typed.
        m_vehicle.vin = textOrNull(m_vin->text());
        updateSave();
    });

    m_decode = new QPushButton(QStringLiteral("Decode VIN"));
    m_decode->setAccessibleName(QStringLiteral("Decode VIN"));
    // Keeps Enter in a field from pressing this button instead of Save.
    m_decode->setAutoDefault(false);
    // Fixed while the label is still there: setDecoding() blanks the text, and the button would
    // otherwise be free to shrink around the spinner.
    m_decode->setMinimumWidth(m_decode->sizeHint().width());
    m_spinner = new Spinner(m_decode);
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->hide();
    connect(m_decode, &QPushButton::clicked, this, [this] { decodeVin(); });

    auto* vinRow = new QWidget;
    auto* vinLayout = new QHBoxLayout(vinRow);
    vinLayout->setContentsMargins(0, 0, 0, 0);
    vinLayout->setSpacing(8);
    vinLayout->addWidget(FormFields::labelled(QStringLiteral("VIN"), m_vin), 1);
    vinLayout->addWidget(m_decode, 0, Qt::AlignBottom);

    m_found = FormFields::notice(Theme::css(Theme::green));
    m_error = new ErrorBar;

    m_year = new QLineEdit;
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_year, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_vehicle.year = wholeNumber(keepDigits(m_year, typed));
    });
    m_make = new QLineEdit;
    connect(m_make, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_vehicle.make = textOrNull(typed);
        updateSave();
    });
    m_model = new QLineEdit;
    connect(m_model, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_vehicle.model = textOrNull(typed); });
    m_plate = new QLineEdit;
    connect(m_plate, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_vehicle.plate = textOrNull(typed); });
    m_mileage = new QLineEdit;
    m_mileage->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_mileage, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const std::optional<qint64> miles = wholeNumber(keepDigits(m_mileage, typed));
        // The record holds mileage as a double although the field takes digits only; showRecord()
        // cuts it back to whole miles.
        m_vehicle.mileage = miles ? std::optional<double>(double(*miles)) : std::nullopt;
    });

    auto* identity = new QWidget;
    auto* layout = new QVBoxLayout(identity);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(FormFields::labelled(QStringLiteral("Owner"), m_owner, true));
    layout->addWidget(vinRow);
    layout->addWidget(m_found);
    layout->addWidget(m_error);
    layout->addWidget(row({FormFields::labelled(QStringLiteral("Year"), m_year),
                           FormFields::labelled(QStringLiteral("Make"), m_make),
                           FormFields::labelled(QStringLiteral("Model"), m_model)}));
    layout->addWidget(row({FormFields::labelled(QStringLiteral("Plate"), m_plate),
                           FormFields::labelled(QStringLiteral("Mileage"), m_mileage)}));
    return identity;
}

QWidget* VehicleFormDialog::buildSpecs()
{
    const QString heading = QStringLiteral("More specs (filled in by Decode VIN)");
    m_moreSpecs = new QToolButton;
    m_moreSpecs->setText(heading);
    m_moreSpecs->setAccessibleName(heading);
    m_moreSpecs->setCheckable(true);
    m_moreSpecs->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreSpecs->setArrowType(Qt::RightArrow);
    m_moreSpecs->setAutoRaise(true);

    m_specsPanel = new QWidget;
    auto* grid = new QGridLayout(m_specsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // m_specs is filled in the order of vehicleSpecFields, and showRecord() pairs the two by
    // index, so no field may be skipped here. Two fields share a grid row: index 3 lands in row 1,
    // column 1.
    for (int i = 0; i < int(vehicleSpecFields.size()); ++i) {
        const VehicleSpecField& spec = vehicleSpecFields[i];
        auto* field = new QLineEdit;
        // The pointer to member is copied into the handler, so each field keeps writing to its own
        // specification after the loop has moved on.
        const auto member = spec.member;
        connect(field, &QLineEdit::textEdited, this,
                [this, member](const QString& typed) { m_vehicle.*member = textOrNull(typed); });
        m_specs.append(field);
        grid->addWidget(FormFields::labelled(QString(spec.label), field), i / 2, i % 2);
    }
    m_specsPanel->hide();
    // The panel is shown or hidden before fitHeight(), which measures the dialog with the panel in
    // its new state.
    connect(m_moreSpecs, &QToolButton::toggled, this, [this](bool open) {
        m_moreSpecs->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_specsPanel->setVisible(open);
        fitHeight();
    });

    auto* specs = new QWidget;
    auto* layout = new QVBoxLayout(specs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_moreSpecs, 0, Qt::AlignLeft);
    layout->addWidget(m_specsPanel);
    return specs;
}

std::optional<Vehicle> VehicleFormDialog::edit(QWidget* parent, CustomerServices services,
                                               std::optional<Vehicle> vehicle, std::optional<qint64> ownerId)
{
    // exec() runs its own event loop, in which the parent, and the dialog with it, may be
    // destroyed. The QPointer is then null and the delete below does nothing.
    QPointer<VehicleFormDialog> dialog = new VehicleFormDialog(services, std::move(vehicle), ownerId, parent);
    std::optional<Vehicle> stored;
    // submit() emits saved before it closes the dialog, so stored is set by the time exec()
    // returns; after a cancel it stays empty. Capturing the local by reference works because the
    // dialog is deleted before this function returns.
    connect(dialog, &VehicleFormDialog::saved, dialog, [&stored](const Vehicle& v) { stored = v; });
    dialog->exec();
    delete dialog;
    return stored;
}

// setText() and setOwnerId() don't trigger the edit handlers, so showing a value never rewrites
// it. A mileage of 12500.7 appears as 12500, yet the record keeps the fraction until the user
// edits that field.
void VehicleFormDialog::showRecord()
{
    m_owner->setOwnerId(m_vehicle.customer_id);
    m_vin->setText(m_vehicle.vin.value_or(QString()));
    m_year->setText(m_vehicle.year ? QString::number(*m_vehicle.year) : QString());
    m_make->setText(m_vehicle.make.value_or(QString()));
    m_model->setText(m_vehicle.model.value_or(QString()));
    m_plate->setText(m_vehicle.plate.value_or(QString()));
    m_mileage->setText(m_vehicle.mileage ? QString::number(qint64(*m_vehicle.mileage)) : QString());
    for (int i = 0; i < m_specs.size(); ++i)
        m_specs[i]->setText((m_vehicle.*vehicleSpecFields[i].member).value_or(QString()));
}

bool VehicleFormDialog::canSave() const
{
    return canSaveVehicle(m_vehicle);
}

void VehicleFormDialog::submit()
{
    // submit() is public and can be called without the button, so the disabled state of Save isn't
    // enough to stop an incomplete record.
    if (!canSave())
        return;
    const Vehicle stored = m_services.outbox.saveVehicle(m_vehicle);
    emit saved(stored);
    accept();
}

// Runs as a coroutine: everything up to the co_await happens at once, and the rest when the server
// has answered. decodeFinished follows a refused VIN, a failed call and a success alike, but not a
// call made while another is running, nor one whose dialog has gone.
QCoro::Task<> VehicleFormDialog::decodeVin()
{
    // m_decoding is set before the wait begins, so a second call returns here instead of sending
    // another request.
    if (m_decoding)
        co_return;
    const QString vin = normalisedVin(m_vin->text());
    m_found->hide();
    if (!isDecodableVin(vin)) {
        m_error->setError(kVinLengthError);
        emit decodeFinished();
        co_return;
    }
    m_error->clear();
    setDecoding(true);

    // The dialog can be destroyed while the request is under way. The QPointer lives in the
    // coroutine and tells afterwards whether the members may still be touched.
    QPointer<VehicleFormDialog> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("vin"), vin);
    const Result<QJsonValue> answer = co_await guardedCall(
        m_services.state, m_services.api.post(QStringLiteral("/vehicles/decode-vin"), QJsonValue(body)));
    if (!self)
        co_return;
    if (!answer.ok()) {
        m_error->setError(answer.error().message);
    } else if (!answer.value().isObject()) {
        // Applying anything else would empty every specification field.
        m_error->setError(QStringLiteral("The server's answer could not be read."));
    } else {
        // m_vehicle is read after the wait, so edits made in the meantime are part of the merge.
        // The VIN passed along is the one that was sent, even if the field has changed since.
        m_vehicle = mergeDecodedVin(m_vehicle, vin, answer.value().toObject());
        showRecord();
        m_found->setText(decodeFoundMessage(m_vehicle));
        m_found->show();
        updateSave();
    }
    // Reached by the error branches too, so the button comes back after a failed call.
    setDecoding(false);
    emit decodeFinished();
}

void VehicleFormDialog::setDecoding(bool decoding)
{
    m_decoding = decoding;
    m_decode->setEnabled(!decoding);
    m_decode->setText(decoding ? QString() : QStringLiteral("Decode VIN"));
    m_spinner->setVisible(decoding);
    // Centred at each start from the button's current size: a 16-pixel spinner in a 120-pixel
    // button goes to x = 52.
    if (decoding)
        m_spinner->move((m_decode->width() - m_spinner->sizeHint().width()) / 2,
                        (m_decode->height() - m_spinner->sizeHint().height()) / 2);
}

void VehicleFormDialog::fitHeight()
{
    const int cap = FormFields::dialogHeightCap(this);
    setMaximumHeight(cap);
    // Forces the layout to take in widgets just shown or hidden; otherwise sizeHint() could still
    // give the old height.
    if (QLayout* box = layout())
        box->activate();
    // Before the first showing the width comes from the size hint; later the user's own width is
    // kept. With a wanted height of 900 and a cap of 700, the dialog gets 700 and the fields
    // scroll.
    resize(isVisible() ? width() : sizeHint().width(), qMin(sizeHint().height(), cap));
}

void VehicleFormDialog::updateSave()
{
    m_save->setEnabled(canSave());
}
