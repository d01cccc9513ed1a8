/*
 * Carries requests to the host's model and shapes the text on both sides of them. The channel
 * bridge reads a failed capabilities request as no capabilities, but reports a failed generate or
 * translate as OnDeviceAiFailure. Around it stand the prompts, the cuts that hold text to its
 * limits, and the parser that makes short lines of a free answer. summariseOnDevice shows the
 * whole path: cut the input, build the prompt, ask, cut the answer.
 */
#include "app/ai/ondevice/on_device_ai.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

namespace tarn::ai {
namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");
// Closes the three summary prompts; the in-call and reply prompts carry their own wording instead.
const QString kRules = QStringLiteral(
    "Use only what the text says; never invent names, numbers, dates or promises. If the text is too short or "
    "unclear, say so in one sentence. Plain text, no headings.");

// The first n units of text, one fewer when the cut would leave half a surrogate pair.
QString headOf(const QString& text, qsizetype n) {
  if (text.size() <= n) return text;
  // Sizes count UTF-16 units. With n = 5 and an emoji at indexes 4 and 5, the emoji is left out
  // whole and 4 units remain. The test for n > 0 keeps the index from going below zero.
  if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

// The last n units of text, one fewer when the cut would leave half a surrogate pair.
QString tailOf(const QString& text, qsizetype n) {
  if (text.size() <= n) return text;
  qsizetype from = text.size() - n;
  if (text.at(from).isLowSurrogate()) ++from;
  return text.mid(from);
}

// Opening and closing marks are not told apart, so a line that starts with one kind and ends with
// another still counts as quoted.
bool isQuote(QChar c) {
  static const QString quotes = QStringLiteral("\"'\u201c\u201d\u00ab\u00bb\u300c\u300d");
  return quotes.contains(c);
}

}  // namespace

QCoro::Task<OnDeviceAiCapabilities> ChannelOnDeviceAiBridge::capabilities(QString language, bool download) {
  platform::MethodChannel channel(kChannel, hub_ ? *hub_ : platform::ChannelHub::instance());
  // The inner coroutine refers to channel and the arguments by reference. They live in this
  // coroutine's frame, which stays until attempt has been awaited.
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<OnDeviceAiCapabilities> {
        QCoro::Task<QVariant> asking =
            channel.invoke(QStringLiteral("capabilities"), QVariantMap{{"language", language}, {"download", download}});
        const QVariant reply = co_await std::move(asking);
        if (reply.typeId() != QMetaType::QVariantMap) co_return OnDeviceAiCapabilities{};
        const QVariantMap m = reply.toMap();
        const QString status = m.value(QStringLiteral("status")).toString();
        OnDeviceAiCapabilities c;
        // A missing or unknown status reads as unavailable, so a new host status offers no
        // summaries or replies until it is added here.
        c.status = status == u"available"     ? OnDeviceAiStatus::available
                   : status == u"downloading" ? OnDeviceAiStatus::downloading
                   : status == u"not_enabled" ? OnDeviceAiStatus::notEnabled
                                              : OnDeviceAiStatus::unavailable;
        // The type is checked as well because toBool would also accept a number 1 or the string
        // "true"; here those count as no.
        auto exactlyTrue = [&](const char* key) {
          const QVariant v = m.value(QLatin1String(key));
          return v.typeId() == QMetaType::Bool && v.toBool();
        };
        c.summaries = c.status == OnDeviceAiStatus::available && exactlyTrue("summaries");
        c.replies = c.status == OnDeviceAiStatus::available && exactlyTrue("replies");
        // Translation does not depend on the model's status, so it can be offered even where
        // status is unavailable. OnDeviceAiAvailability::showsSetting allows for that case.
        c.translate = exactlyTrue("translate");
        co_return c;
      },
      OnDeviceAiCapabilities{}, "ai.ondevice", "the on-device assistant offers nothing");
  co_return co_await std::move(attempt);
}

