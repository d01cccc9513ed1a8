/*
 * Turns message data into the short texts, colours and sizes that message views show, and checks
 * what is typed into the poll and retention forms. The functions share no state beyond two
 * compiled patterns, and the only one that builds on another is the preview, which ends in the
 * common cut. Sizes and durations come back as finished text, while periods and poll errors come
 * back as text keys. An empty optional means a refusal from the two parse functions, but a pass
 * from the poll check.
 */
#include "app/chat/message/message_text.h"

#include "app/chat/public/file_kind_of.h"
#include "app/core/support/text_cut.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarn::chat {

QString cutPreview(const QString& text, int max) {
  if (text.size() <= max) return text;
  // The subtraction below needs room for at least the ellipsis, so a max of 1 gives the ellipsis
  // alone and anything lower gives nothing.
  if (max <= 0) return QString();
  // Room for the ellipsis, cut on a whole character.
  return core::cutOnGraphemes(text, max - 1) + QChar(0x2026);
}

QString messagePreviewText(const ChatMessage& message, const std::optional<QString>& decrypted, int max) {
  if (message.isDeleted()) return QString();
  // An encrypted message without its decrypted text counts as empty here, so the preview falls
  // through to the card title or file name and the raw body is not shown.
  QString candidate = message.encrypted.value_or(false) ? decrypted.value_or(QString()) : message.body;
  if (candidate.isEmpty()) {
    if (message.card && message.card->title)
      candidate = *message.card->title;
    else if (message.attachment)
      candidate = message.attachment->fileName;
  }
  // With Unicode properties on, \s also matches blanks such as the no-break space. Folding comes
  // before the cut so that runs of blanks don't use up the allowed length.
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  candidate.replace(blanks, QStringLiteral(" "));
  return cutPreview(candidate.trimmed(), max);
}

QString formatFileSize(qint64 bytes, const QString& locale) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  static const char* const units[] = {"KB", "MB", "GB"};
  double value = double(bytes) / 1024.0;
  int unit = 0;
  // Stops at the last unit, so sizes past the gigabyte range stay in GB with a growing number. For
  // example 1536 bytes gives 1.5 KB and 10240 gives 10 KB, as the decimal is dropped from 10
  // upwards.
  while (value >= 1024.0 && unit < 2) {
    value /= 1024.0;
    ++unit;
  }
  const QLocale loc(locale);
  return loc.toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString fileKindName(FileKind k) {
  switch (k) {
    case FileKind::pdf:
      return QStringLiteral("pdf");
    case FileKind::text:
      return QStringLiteral("text");
    case FileKind::sheet:
      return QStringLiteral("sheet");
    case FileKind::slides:
      return QStringLiteral("slides");
    case FileKind::doc:
      return QStringLiteral("doc");
    case FileKind::archive:
      return QStringLiteral("archive");
    case FileKind::audio:
      return QStringLiteral("audio");
    case FileKind::video:
      return QStringLiteral("video");
    case FileKind::image:
      return QStringLiteral("image");
    case FileKind::other:
      break;
  }
  return QStringLiteral("other");
}

QString fileKindColour(FileKind k) {
  switch (k) {
    case FileKind::pdf:
      return QStringLiteral("#D64545");
    case FileKind::doc:
    case FileKind::text:
      return QStringLiteral("#2F6FDE");
    case FileKind::sheet:
      return QStringLiteral("#2E9E5B");
    case FileKind::slides:
      return QStringLiteral("#E08A1E");
    case FileKind::archive:
      return QStringLiteral("#8A6FDE");
    case FileKind::audio:
    case FileKind::video:
      return QStringLiteral("#1F9CB0");
    default:
      return QString();  // the theme's secondary text colour
  }
}

QString formatFileSizeShort(qint64 bytes, const QLocale& locale) {
  if (bytes > 1'048'575) return locale.toString(double(bytes) / 1'048'576.0, 'f', 1) + QStringLiteral(" MB");
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  // Kilobytes are rounded to whole numbers with halves going up, so 1536 bytes reads 2 KB here but
  // 1.5 KB in formatFileSize.
  return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}

QString callDurationText(const ChatCall& call, const QDateTime& now) {
  // Timestamps are in microseconds and Qt's clock is in milliseconds, hence the factor of 1000. A
  // call with no end yet is measured up to now.
  const qint64 endMicros = call.endedAt ? call.endedAt->micros() : now.toMSecsSinceEpoch() * 1000;
  const qint64 seconds = std::clamp<qint64>((endMicros - call.startedAt.micros()) / 1000000, 0, qint64(1) << 32);
  // 3723 seconds splits into 1, 2 and 3 and reads 1:02:03. Minutes are padded only when an hour
  // stands before them, so 5 seconds reads 0:05.
  const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
  if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(ss);
  return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(ss);
}

