#pragma once

#include "core/appstate.h"
#include "records/workorder.h"

#include <QList>
#include <QString>

#include <optional>

// The texts and rules of a work order's recall check that need no widget, kept apart from the
// editor's recall box so that the printed repair order can word the result the same way.

// NHTSA's public look-up page, where a customer can confirm a recall by VIN.
inline const QString kNhtsaRecallsAddress = QStringLiteral("https://www.nhtsa.gov/recalls");

// Colours of the result: recalls found, none found.
inline const QString kRecallsFoundColor = QStringLiteral("#B03A36");
inline const QString kNoRecallsColor = QStringLiteral("#2E7D4F");

bool recallsFound(const RecallCheck& check);
// The box's result: "3 found", or "None found" for a count of 0.
QString recallResultText(const RecallCheck& check);
// The same in words: "1 recall found", "3 recalls found", "No open recalls found".
QString recallCountText(const RecallCheck& check);
QString recallResultColor(const RecallCheck& check);
// "· checked Mar 5, 2025, 3:07 PM by Sam", leaving out what is not known; empty when neither is.
QString recallCheckedText(const RecallCheck& check);

// "Check Again" once there is a check, else "Check Recalls".
QString recallCheckLabel(bool hasCheck);
QString recallCheckTooltip(bool onServer);
// "Hide recall details" while shown, else "Show recall details".
QString recallDetailsToggleLabel(bool shown);

struct RecallBadge
{
    QString text;
    QString background; // "#RRGGBB", under white text
    bool operator==(const RecallBadge&) const = default;
};
// "DO NOT DRIVE" when the recall says to park the vehicle, then "PARK OUTSIDE".
QList<RecallBadge> recallBadges(const Recall& recall);
// The campaign number, or "—" without one.
QString recallCampaignText(const Recall& recall);
// The component; empty without one.
QString recallComponentText(const Recall& recall);
// The summary when there is one.
std::optional<QString> recallSummaryText(const Recall& recall);
// "Remedy: …" when there is a remedy.
std::optional<QString> recallRemedyText(const Recall& recall);
// The note under the details.
QString recallDetailsNote();

// What the box offers. Whoever may open the work order may check or remove: the check is
// advice for the customer, not an edit of the work order, so the edit right does not apply.
// Only a work order the server knows (`serverId` above 0) can be checked, one call at a time.
struct RecallActions
{
    bool check = false;
    bool remove = false;
    bool operator==(const RecallActions&) const = default;
};
RecallActions recallActions(const AppState& state, qint64 serverId, bool hasCheck, bool busy);
