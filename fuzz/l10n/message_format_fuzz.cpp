// Fuzzes the message-format parser and renderer on arbitrary text: no crash or runaway
// recursion, and whatever parses renders in every kind of language.
#include "app/core/l10n/message_format.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <cstdlib>

using tarn::core::MessageFormatError;
using tarn::core::MessageNodes;
using tarn::core::parseMessage;
using tarn::core::renderMessage;

namespace {

const QVariantMap& arguments() {
  static const QVariantMap args{
      {QStringLiteral("n"), 2.5},
      {QStringLiteral("count"), 1},
      {QStringLiteral("a"), 21},
      {QStringLiteral("g"), QStringLiteral("female")},
      {QStringLiteral("name"), QStringLiteral("Ana")},
      {QStringLiteral("x"), QVariant::fromValue(nullptr)},
      {QStringLiteral("d"), QDateTime(QDate(2024, 2, 29), QTime(13, 5), Qt::UTC)},
  };
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  MessageNodes nodes;
  try {
    nodes = parseMessage(text);
  } catch (const MessageFormatError&) {
    return 0;
  }
  // The tree is rendered directly: the text cache of renderMessage would grow with every input.
  for (const char* tag : {"en", "ru", "ja", "pt-BR"}) (void)renderMessage(nodes, arguments(), QString::fromLatin1(tag));
  (void)renderMessage(nodes, {}, QStringLiteral("en"));
  return 0;
}
