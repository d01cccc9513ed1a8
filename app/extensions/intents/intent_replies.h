#pragma once
// The pure part of the intent commands: which name goes to the assistant's set, the listed
// colleagues and statuses, the sentence of who is on a call, the reply about the last screened
// call, and the two look-ups the host's links use (a status by kind, a colleague by name).
// Nothing here loads or sends; the handler feeds it what it loaded.

#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/directory_records.h"
#include "app/core/directory/status_records.h"
#include "app/extensions/intents/intent_handler.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace tarn::extensions {

// Names that begin with "assistant", and "deviceDndAssistant".
bool isAssistantCommand(const QString& command);

// Colleagues with an extension whose lower-cased name or extension holds the trimmed,
// lower-cased query, by lower-cased name, at most 50, as {"number", "name"}. A query that is
// neither absent nor text gives none (the command fails).
std::optional<QVariantList> matchColleagues(const QList<contacts::DirectoryEntry>& colleagues, const QVariant& query);

// One {"id", "name", "kind"} per status in the server's order, "current": "1" on the current
// one; a kind this client does not know reads "custom".
QVariantList statusItems(const core::StatusState& state);

// Who of the colleagues is on a call, the user left out: at most five names sorted by their
// lower-cased form, joined by "、" for Chinese and Japanese and ", " otherwise.
QString onCallText(const IntentTexts& texts, const QString& localeTag, const QList<contacts::PresenceEntry>& presence,
                   const QList<contacts::DirectoryEntry>& colleagues, const QString& ownUserId);

// The reply about the newest screened call: the caller by name, number or as withheld, with
// the summary when there is one; the item list is empty without a number.
IntentReply screenedCallReply(const IntentTexts& texts, const QString& peer, const QString& peerName,
                              const QString& summary);

// The first status of the kind ("dnd", "available", ...), in the server's order.
std::optional<core::StatusDefinition> firstStatusOfKind(const core::StatusState& state, const QString& kind);

// The one dialable colleague named exactly so (trimmed, any case), else the one whose name
// holds it; two exact matches, or no exact and not exactly one partial match, give none.
std::optional<contacts::DirectoryEntry> findColleagueByName(const QList<contacts::DirectoryEntry>& colleagues,
                                                            const QString& name);

}  // namespace tarn::extensions
