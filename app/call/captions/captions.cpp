// Live captions' rules: the options and preferences read and written, lines merged, languages and rows.
#include "app/call/public/captions.h"
#include "app/core/records/cursor_page.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::call::captions {

namespace {

std::optional<QString> textOrNone(const QJsonValue& v) {
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// The flag has no default: an absent key or a value of another type, such as 1 or "true", throws
// DecodeError with the same message.
bool requiredFlag(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) throw core::DecodeError(std::string("CaptionsOptions: \"") + key + "\" is missing");
  return v.toBool();
}

}  // namespace

// Five flags are required, so one bad flag rejects the whole object. The languages and
// private_mode are optional: a language that isn't a string reads as none, and a missing
// private_mode as false.
CaptionsOptions CaptionsOptions::fromJson(const QJsonObject& o) {
  CaptionsOptions out;
  out.onDevice = requiredFlag(o, "on_device");
  out.onDeviceAi = requiredFlag(o, "on_device_ai");
  out.saveTranscript = requiredFlag(o, "save_transcript");
  out.server = requiredFlag(o, "server");
  out.serverAi = requiredFlag(o, "server_ai");
  out.language = textOrNone(o.value(u"language"));
  out.myLanguage = textOrNone(o.value(u"my_language"));
  out.privateMode = o.value(u"private_mode").toBool(false);
  return out;
}

// A language that isn't set is written as an explicit null, which textOrNone reads back as none,
// so fromJson restores the same options from this object.
QJsonObject CaptionsOptions::toJson() const {
  return {{QStringLiteral("language"), language ? QJsonValue(*language) : QJsonValue()},
          {QStringLiteral("my_language"), myLanguage ? QJsonValue(*myLanguage) : QJsonValue()},
          {QStringLiteral("on_device"), onDevice},
          {QStringLiteral("on_device_ai"), onDeviceAi},
          {QStringLiteral("private_mode"), privateMode},
          {QStringLiteral("save_transcript"), saveTranscript},
          {QStringLiteral("server"), server},
          {QStringLiteral("server_ai"), serverAi}};
}

// Reading is lenient: with nothing stored, or text that isn't a JSON object, the defaults come
// back, and a field that doesn't fit keeps its default while the other is still read.
CaptionPrefs decodeCaptionPrefs(const std::optional<QString>& stored) {
  CaptionPrefs out;
  if (!stored) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  const QJsonValue lang = o.value(u"language");
  if (lang.isString() && !lang.toString().isEmpty()) out.language = lang.toString();
  const QJsonValue size = o.value(u"text_size");
  const double d = size.toDouble(-1);
  // Takes whole numbers only and clamps them to the sizes 0 to 2: 7 becomes 2, while 1.5 is
  // skipped and the default size stays.
  if (size.isDouble() && d == static_cast<double>(static_cast<int>(d)))
    out.textSize = std::clamp(static_cast<int>(d), 0, 2);
  return out;
}

QString encodeCaptionPrefs(const CaptionPrefs& prefs) {
  QJsonObject o{{QStringLiteral("text_size"), prefs.textSize}};
  if (prefs.language) o.insert(QStringLiteral("language"), *prefs.language);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Expects the lines in ascending seq and keeps them so. A line is identified by seq and speaker
// together, so both speakers may hold the same seq.
QList<CaptionLine> mergeCaptionLine(const QList<CaptionLine>& lines, CaptionLine line) {
  line.text = line.text.trimmed();
  // From the newest back: nearly every line is the newest or revises one of the last few.
  qsizetype at = lines.size();
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const CaptionLine& old = lines[i];
    if (old.seq == line.seq && old.speaker == line.speaker) {
      // An interim revision that arrives after the final one is dropped, or it would replace
      // settled text with unsettled text.
      if (old.isFinal && !line.isFinal) return lines;
      QList<CaptionLine> out = lines;
      // A revision to empty text withdraws the line.
      if (line.text.isEmpty())
        out.removeAt(i);
      else
        out[i] = line;
      return out;
    }
    // The lines are sorted, so nothing further back can match or belong after the new line.
    if (old.seq < line.seq) break;
    // Moves the insertion point back past each newer line: with seqs 3, 5, 6 and a new 4, it goes
    // from 3 to 2 to 1, which gives 3, 4, 5, 6.
    if (old.seq > line.seq) at = i;
  }
  if (line.text.isEmpty()) return lines;
  QList<CaptionLine> out = lines;
  out.insert(at, std::move(line));
  // The oldest lines go, from the front; a late line older than the rest of a full list is itself
  // the one dropped.
  if (out.size() > kMaxCaptionLines) out.remove(0, out.size() - kMaxCaptionLines);
  return out;
}

