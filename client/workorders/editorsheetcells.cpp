/*
 * Builds the pieces of a paper-like form out of plain Qt widgets: the page, its header, bars,
 * boxed cells and table rows. The builders set sizes, margins and object names, and the rules in
 * sheetStyleSheet turn those names into colours and fonts, so a name changed in one place must
 * change in the other. The builders return widgets without a parent, which the caller has to put
 * into a layout. showShop and showEmployeeChoice bring existing widgets in line with AppState;
 * they can be called again and again, and redo the disruptive work only after a change.
 */
#include "workorders/editorsheetcells.h"

#include "core/appstate.h"

#include <QCollator>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A logo kept as a data address ("data:image/png;base64,…").
std::optional<QPixmap> logoFrom(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    // In "data:image/png;base64,iVBO" the comma stands at index 21, so the encoded image starts at
    // 22. An address without a comma gives no logo.
    const qsizetype comma = address->indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    QPixmap logo;
    // Qt finds the image format from the bytes, not from the type named in the address. Bytes it
    // cannot read count as no logo.
    if (!logo.loadFromData(QByteArray::fromBase64(address->mid(comma + 1).toLatin1())))
        return std::nullopt;
    return logo;
}

} // namespace

QHBoxLayout* sheetRowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(6);
    return layout;
}

QLabel* sheetColumnHeader(const QString& text, int width, Qt::Alignment align)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lineHeader"));
    label->setAlignment(align | Qt::AlignVCenter);
    // The header stays over its column only if the cells in the rows below are given the same
    // width.
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

QVBoxLayout* sheetPage(QWidget* sheet, const QString& name, const QString& styleSheet)
{
    // The selectors in sheetStyleSheet start from #workOrderSheet, so they take effect only on a
    // sheet given that name.
    sheet->setObjectName(name);
    // Without this attribute a QWidget subclass would not paint the background from its style
    // sheet.
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(styleSheet);
    sheet->setFixedWidth(kSheetWidth);
    QFont base = sheet->font();
    base.setPixelSize(12);
    sheet->setFont(base);
    auto* layout = new QVBoxLayout(sheet);
    // Side margins of 48 leave 816 - 96 = 720 pixels for the content.
    layout->setContentsMargins(48, 36, 48, 36);
    layout->setSpacing(10);
    return layout;
}

void showEmployeeChoice(QComboBox* box, const AppState& state, const QString& none, std::optional<qint64> chosen,
                        const std::optional<QString>& chosenName)
{
    QList<Employee> employees = state.employees.toList();
    QCollator collator;
    // The collator orders names by locale rather than by character code. The stable sort keeps
    // people with equal names in the order of the state's list, so an unchanged list passes the
    // comparison with the box further down.
    std::stable_sort(employees.begin(), employees.end(),
                     [&collator](const Employee& a, const Employee& b) { return collator.compare(a.name, b.name) < 0; });
    // Entry 0 carries an invalid QVariant instead of an id, which tells it from an employee.
    QList<std::pair<QString, QVariant>> entries{{none, QVariant()}};
    for (const Employee& e : employees)
        entries.append({e.name, QVariant::fromValue(e.id)});
    // A chosen employee missing from the state goes after the sorted names; id 7 without a name
    // reads "Employee #7". Without this entry the box would fall back to `none` although someone
    // is chosen.
    if (chosen && !employeeById(state, chosen))
        entries.append({chosenName.value_or(QStringLiteral("Employee #%1").arg(*chosen)), QVariant::fromValue(*chosen)});

    // Comparing the counts first also keeps each index in the loop inside the box.
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = box->itemText(i) == entries[i].first && box->itemData(i) == entries[i].second;
    // Stays in force to the end of the function, so that refilling and selecting are not reported
    // as a choice made by the user.
    const QSignalBlocker block(box);
    if (!same) {
        box->clear();
        for (const auto& [text, id] : entries)
            box->addItem(text, id);
    }
    // findData returns -1 for an id it cannot find; max turns that into 0, the `none` entry, since
    // -1 would leave nothing selected.
    box->setCurrentIndex(chosen ? std::max(0, box->findData(QVariant::fromValue(*chosen))) : 0);
}

// Lays out the empty head. The shop side is filled by showShop, the number and date by the owner
// through the accessors.
SheetHeader::SheetHeader(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    m_logo = new QLabel;
    m_logo->setAccessibleName(QStringLiteral("Shop logo"));
    m_logo->hide();
    row->addWidget(m_logo, 0, Qt::AlignTop);
    auto* shop = new QVBoxLayout;
    shop->setSpacing(2);
    m_shopName = new QLabel;
    m_shopName->setObjectName(QStringLiteral("shopName"));
    m_shopLine = new QLabel;
    m_shopLine->setObjectName(QStringLiteral("shopLine"));
    m_shopLine->setWordWrap(true);
    shop->addWidget(m_shopName);
    shop->addWidget(m_shopLine);
    shop->addStretch(1);
    // The stretch hands the spare width to the shop column, which pushes the form column to the
    // right edge.
    row->addLayout(shop, 1);

    auto* form = new QVBoxLayout;
    form->setSpacing(2);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("formTitle"));
    m_number = new ValueLabel(QStringLiteral("RO #"));
    m_number->setObjectName(QStringLiteral("formNumber"));
    m_date = new ValueLabel(QStringLiteral("Date"));
    m_badge = new QLabel(QStringLiteral("SHOP COPY"));
    m_badge->setObjectName(QStringLiteral("copyBadge"));
    // The casts give the braced list a single element type, which the loop needs. The alignment
    // passed to addWidget keeps a label at its own width, so the border of the badge fits its text
    // instead of spanning the column.
    for (QLabel* label : {heading, static_cast<QLabel*>(m_number), static_cast<QLabel*>(m_date), m_badge}) {
        label->setAlignment(Qt::AlignRight);
        form->addWidget(label, 0, Qt::AlignRight);
    }
    row->addLayout(form);
    column->addLayout(row);

    auto* rule = new QWidget;
    rule->setObjectName(QStringLiteral("headerRule"));
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setFixedHeight(2);
    column->addWidget(rule);
}