// The shared path of generate and translate. It turns the channel's errors into OnDeviceAiFailure,
// so callers handle one type for them, and whatever it returns is trimmed and not empty.
QCoro::Task<QString> ChannelOnDeviceAiBridge::text(QString method, QVariantMap args) {
  platform::MethodChannel channel(kChannel, hub_ ? *hub_ : platform::ChannelHub::instance());
  QVariant reply;
  try {
    QCoro::Task<QVariant> asking = channel.invoke(method, args);
    reply = co_await std::move(asking);
  } catch (const platform::ChannelNotImplemented&) {
    throw OnDeviceAiFailure(QStringLiteral("unavailable"));
  } catch (const platform::ChannelError& e) {
    throw OnDeviceAiFailure(e.code());
  }
  // A null reply and one of blanks alone both end up empty here and fail just below.
  const QString out = reply.isNull() ? QString() : reply.toString().trimmed();
  if (out.isEmpty()) throw OnDeviceAiFailure(QStringLiteral("failed"));
  co_return out;
}

QCoro::Task<QString> ChannelOnDeviceAiBridge::generate(QString instructions, QString input, QString language) {
  auto t = text(QStringLiteral("generate"), {{"instructions", instructions}, {"text", input}, {"language", language}});
  co_return co_await std::move(t);
}

QCoro::Task<QString> ChannelOnDeviceAiBridge::translate(QString input, QString to) {
  auto t = text(QStringLiteral("translate"), {{"text", input}, {"to", to}});
  co_return co_await std::move(t);
}

// The host may send codes of its own, so the key is limited to six: "guardrail" gives
// app.ondevice_ai.err_guardrail, while a code not in the set gives app.ondevice_ai.err_failed.
QString onDeviceAiErrorKey(const OnDeviceAiFailure& failure) {
  static const QSet<QString> known{QStringLiteral("unavailable"), QStringLiteral("language"),
                                   QStringLiteral("language_download"), QStringLiteral("guardrail"),
                                   QStringLiteral("too_long")};
  return QStringLiteral("app.ondevice_ai.err_") +
         (known.contains(failure.code()) ? failure.code() : QStringLiteral("failed"));
}

QString promptLanguageName(const QString& tag) {
  const QString lower = tag.toLower();
  if (lower.startsWith(u"zh")) return QStringLiteral("Simplified Chinese");
  // The part before the first hyphen or underscore decides: "pt-BR" and "pt_PT" both give "pt", so
  // Portuguese. A language not in the table, or an empty tag, gives English.
  const QString lang = lower.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
  static const QHash<QString, QString> names{{"es", "Spanish"}, {"pt", "Portuguese"}, {"fr", "French"},
                                             {"de", "German"},  {"it", "Italian"},    {"ru", "Russian"},
                                             {"ja", "Japanese"}};
  return names.value(lang, QStringLiteral("English"));
}

// The "- " asked for in the call and chat prompts stays in the result, because summariseOnDevice
// cuts the answer to length without parsing it.
QString summaryPrompt(OnDeviceTask task, const QString& tag) {
  const QString l = promptLanguageName(tag);
  switch (task) {
    case OnDeviceTask::call:
      return QStringLiteral(
                 "You summarise a phone call from its live captions. \"You\" is the user, \"Them\" the other side. "
                 "Write at most five short bullet points in ") +
             l +
             QStringLiteral(
                 ", each starting with \"- \": the topic, what was agreed, and the next steps with who does them. ") +
             kRules;
    case OnDeviceTask::chat:
      return QStringLiteral(
                 "You summarise unread work chat messages for the reader. Write at most five short bullet points in ") +
             l +
             QStringLiteral(
                 ", each starting with \"- \": who said or asked what, decisions, and anything the reader is asked to "
                 "do. ") +
             kRules;
    case OnDeviceTask::voicemail:
      return QStringLiteral(
                 "You summarise a voicemail message left for the user of a business phone. Write one to three short "
                 "sentences in ") +
             l +
             QStringLiteral(": who is calling, what they want, and any callback number, date or deadline they gave. ") +
             kRules;
  }
  // Reached for a value outside the enum's cases. A new task needs its own case above, or the
  // model would get empty instructions.
  return {};
}