QList<CaptionLine> finaliseCaptionLines(const QList<CaptionLine>& lines) {
  if (std::all_of(lines.begin(), lines.end(), [](const CaptionLine& l) { return l.isFinal; })) return lines;
  QList<CaptionLine> out;
  out.reserve(lines.size());
  for (const CaptionLine& l : lines) {
    CaptionLine f = l;
    f.isFinal = true;
    out.append(f);
  }
  return out;
}

const QStringList& supportedCaptionLanguages() {
  static const QStringList tags = {QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("es-MX"),
                                   QStringLiteral("es-ES"), QStringLiteral("pt-BR"), QStringLiteral("fr-FR"),
                                   QStringLiteral("de-DE"), QStringLiteral("it-IT"), QStringLiteral("ru-RU"),
                                   QStringLiteral("zh-CN"), QStringLiteral("ja-JP")};
  return tags;
}

// Maps any locale tag to a supported one: en_GB becomes en-GB and is taken as it is, pt-PT falls
// back through its language to pt-BR, and an unknown or empty tag gives en-US.
QString captionLanguageFor(QString tag) {
  tag.replace(u'_', u'-');
  if (tag.contains(u'-') && supportedCaptionLanguages().contains(tag)) return tag;
  static const QHash<QString, QString> byLanguage = {
      {QStringLiteral("en"), QStringLiteral("en-US")}, {QStringLiteral("es"), QStringLiteral("es-MX")},
      {QStringLiteral("pt"), QStringLiteral("pt-BR")}, {QStringLiteral("fr"), QStringLiteral("fr-FR")},
      {QStringLiteral("de"), QStringLiteral("de-DE")}, {QStringLiteral("it"), QStringLiteral("it-IT")},
      {QStringLiteral("ru"), QStringLiteral("ru-RU")}, {QStringLiteral("zh"), QStringLiteral("zh-CN")},
      {QStringLiteral("ja"), QStringLiteral("ja-JP")}};
  return byLanguage.value(tag.section(u'-', 0, 0).toLower(), QStringLiteral("en-US"));
}

QString captionLanguageShortLabel(const QString& tag) {
  static const QHash<QString, QString> labels = {{QStringLiteral("en-US"), QStringLiteral("EN\u00b7US")},
                                                 {QStringLiteral("en-GB"), QStringLiteral("EN\u00b7UK")},
                                                 {QStringLiteral("es-MX"), QStringLiteral("ES\u00b7MX")},
                                                 {QStringLiteral("es-ES"), QStringLiteral("ES\u00b7ES")}};
  return labels.value(tag, tag.section(u'-', 0, 0).toUpper());
}