void SheetHeader::showShop(const AppState& state)
{
    // The address is remembered even when decoding fails, so a broken image is tried once and not
    // at each refresh.
    if (state.shopLogo != m_logoAddress) {
        m_logoAddress = state.shopLogo;
        const std::optional<QPixmap> logo = logoFrom(state.shopLogo);
        m_logoShown = logo.has_value();
        // Fits the logo into 120 by 64: 600x200 shrinks by 0.2 to 120x40, 200x200 by 0.32 to
        // 64x64. A smaller logo is enlarged by the same rule.
        if (logo)
            m_logo->setPixmap(logo->scaled(120, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Visibility follows the flag, not the label's pixmap: after a removed or unreadable logo the
    // label still holds the previous image.
    m_logo->setVisible(m_logoShown);
    m_shopName->setText(state.shop.name);
    m_shopLine->setText(shopContactLine(state.shop));
}

QWidget* sheetBar(const QString& title, const QString& caption)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("sheetBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 3, 8, 3);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("sheetBarTitle"));
    layout->addWidget(titleLabel);
    if (!caption.isEmpty()) {
        auto* captionLabel = new QLabel(caption);
        captionLabel->setObjectName(QStringLiteral("sheetBarCaption"));
        layout->addWidget(captionLabel);
    }
    layout->addStretch(1);
    return bar;
}

QWidget* sheetCell(const QString& label, QWidget* field)
{
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("sheetCell"));
    cell->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(6, 3, 6, 4);
    layout->setSpacing(1);
    // Only the visible text is upper-cased; the accessible name set below keeps the original
    // spelling.
    auto* name = new QLabel(label.toUpper());
    name->setObjectName(QStringLiteral("sheetCellLabel"));
    name->setBuddy(field);
    layout->addWidget(name);
    layout->addWidget(field);
    // A name the caller gave the field beforehand wins over the label.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    return cell;
}

ValueLabel* sheetValue()
{
    auto* value = new ValueLabel;
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumHeight(22);
    return value;
}

QString sheetStyleSheet()
{
    // Selectors with two ids outrank those with one id and a type, which is why #sheetBarTitle is
    // white despite the QLabel rule. The labor and link rules read dynamic properties when a
    // widget is polished, so a property changed later needs the style applied again. Disabled
    // fields lose their fill but keep dark text, and so read like printed values.
    return QStringLiteral(R"(
#workOrderSheet { background: white; }
#workOrderSheet QLabel { color: #1a1d22; background: transparent; }
#workOrderSheet QLineEdit, #workOrderSheet QPlainTextEdit, #workOrderSheet QComboBox {
    background: #f2f4f8; border: none; border-radius: 0; color: #111418; padding: 3px 5px;
    selection-background-color: #2A4A80; selection-color: white; }
#workOrderSheet QLineEdit:focus, #workOrderSheet QPlainTextEdit:focus, #workOrderSheet QComboBox:focus {
    background: #e6ebf3; border: 1px solid #2A4A80; }
#workOrderSheet QLineEdit:disabled, #workOrderSheet QPlainTextEdit:disabled, #workOrderSheet QComboBox:disabled {
    background: transparent; color: #111418; }
#workOrderSheet QComboBox QAbstractItemView { background: white; color: #111418; }
#workOrderSheet #sheetBar { background: black; }
#workOrderSheet #sheetBarTitle { color: white; font-weight: 700; }
#workOrderSheet #sheetBarCaption { color: #c9ced6; font-size: 10px; }
#workOrderSheet #sheetCell { border: 1px solid #c4c9d2; }
#workOrderSheet #sheetCellLabel { color: #5b6370; font-size: 9px; font-weight: 600; }
#workOrderSheet #shopName { color: #2A4A80; font-size: 22px; font-weight: 700; }
#workOrderSheet #shopLine { color: #4a515c; }
#workOrderSheet #formTitle { font-size: 18px; font-weight: 700; }
#workOrderSheet #formNumber { font-size: 14px; font-weight: 700; }
#workOrderSheet #copyBadge { border: 1.5px solid #111418; padding: 1px 6px; font-weight: 700; font-size: 10px; }
#workOrderSheet #headerRule { background: #2A4A80; }
#workOrderSheet #dimValue { color: #6b7380; }
#workOrderSheet #lineHeaderRow { border-bottom: 1px solid #111418; }
#workOrderSheet #lineHeader { font-weight: 700; font-size: 10px; }
#workOrderSheet #lineRow { border-bottom: 1px solid #d5d9e0; }
#workOrderSheet #lineRow[labor="true"] { background: #f3f6fb; }
#workOrderSheet #laborBadge { background: #2A4A80; color: white; font-size: 9px; font-weight: 700;
    padding: 1px 4px; border-radius: 2px; }
#workOrderSheet #noPartsRow { color: #6b7380; padding: 8px; border-bottom: 1px solid #d5d9e0; }
#workOrderSheet #totalStrong { font-weight: 700; font-size: 13px; }
#workOrderSheet QPushButton[link="true"] { color: #2A4A80; }
#workOrderSheet QToolButton { color: #5b6370; background: transparent; border: none; }
)");
}
