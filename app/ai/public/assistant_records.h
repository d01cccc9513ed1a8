#pragma once
// The call assistant's server records: its settings (with the company policy in force as
// `effective`), today's and this month's figures, the body of a settings change, and the state
// the assistant's holder keeps. Also the small functions every reader of that state shares:
// the wire names and template ids of the modes, the look, today's counts and the snapshot the
// OS intents would be sent.
// Readers throw core::DecodeError on a missing or mistyped required key; integers are any JSON
// number, cut toward zero.

#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::ai {

using types::AssistantLook;
using types::AssistantMode;
using types::AssistantPause;

// "screen", "dnd", "business", "spam_only", "auto".
QString assistantModeWire(AssistantMode mode);
// The server template that starts the mode (sent as template_id).
QString assistantModeTemplate(AssistantMode mode);
// The first mode whose wire name is the text; screen for any other text.
AssistantMode parseAssistantMode(const QString& wire);
// "one_hour", "until_tomorrow".
QString assistantPauseWire(AssistantPause pause);

struct AssistantPolicy {
  QStringList allowedModes;
  bool disclosure = false;
  bool disclosureForced = false;
  bool lockedByAdmin = false;
  int maxTurns = 0;
  int minutesCap = 0;
  bool paused = false;
  bool personalAssistant = false;
  bool personalDesigner = false;
  int ringSeconds = 0;
  bool screenColleagues = false;

  static AssistantPolicy fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  bool operator==(const AssistantPolicy&) const = default;
};

struct AssistantSettingsUpdate;

struct AssistantSettings {
  QString contextNote;
  std::optional<bool> disclosure;
  AssistantPolicy effective;
  bool enabled = false;
  bool followCaller = false;
  std::optional<QString> id;
  QString kind;
  QString language;
  std::optional<int> maxTurns;
  QString mode;
  QString name;
  bool notifyPush = false;
  std::optional<QDateTime> pausedUntil;
  QString persona;
  std::optional<int> ringSeconds;
  std::optional<bool> screenColleagues;
  QString template_;
  bool translateRuntime = false;
  qint64 version = 0;
  QString voice;

  static AssistantSettings fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  bool operator==(const AssistantSettings&) const = default;

  // The nine fields a screen edits; the unnamed ones keep the settings' values. language,
  // max_turns and follow_caller are copied; translate_runtime stays unset (sent as null).
  struct Edits {
    std::optional<bool> enabled;
    std::optional<QString> mode;
    std::optional<QString> voice;
    std::optional<QString> persona;
    std::optional<QString> contextNote;
    std::optional<bool> notifyPush;
    std::optional<int> ringSeconds;
    std::optional<bool> disclosure;
    std::optional<bool> screenColleagues;
  };
  AssistantSettingsUpdate toUpdate(const Edits& edits = {}) const;
  // A mode change goes through the mode's template while the settings are new or still a
  // template's.
  bool usesTemplateForMode() const { return version == 0 || !template_.isEmpty(); }
};

// The body of PUT /api/v1/me/assistant: every one of its 13 keys is written, null when unset.
struct AssistantSettingsUpdate {
  std::optional<QString> contextNote;
  std::optional<bool> disclosure;
  std::optional<bool> enabled;
  std::optional<bool> followCaller;
  std::optional<QString> language;
  std::optional<int> maxTurns;
  std::optional<QString> mode;
  std::optional<bool> notifyPush;
  std::optional<QString> persona;
  std::optional<int> ringSeconds;
  std::optional<bool> screenColleagues;
  std::optional<bool> translateRuntime;
  std::optional<QString> voice;

  QJsonObject toJson() const;
  bool operator==(const AssistantSettingsUpdate&) const = default;
};

struct AssistantStatus {
  std::optional<QString> budget;
  bool enabled = false;
  int minutesCap = 0;
  QString mode;
  int monthMinutes = 0;
  std::optional<QDateTime> pausedUntil;
  int today = 0;
  QHash<QString, int> todayByAction;
  int unread = 0;

  static AssistantStatus fromJson(const QJsonObject& o);
  bool operator==(const AssistantStatus&) const = default;
};

struct AssistantState {
  AssistantSettings settings;
  std::optional<AssistantStatus> status;
  QDateTime at;  // when the state was built (a pause is in force when it ends after this)
  bool operator==(const AssistantState&) const = default;
};

// The end of the pause in force at the state's time: the settings' pause end, else the
// figures'; none when it is not after `at`.
std::optional<QDateTime> assistantPausedUntil(const AssistantState& state);
AssistantLook assistantLook(const AssistantState& state);
// The state when the assistant is not unavailable, else none.
std::optional<AssistantState> currentDeskAssist(const std::optional<AssistantState>& state);

// A voice the assistant can speak with.
struct AssistantVoice {
  QString id;
  QString language;
  QString name;
  QString providerId;

  static AssistantVoice fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  bool operator==(const AssistantVoice&) const = default;
};

// GET /api/v1/me/assistant/voices.
struct AssistantVoices {
  bool available = false;
  std::optional<QString> defaultVoice;
  QString language;
  QList<AssistantVoice> voices;

  static AssistantVoices fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  bool operator==(const AssistantVoices&) const = default;
};

// The body of POST /api/v1/me/assistant/voices/preview: the four keys always written.
struct VoicePreviewRequest {
  std::optional<QString> language;
  std::optional<QString> providerId;
  std::optional<QString> text;
  std::optional<QString> voice;
  QJsonObject toJson() const;
};

// Its reply; every key required and a text.
struct VoicePreview {
  QString audioBase64;
  QString contentType;
  QString provider;
  QString text;

  static VoicePreview fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

// The audio a preview may hand to the player: WAV, MPEG audio or Ogg Opus of at most
// kMaxPreviewBytes. The file extension the player's container finder reads; none for any other
// kind or size.
inline constexpr qsizetype kMaxPreviewBytes = 4 * 1024 * 1024;
std::optional<QString> previewAudioExtension(const QString& contentType, qsizetype size);

// The modes a screen offers: screen, dnd, business, spam_only, and auto only when the policy
// allows it.
QList<AssistantMode> offeredAssistantModes(const std::optional<AssistantState>& state);

// The text key and its values of the time left in a pause: minutes below an hour (at least 1),
// else the end as a local time of day.
struct TextRef {
  QString key;
  QVariantMap args;
  // A value that is itself a text to look up: args[subName] = the text of subKey with subArgs.
  QString subName;
  QString subKey;
  QVariantMap subArgs;
  bool operator==(const TextRef&) const = default;
};
TextRef pausedLeftText(const QDateTime& end, const QDateTime& now);
// The card's one-line state.
TextRef assistantStateText(const AssistantState& state);

struct TodayCounts {
  int screened = 0;
  int messages = 0;  // messages taken plus calls sent to voicemail
  int blocked = 0;
  bool operator==(const TodayCounts&) const = default;
};
TodayCounts todayCounts(const std::optional<AssistantStatus>& status);

// The summary of the last screening that the snapshot carries while there is one.
struct LastScreening {
  QString who;
  qint64 atMs = 0;
  QString summary;
  QString action;
  bool operator==(const LastScreening&) const = default;
};
// The map sent as "assistantState" on the intents channel (keys in the documented order; a
// QVariantMap sorts them on the wire, which the host reads by name).
QVariantMap deskAssistSnapshot(const std::optional<AssistantState>& state, const std::optional<LastScreening>& last);

}  // namespace tarn::ai
