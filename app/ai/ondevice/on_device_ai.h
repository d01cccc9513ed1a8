#pragma once
// On-device AI through the host's channel "com.quorvane.velk/ondevice_ai" (capabilities,
// generate, translate), the limits on what goes to the model (6000 characters) and what is
// shown of its answers (2000), the prompts, and the parser that turns an answer into at most
// three short lines. Cuts never split a surrogate pair. The desktop host has no model and
// answers "unavailable", which hides every on-device action. Threading: event loop only.

#include "app/ai/ondevice/on_device_ai_failure.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::ai {

inline constexpr qsizetype kAiInputLimit = 6000;
inline constexpr qsizetype kAiOutputLimit = 2000;

enum class OnDeviceAiStatus { available, downloading, notEnabled, unavailable };

struct OnDeviceAiCapabilities {
  OnDeviceAiStatus status = OnDeviceAiStatus::unavailable;
  bool summaries = false;
  bool replies = false;
  bool translate = false;
  bool operator==(const OnDeviceAiCapabilities&) const = default;
};

enum class OnDeviceTask { voicemail, chat, call };

// The host's model. Generate and translate throw OnDeviceAiFailure ("unavailable" when the
// host has no handler, "failed" for an empty answer, else the host's code).
class OnDeviceAiBridge {
 public:
  virtual ~OnDeviceAiBridge() = default;
  // Never throws: any failure is "no capabilities".
  virtual QCoro::Task<OnDeviceAiCapabilities> capabilities(QString language, bool download) = 0;
  virtual QCoro::Task<QString> generate(QString instructions, QString text, QString language) = 0;
  virtual QCoro::Task<QString> translate(QString text, QString to) = 0;
};

// The bridge over the host channel (of `hub`, the process's own by default).
class ChannelOnDeviceAiBridge final : public OnDeviceAiBridge {
 public:
  explicit ChannelOnDeviceAiBridge(platform::ChannelHub* hub = nullptr) : hub_(hub) {}
  QCoro::Task<OnDeviceAiCapabilities> capabilities(QString language, bool download) override;
  QCoro::Task<QString> generate(QString instructions, QString text, QString language) override;
  QCoro::Task<QString> translate(QString text, QString to) override;

 private:
  QCoro::Task<QString> text(QString method, QVariantMap args);
  platform::ChannelHub* hub_;
};

QString onDeviceAiErrorKey(const OnDeviceAiFailure& failure);
QString promptLanguageName(const QString& tag);
QString summaryPrompt(OnDeviceTask task, const QString& tag);
QString inCallAssistantPrompt(const QString& tag);
// The instructions for three short reply suggestions in a chat, in `languageName`.
QString replySuggestionPrompt(const QString& languageName);

// Trimmed; over 6000 characters: the last 6000 (keepTail; from after a line break found in
// their first 400) or the first 6000 (cut at a last line break past 5600), trimmed again.
QString clampAiInput(const QString& text, bool keepTail = true);
// Trimmed; over 2000 characters: the first 1999 and "…".
QString clampAiOutput(const QString& text);
// At most 3 lines: list markers (ASCII digits only), wrapping quotes, headings ("…:"), blank
// and repeated (ignoring case) lines removed; each at most 160 characters.
QStringList parseAiBullets(const QString& answer);

// clampAiInput (the tail kept but for voicemail), the task's prompt, clampAiOutput of the
// answer; an empty input fails with "failed" without asking the model.
QCoro::Task<QString> summariseOnDevice(OnDeviceAiBridge& bridge, QString text, QString tag, OnDeviceTask task);

}  // namespace tarn::ai
