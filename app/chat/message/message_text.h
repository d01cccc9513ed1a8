#pragma once
// The small rules of the message views: a message's one-line preview, file sizes, call
// lengths, poll shares, retention periods, the shape of a media placeholder, card colours and
// the checks of the poll and retention forms. Pure functions (the caller passes the time).

#include "app/chat/model/chat_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace tarn::chat {

// The preview of a message: empty for a deleted one; the text (the decrypted text of an
// encrypted one), else the card's title, else the file name; blanks folded to one space. A
// longer text is cut to at most max - 1 units on a grapheme boundary (never inside a surrogate
// pair) and ends with "…".
QString messagePreviewText(const ChatMessage& message, const std::optional<QString>& decrypted = std::nullopt,
                           int max = 60);
// The text cut as above (white space already folded).
QString cutPreview(const QString& text, int max);

// "1023 B", "1.0 KB", "10 KB", ... in the locale's number format.
QString formatFileSize(qint64 bytes, const QString& locale = QStringLiteral("en"));

// "1023 B", "1 KB", "5.5 MB" (one decimal in the locale's form).
QString formatFileSizeShort(qint64 bytes, const QLocale& locale);

enum class FileKind;  // file_kind_of.h

// A file kind's name ("pdf", "text", ...) and its colour ("" for the theme's secondary text).
QString fileKindName(FileKind kind);
QString fileKindColour(FileKind kind);

// "0:05", "12:40", "1:02:03" from started_at to ended_at (or now); a start after the end is 0.
QString callDurationText(const ChatCall& call, const QDateTime& now);

bool isPollOpen(const ChatPoll& poll, const QDateTime& now);
// The option's share of all votes in whole percent, halves away from zero; 0 without votes.
int pollOptionPercent(const ChatPoll& poll, const ChatPollOption& option);

// The text key and count of a retention period: whole years when days is a multiple of 365.
struct PeriodText {
  QString key;
  qint64 count = 0;
  bool operator==(const PeriodText&) const = default;
};
PeriodText retentionPeriodText(qint64 days);

// The placeholder's size for a picture of width x height (either may be unknown).
QSize mediaTileSize(std::optional<qint64> width, std::optional<qint64> height, double targetWidth,
                    double maxHeight = 320);

// "#RRGGBB" (either case) as an opaque colour; none for anything else.
std::optional<QColor> parseHexColor(const std::optional<QString>& text);

// The first failing rule's error key for the options typed (trimmed, blanks dropped), or none;
// `kept` receives the options that remain.
std::optional<QString> validatePollOptions(const QList<QString>& typed, QList<QString>* kept = nullptr);

enum class RetentionUnit { days, years };
// The days an amount stands for, or none when it is refused.
std::optional<qint64> parseRetentionAmount(const QString& text, RetentionUnit unit, qint64 minDays, qint64 maxDays);

// Where a swiped row settles on release: offset in -trailing..leading, velocity in px/s.
double swipeSettle(double offset, double velocity, double leading, double trailing);

}  // namespace tarn::chat