bool isPollOpen(const ChatPoll& poll, const QDateTime& now) {
  if (poll.closed) return false;
  // The closing moment itself already counts as closed, and a poll without one stays open until
  // its closed flag is set.
  return !poll.closesAt || poll.closesAt->micros() > now.toMSecsSinceEpoch() * 1000;
}

int pollOptionPercent(const ChatPoll& poll, const ChatPollOption& option) {
  qint64 sum = 0;
  for (const ChatPollOption& o : poll.options) sum += o.votes;
  if (sum == 0) return 0;
  // Each share is rounded on its own, so the shares need not add up to 100: three options with one
  // vote each give 33, 33 and 33.
  return int(std::round(double(option.votes) * 100.0 / double(sum)));
}

PeriodText retentionPeriodText(qint64 days) {
  // The lower bound keeps 0, which is also a multiple of 365, in days. 730 becomes 2 years, while
  // 400 stays 400 days.
  if (days >= 365 && days % 365 == 0) return {QStringLiteral("app.chat_ret.period_years"), days / 365};
  return {QStringLiteral("app.chat_ret.period_days"), days};
}

QSize mediaTileSize(std::optional<qint64> width, std::optional<qint64> height, double targetWidth, double maxHeight) {
  double aspect = 4.0 / 3.0;
  // Missing or non-positive dimensions keep the 4:3 default, which also avoids a division by zero.
  // The clamp tames extreme shapes: 4000 x 1000 has a ratio of 4 but is laid out at 2, so a target
  // width of 240 gives 240 x 120.
  if (width && height && *width >= 1 && *height >= 1) aspect = std::clamp(double(*width) / double(*height), 0.5, 2.0);
  double w = targetWidth;
  double h = w / aspect;
  // A tall picture is limited by height and narrowed to keep its ratio: at ratio 0.5 and target
  // width 240 the height of 480 drops to 320 and the width to 160.
  if (h > maxHeight) {
    h = maxHeight;
    w = maxHeight * aspect;
  }
  if (w < 96) {
    w = 96;
    h = 96 / aspect;
  }
  return QSize(int(std::lround(w)), int(std::lround(h)));
}

std::optional<QColor> parseHexColor(const std::optional<QString>& text) {
  static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  if (!text || !hex.match(*text).hasMatch()) return std::nullopt;
  const uint rgb = text->mid(1).toUInt(nullptr, 16);
  return QColor::fromRgb(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), 255);
}

std::optional<QString> validatePollOptions(const QList<QString>& typed, QList<QString>* kept) {
  QList<QString> options;
  for (const QString& o : typed)
    if (!o.trimmed().isEmpty()) options.append(o.trimmed());
  // Filled before the checks, so the caller gets the cleaned options even when an error key is
  // returned.
  if (kept) *kept = options;
  if (options.size() < 2) return QStringLiteral("app.chat_collab.poll_err_two");
  if (options.size() > 10) return QStringLiteral("app.chat_collab.poll_err_ten");
  for (const QString& o : options)
    if (o.size() > 100) return QStringLiteral("app.chat_collab.poll_err_long");
  // Compares every pair, which stays cheap because the count check above has already limited the
  // list to ten.
  for (qsizetype i = 0; i < options.size(); ++i)
    for (qsizetype j = i + 1; j < options.size(); ++j)
      if (options[i].toLower() == options[j].toLower()) return QStringLiteral("app.chat_collab.poll_err_same");
  return std::nullopt;
}

std::optional<qint64> parseRetentionAmount(const QString& text, RetentionUnit unit, qint64 minDays, qint64 maxDays) {
  bool ok = false;
  const qint64 amount = text.trimmed().toLongLong(&ok);
  if (!ok || amount <= 0) return std::nullopt;
  // Bounding the years first keeps the multiplication by 365 from overflowing. 2 years becomes 730
  // days, which must still fit the caller's range.
  if (unit == RetentionUnit::years && amount > 10) return std::nullopt;
  const qint64 days = unit == RetentionUnit::years ? amount * 365 : amount;
  if (days < minDays || days > maxDays) return std::nullopt;
  return days;
}

double swipeSettle(double offset, double velocity, double leading, double trailing) {
  // Opens past half the width or on a fast flick outwards, unless a fast flick goes back. With
  // leading 80, an offset of 50 settles at 80, and so does 10 at velocity 700, but 50 at velocity
  // -700 returns to 0. Negative offsets mirror this with trailing.
  if (offset > 0) return (offset > leading / 2 || velocity > 600) && velocity > -600 ? leading : 0;
  if (offset < 0) return (-offset > trailing / 2 || velocity < -600) && velocity < 600 ? -trailing : 0;
  return 0;
}

}  // namespace tarn::chat
