/*
 * Describes the table's columns as small functions on an Employee: the text, the value to sort by
 * and extra roles such as font or icon. The three action columns share one function, which settles
 * the action's name first and then answers the role asked for. setEmployees() supplies the rows
 * and the signed-in id, which together decide where Delete appears.
 */
#include "admin/employeetablemodel.h"

#include "records/format.h"
#include "records/labels.h"

#include <QFont>

namespace {

const QString kEdit = QStringLiteral("Edit");
const QString kReset = QStringLiteral("Reset password");
const QString kDelete = QStringLiteral("Delete");

QString roleText(const Employee& e)
{
    return e.role ? roleLabel(*e.role) : QString();
}

} // namespace

// The column list is built before the base class and m_signedInId are initialised. The functions
// may therefore only capture `this` at that point; m_signedInId is read later, when a cell is
// asked for.
EmployeeTableModel::EmployeeTableModel(QObject* parent)
    : RowTableModel<Employee>(
          [this] {
              using Column = TableColumn<Employee>;
              // An action cell's extra roles; `action` is empty where the row has none.
              auto actionCell = [this](int column, const QString& icon) {
                  // Column and icon are captured by value, because the returned function outlives
                  // this call.
                  return [this, column, icon](const Employee& e, int role) -> QVariant {
                      // One's own Delete cell is ruled out first. With signed-in id 5, the row
                      // with id 5 gets no action in DeleteColumn but still "Edit" in EditColumn.
                      const QString action = column == DeleteColumn && e.id == m_signedInId ? QString()
                                             : column == EditColumn                         ? kEdit
                                             : column == ResetColumn                        ? kReset
                                                                                            : kDelete;
                      // Without an action no role is answered, so the cell has neither icon nor
                      // tooltip nor spoken text.
                      if (action.isEmpty())
                          return {};
                      switch (role) {
                      case ActionRole:
                          return icon;
                      case Qt::ToolTipRole:
                          return action;
                      case Qt::AccessibleTextRole:
                          // Adds the name, as in "Edit Ann Lee", since the same action is repeated
                          // in each row.
                          return action + QLatin1Char(' ') + e.name;
                      default:
                          return {};
                      }
                  };
              };
              // Action cells have no display text; what they offer comes through the extra roles
              // alone.
              const auto noText = [](const Employee&) { return QString(); };
              return QList<Column>{
                  Column(QStringLiteral("Name"), [](const Employee& e) { return e.name; },
                         [](const Employee& e) { return QVariant(e.name); }, 0, Qt::AlignLeft,
                         [](const Employee&, int role) -> QVariant {
                             // Only the font is answered here, which sets the names in bold.
                             if (role != Qt::FontRole)
                                 return {};
                             QFont bold;
                             bold.setBold(true);
                             return bold;
                         }),
                  Column(QStringLiteral("Email"), [](const Employee& e) { return e.email.value_or(QString()); },
                         [](const Employee& e) { return QVariant(e.email.value_or(QString())); }),
                  // By the key, so the roles sort from the most to the least access.
                  Column(QStringLiteral("Role"), roleText,
                         [](const Employee& e) { return QVariant(e.role.value_or(QString())); }),
                  Column(QStringLiteral("Added"), [](const Employee& e) { return formatDate(e.created_at); },
                         [](const Employee& e) { return QVariant(e.created_at.value_or(QString())); }),
                  Column(QString(), noText, nullptr, 0, Qt::AlignCenter, actionCell(EditColumn, QStringLiteral("pencil"))),
                  Column(QString(), noText, nullptr, 0, Qt::AlignCenter, actionCell(ResetColumn, QStringLiteral("key"))),
                  Column(QString(), noText, nullptr, 0, Qt::AlignCenter, actionCell(DeleteColumn, QStringLiteral("bin"))),
              };
          }(),
          parent)
{
    // Rows are told apart by id, so two employees of the same name stay distinct and a renamed one
    // stays the same.
    setIdentity([](const Employee& e) { return e.id; });
}

void EmployeeTableModel::setEmployees(QList<Employee> employees, qint64 signedInId)
{
    // Compared before the member is overwritten. The signed-in id is not part of any row, so a
    // change of it has to be announced separately for the Delete cells.
    const bool deleteCellsChange = signedInId != m_signedInId;
    // Stored before setRows(), so a view that reads cells in response already gets the new answer.
    m_signedInId = signedInId;
    setRows(std::move(employees));
    // An empty table has no last row: rowCount() - 1 would be -1.
    if (deleteCellsChange && rowCount() > 0)
        emit dataChanged(index(0, DeleteColumn), index(rowCount() - 1, DeleteColumn));
}

QString EmployeeTableModel::actionAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || !isActionColumn(column))
        return {};
    // The tooltip is the action's name, so asking for it applies the same own-row rule; an empty
    // variant becomes an empty string.
    return data(index(row, column), Qt::ToolTipRole).toString();
}
