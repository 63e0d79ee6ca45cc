/*
 * Turns a recall check and its recalls into display text, colours and badges, and decides which
 * actions are offered. The functions keep no state and depend only on their arguments. Optional
 * record texts pass through one helper first, so missing and blank values are treated alike
 * throughout.
 */
#include "workorders/recallrules.h"

#include "records/format.h"

namespace {

// Trims, and treats blank as absent: " Sam " gives "Sam", while "   " gives nothing.
std::optional<QString> present(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

// The count decides, not the length of the recall list; the result text, the colour and the
// details all follow this one test.
bool recallsFound(const RecallCheck& check) { return check.count > 0; }

QString recallResultText(const RecallCheck& check)
{
    if (!recallsFound(check))
        return QStringLiteral("None found");
    return formatNumber(check.count, 0) + QStringLiteral(" found");
}

QString recallCountText(const RecallCheck& check)
{
    if (!recallsFound(check))
        return QStringLiteral("No open recalls found");
    const QString count = formatNumber(check.count, 0);
    // The singular is chosen from the formatted number, so the noun agrees with what is displayed:
    // "1" gives "1 recall found", "21" gives "21 recalls found".
    return count + (count == QLatin1String("1") ? QStringLiteral(" recall found") : QStringLiteral(" recalls found"));
}

QString recallResultColor(const RecallCheck& check)
{
    return recallsFound(check) ? kRecallsFoundColor : kNoRecallsColor;
}

// Time and name are added independently: with a name but no time the text is "· checked by Sam".
QString recallCheckedText(const RecallCheck& check)
{
    const QString when = formatDateTime(check.checked_at);
    const std::optional<QString> who = present(check.checked_by);
    if (when.isEmpty() && !who)
        return {};
    QString text = QStringLiteral("· checked");
    if (!when.isEmpty())
        text += QLatin1Char(' ') + when;
    if (who)
        text += QStringLiteral(" by ") + *who;
    return text;
}

QString recallCheckLabel(bool hasCheck)
{
    return hasCheck ? QStringLiteral("Check Again") : QStringLiteral("Check Recalls");
}

QString recallCheckTooltip(bool onServer)
{
    return onServer ? QStringLiteral("Look up open NHTSA recalls for this year/make/model")
                    : QStringLiteral("Save the work order and sync first");
}

QString recallDetailsToggleLabel(bool shown)
{
    return (shown ? QStringLiteral("Hide") : QStringLiteral("Show")) + QStringLiteral(" recall details");
}

// A recall with both flags gets both badges, the more urgent first.
QList<RecallBadge> recallBadges(const Recall& recall)
{
    QList<RecallBadge> badges;
    if (recall.park_it)
        badges.append({QStringLiteral("DO NOT DRIVE"), QStringLiteral("#B03A36")});
    if (recall.park_outside)
        badges.append({QStringLiteral("PARK OUTSIDE"), QStringLiteral("#C08A1A")});
    return badges;
}

QString recallCampaignText(const Recall& recall)
{
    return present(recall.campaign).value_or(QStringLiteral("—"));
}

QString recallComponentText(const Recall& recall) { return present(recall.component).value_or(QString()); }

std::optional<QString> recallSummaryText(const Recall& recall) { return present(recall.summary); }

std::optional<QString> recallRemedyText(const Recall& recall)
{
    // Tested before the prefix is added, so a blank remedy does not leave a bare "Remedy:" line.
    const std::optional<QString> remedy = present(recall.remedy);
    if (!remedy)
        return std::nullopt;
    return QStringLiteral("Remedy: ") + *remedy;
}

QString recallDetailsNote()
{
    return QStringLiteral("Based on NHTSA records for this year, make and model — confirm by VIN with a dealer or at ")
           + kNhtsaRecallsAddress + QLatin1Char('.');
}

// Removing needs everything checking needs, plus a check to remove. A signed-in user on work order
// 41 without a check gets {true, false}; while a call runs, both are false.
RecallActions recallActions(const AppState& state, qint64 serverId, bool hasCheck, bool busy)
{
    // Signed in is enough: every role opens work orders.
    const bool allowed = state.user.has_value() && serverId > 0 && !busy;
    return {allowed, allowed && hasCheck};
}