// One note per line, and at most three, fits parseAiBullets, which splits at line breaks and stops
// at three.
QString inCallAssistantPrompt(const QString& tag) {
  return QStringLiteral(
             "You help the user of a business phone during a call, from its live captions. \"You\" is the user, "
             "\"Them\" the other side. Write at most three very short lines in ") +
         promptLanguageName(tag) +
         QStringLiteral(
             ", one per line, no numbering: what the other side wants or asked, any number, date, amount or name "
             "they gave, and anything the user promised to do. Use only what the captions say; never invent "
             "anything. If nothing useful was said yet, write nothing.");
}

// Takes a language name such as "German", not a tag; onDeviceReplySuggestions converts the tag
// first.
QString replySuggestionPrompt(const QString& languageName) {
  return QStringLiteral(
             "You suggest replies for the user of a work chat. Read the conversation and write three different short "
             "replies the user could send next, in ") +
         languageName +
         QStringLiteral(
             ", each at most 12 words, polite and neutral. One reply per line, no numbering, no quotes, nothing "
             "else. Never promise money, dates or decisions that are not in the conversation.");
}

QString clampAiInput(const QString& text, bool keepTail) {
  QString t = text.trimmed();
  if (t.size() <= kAiInputLimit) return t;
  if (keepTail) {
    t = tailOf(t, kAiInputLimit);
    const qsizetype nl = t.indexOf(u'\n');
    // Drops the line that the cut left without its start. With a break at index 120, 121 units go
    // and 5879 stay. Without a break in the first 400 units the partial line is kept, so that not
    // too much is lost.
    if (nl >= 0 && nl < 400) t = t.mid(nl + 1);
  } else {
    t = headOf(t, kAiInputLimit);
    const qsizetype nl = t.lastIndexOf(u'\n');
    // The same idea at the other end: a break at 5800 leaves 5800 units, one at 5000 is ignored
    // and all 6000 stay. The 5600 is 400 below kAiInputLimit, so the two must change together.
    if (nl > 5600) t.truncate(nl);
  }
  return t.trimmed();
}

QString clampAiOutput(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() <= kAiOutputLimit) return t;
  // One unit is kept free for the ellipsis, so the result is at most 2000 units long.
  return headOf(t, kAiOutputLimit - 1) + QChar(0x2026);
}

QStringList parseAiBullets(const QString& answer) {
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
  // ASCII digits only: other scripts' digits are text, not list numbers.
  static const QRegularExpression marker(QStringLiteral("^\\s*(?:[-*\u2022\u00b7]+|[0-9]+[.)]|[(][0-9]+[)])\\s*"));
  QStringList out;
  QSet<QString> seen;
  for (QString piece : answer.split(breaks)) {
    // The marker goes before the quotes, so a line such as 1) "Call back" loses both.
    piece.remove(marker);
    piece = piece.trimmed();
    // Peels nested quotes one pair per round. The size test leaves a lone quote mark alone, which
    // would otherwise be its own front and back.
    while (piece.size() >= 2 && isQuote(piece.front()) && isQuote(piece.back()))
      piece = piece.mid(1, piece.size() - 2).trimmed();
    if (piece.isEmpty() || piece.endsWith(u':')) continue;
    if (piece.size() > 160) piece = headOf(piece, 159) + QChar(0x2026);
    // Compared after cleaning and cutting, so "- Call back" and "* call back" are one line; the
    // first spelling is kept.
    const QString folded = piece.toCaseFolded();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    out << piece;
    if (out.size() == 3) break;
  }
  return out;
}

// The bridge is held by reference alone, so the caller must keep it alive until the task has
// finished.
QCoro::Task<QString> summariseOnDevice(OnDeviceAiBridge& bridge, QString text, QString tag, OnDeviceTask task) {
  const QString input = clampAiInput(text, task != OnDeviceTask::voicemail);
  if (input.isEmpty()) throw OnDeviceAiFailure(QStringLiteral("failed"));
  QCoro::Task<QString> asking = bridge.generate(summaryPrompt(task, tag), input, tag);
  const QString answer = co_await std::move(asking);
  co_return clampAiOutput(answer);
}

}  // namespace tarn::ai