QString captionLanguageName(const QString& tag) {
  static const QHash<QString, QString> names = {
      {QStringLiteral("en-US"), QStringLiteral("English (US)")},
      {QStringLiteral("en-GB"), QStringLiteral("English (UK)")},
      {QStringLiteral("es-MX"), QString::fromUtf8("Espa\u00f1ol (M\u00e9xico)")},
      {QStringLiteral("es-ES"), QString::fromUtf8("Espa\u00f1ol (Espa\u00f1a)")},
      {QStringLiteral("pt-BR"), QString::fromUtf8("Portugu\u00eas (Brasil)")},
      {QStringLiteral("fr-FR"), QString::fromUtf8("Fran\u00e7ais")},
      {QStringLiteral("de-DE"), QStringLiteral("Deutsch")},
      {QStringLiteral("it-IT"), QStringLiteral("Italiano")},
      {QStringLiteral("ru-RU"), QString::fromUtf8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439")},
      {QStringLiteral("zh-CN"), QString::fromUtf8("\u4e2d\u6587\uff08\u666e\u901a\u8bdd\uff09")},
      {QStringLiteral("ja-JP"), QString::fromUtf8("\u65e5\u672c\u8a9e")}};
  return names.value(tag, tag);
}

// The order decides which phase shows when several states hold. While captions are on,
// reconnecting comes before starting, and starting before paused; when they are off, a restart
// hides a problem that is still set.
CaptionPhase captionPhaseOf(const CaptionsState& s) {
  if (s.on) {
    if (s.reconnecting && s.source != CaptionSource::device) return CaptionPhase::reconnecting;
    if (s.starting) return CaptionPhase::starting;
    if (s.paused) return CaptionPhase::paused;
    return CaptionPhase::listening;
  }
  if (s.restarting) return CaptionPhase::starting;
  if (s.problem) return CaptionPhase::unavailable;
  return CaptionPhase::off;
}

QString captionTranscriptText(const QList<CaptionLine>& lines, const QString& themLabel, const QString& youLabel) {
  QStringList out;
  for (const CaptionLine& l : lines)
    out << (l.speaker == CaptionSpeaker::you ? youLabel : themLabel) + QStringLiteral(": ") + l.text;
  return out.join(u'\n');
}

// Joins the trimmed note and addition with a blank line and caps the result at 2000 UTF-16 units.
// The cut falls at the end, so a note of 1900 units leaves 98 for the addition after the two line
// breaks.
QString appendToCallNote(const std::optional<QString>& existing, const QString& addition) {
  const QString before = existing.value_or(QString()).trimmed();
  const QString add = addition.trimmed();
  QString out = before.isEmpty() ? add : before + QStringLiteral("\n\n") + add;
  if (out.size() > 2000) {
    out.truncate(2000);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  }
  return out;
}

// Answers none unless seq and channel are whole numbers and text is a string; the other fields are
// optional. The text isn't trimmed here, since mergeCaptionLine does that.
std::optional<CaptionLine> captionLineOfEvent(const QJsonObject& data, bool outgoingCall) {
  const QJsonValue seq = data.value(u"seq");
  const QJsonValue channel = data.value(u"channel");
  const QJsonValue text = data.value(u"text");
  const auto isInteger = [](const QJsonValue& v) {
    // JSON numbers are compared as doubles, so the round trip through qint64 tells 3.0, which
    // passes, from 3.5.
    return v.isDouble() && v.toDouble() == static_cast<double>(static_cast<qint64>(v.toDouble()));
  };
  if (!isInteger(seq) || !isInteger(channel) || !text.isString()) return std::nullopt;
  CaptionLine line;
  // Channel 0 is the caller's side: on an outgoing call channel 0 is you and 1 is them, and on an
  // incoming call the two swap.
  line.speaker = outgoingCall == (channel.toInteger() == 0) ? CaptionSpeaker::you : CaptionSpeaker::them;
  line.seq = seq.toInteger();
  line.text = text.toString();
  line.isFinal = data.value(u"is_final").toBool(false);
  line.language = textOrNone(data.value(u"language"));
  return line;
}

double captionBaseSize(int textSize) { return textSize == 2 ? 28 : textSize == 1 ? 22 : 17; }

// Builds the rows newest first, the reverse of the lines' order; d counts how far a row is from
// the newest and decides its size, weight and opacity.
QList<CaptionRow> captionRows(const QList<CaptionLine>& lines, const QString& youLabel, const QString& themLabel,
                              double base) {
  QList<CaptionRow> rows;
  int group = -1;
  std::optional<CaptionSpeaker> current;
  for (qsizetype i = lines.size() - 1, d = 0; i >= 0; --i, ++d) {
    const CaptionLine& l = lines[i];
    CaptionRow r;
    const bool you = l.speaker == CaptionSpeaker::you;
    // current starts empty, so the newest line opens group 0. Only the first row of a run in this
    // order, which is its newest line, gets the speakerLabel.
    if (current != l.speaker) {
      ++group;
      current = l.speaker;
      r.speakerLabel = you ? youLabel : themLabel;
    }
    r.groupKey = QStringLiteral("caption-group-") + QString::number(group);
    // Speaker and seq identify a line, as in mergeCaptionLine, so the key stays the same while the
    // line's text is revised.
    r.key = QStringLiteral("caption-") + types::memberName(l.speaker) + u'-' + QString::number(l.seq);
    r.you = you;
    r.text = l.text;
    r.spoken = (you ? youLabel : themLabel) + QStringLiteral(": ") + l.text;
    if (d == 0) {
      r.weight = 500;
      r.size = base * 1.18;
      r.live = l.isFinal;
    } else {
      r.size = base * 0.94;
      r.italic = !l.isFinal;
      r.secondary = !l.isFinal;
      // Fades with age: a d of 1 gives 0.92, 2 gives 0.86 * 0.8 = 0.688, and from 5 on the clamp
      // holds it at 0.5 * 0.8 = 0.4.
      r.opacity = std::clamp(1.0 - (d - 1) * 0.14, 0.5, 1.0) * (d == 1 ? 0.92 : 0.8);
    }
    rows << r;
  }
  return rows;
}

// A row is selected only when current equals its tag exactly, so "auto" marks nothing unless
// offerAuto adds its row.
QVariantList captionPickerRows(const QString& current, bool offerAuto, const std::function<QString(QString)>& text) {
  QVariantList rows;
  if (offerAuto)
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("call-captions-lang-auto")},
                        {QStringLiteral("tag"), QStringLiteral("auto")},
                        {QStringLiteral("title"), text(QStringLiteral("app.captions.language_auto"))},
                        {QStringLiteral("subtitle"), text(QStringLiteral("app.captions.language_auto_hint"))},
                        {QStringLiteral("selected"), current == u"auto"}};
  for (const QString& tag : supportedCaptionLanguages())
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("call-captions-lang-") + tag},
                        {QStringLiteral("tag"), tag},
                        {QStringLiteral("title"), captionLanguageName(tag)},
                        {QStringLiteral("subtitle"), QString()},
                        {QStringLiteral("selected"), current == tag}};
  return rows;
}

bool captionsAvailable(const CaptionsOptions& options) { return options.server; }

}  // namespace tarn::call::captions
