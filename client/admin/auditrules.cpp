/*
 * Builds two plain strings from one audit entry, one to display and one to search in; absent
 * optional fields count as empty text in both.
 */
#include "admin/auditrules.h"

#include <QStringList>

QString auditRecordText(const AuditEntry& entry)
{
    QString text = entry.entity_type.value_or(QString());
    if (const qsizetype underscore = text.indexOf(QLatin1Char('_')); underscore >= 0)
        text[underscore] = QLatin1Char(' ');
    // With no kind but id 7 the result is " #7", leading space included.
    if (entry.entity_id && *entry.entity_id != 0)
        text += QStringLiteral(" #") + QString::number(*entry.entity_id);
    return text;
}

QString auditSearchText(const AuditEntry& entry)
{
    return QStringList{entry.actor_name.value_or(QString()), entry.action.value_or(QString()),
                       entry.entity_type.value_or(QString()), entry.summary.value_or(QString())}
        .join(QLatin1Char(' '));
}
