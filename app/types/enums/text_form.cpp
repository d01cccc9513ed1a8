#include "app/types/enums/text_form.h"

#include <QLocale>

namespace tarn::types {

QString textOf(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

TextForm& TextForm::append(QStringView label, const QString& text) {
  if (!empty_) out_ += separator_;
  out_ += label;
  out_ += text;
  empty_ = false;
  return *this;
}

QString styledRunText(bool bold, bool italic, bool code, const QString& text) {
  QString out;
  if (bold) out += QLatin1Char('b');
  if (italic) out += QLatin1Char('i');
  if (code) out += QLatin1Char('c');
  return out + QLatin1Char('(') + text + QLatin1Char(')');
}

namespace {
QStringList cseqWords(const std::optional<QString>& cseq) {
  return cseq ? cseq->simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}
}  // namespace

QString sipRequestText(const QString& method, const std::optional<QString>& cseq) {
  const QStringList words = cseqWords(cseq);
  bool ok = false;
  const qint64 number = words.isEmpty() ? 0 : words.first().toLongLong(&ok);
  return method + QStringLiteral(" (cseq ") + QString::number(ok ? number : 0) + QLatin1Char(')');
}

QString sipResponseText(int statusCode, const QString& reasonPhrase, const std::optional<QString>& cseq) {
  const QStringList words = cseqWords(cseq);
  const QString method = words.size() >= 2 ? words.at(1).toUpper() : QString();
  return QString::number(statusCode) + QLatin1Char(' ') + reasonPhrase + QStringLiteral(" (") + method +
         QLatin1Char(')');
}

}  // namespace tarn::types
