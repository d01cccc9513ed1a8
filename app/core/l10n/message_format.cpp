#include "app/core/l10n/message_format.h"

#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/plural_rules.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace tarn::core {

const MessageNodes* ChoiceNode::branch(QStringView selector) const {
  for (const ChoiceBranch& b : branches) {
    if (b.selector == selector) return &b.nodes;
  }
  return nullptr;
}

const MessageNodes* ChoiceNode::exactBranch(double n) const {
  for (const ChoiceBranch& b : branches) {
    if (b.exact && *b.exact == n) return &b.nodes;
  }
  return nullptr;
}

MessageFormatError::MessageFormatError(const QString& message, const QString& source, qsizetype position)
    : std::runtime_error(QStringLiteral("%1 at %2").arg(message).arg(position).toStdString()),
      source_(source),
      position_(position) {}

namespace {

QString doubleText(double d);

// The number an "=N" selector matches: N must read back as the text form of that number.
std::optional<double> exactValueOf(const QString& selector) {
  if (!selector.startsWith(u'=')) return std::nullopt;
  bool ok = false;
  const double d = QLocale::c().toDouble(QStringView(selector).mid(1), &ok);
  if (!ok || doubleText(d) != QStringView(selector).mid(1)) return std::nullopt;
  return d;
}

class Parser {
 public:
  explicit Parser(const QString& source) : s_(source) {}

  MessageNodes parseAll() {
    MessageNodes nodes = parseNodes(false, false);
    return nodes;
  }

 private:
  [[noreturn]] void fail(const QString& what) const { throw MessageFormatError(what, s_, pos_); }
  bool atEnd() const { return pos_ >= s_.size(); }
  QChar peek() const { return s_[pos_]; }
  void skipSpace() {
    while (!atEnd() && peek().isSpace()) ++pos_;
  }
  // Reads up to (not including) the first character for which stop() holds.
  template <typename Stop>
  QString readUntil(Stop stop) {
    const qsizetype start = pos_;
    while (!atEnd() && !stop(peek())) ++pos_;
    return s_.mid(start, pos_ - start);
  }

  MessageNodes parseNodes(bool inPlural, bool nested) {
    MessageNodes nodes;
    QString buffer;
    auto flush = [&] {
      if (!buffer.isEmpty()) {
        nodes.push_back(MessageNode{LiteralNode{buffer}});
        buffer.clear();
      }
    };
    while (!atEnd()) {
      const QChar c = peek();
      if (c == u'}') {
        if (nested) break;
        fail(QStringLiteral("unexpected \"}\""));
      }
      if (c == u'{') {
        flush();
        ++pos_;
        nodes.push_back(parseArgument());
        continue;
      }
      if (c == u'#' && inPlural) {
        flush();
        nodes.push_back(MessageNode{PoundNode{}});
        ++pos_;
        continue;
      }
      if (c == u'\'') {
        const bool hasNext = pos_ + 1 < s_.size();
        const QChar next = hasNext ? s_[pos_ + 1] : QChar();
        if (hasNext && next == u'\'') {
          buffer += u'\'';
          pos_ += 2;
        } else if (hasNext && (next == u'{' || next == u'}' || (inPlural && next == u'#'))) {
          ++pos_;
          while (!atEnd()) {
            const QChar q = peek();
            if (q == u'\'') {
              if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'\'') {
                buffer += u'\'';
                pos_ += 2;
                continue;
              }
              ++pos_;
              break;
            }
            buffer += q;
            ++pos_;
          }
        } else {
          buffer += c;
          ++pos_;
        }
        continue;
      }
      buffer += c;
      ++pos_;
    }
    flush();
    return nodes;
  }

  MessageNode parseArgument() {
    skipSpace();
    const QString name = readUntil([](QChar c) { return c == u',' || c == u'}' || c.isSpace(); });
    if (name.isEmpty()) fail(QStringLiteral("empty argument"));
    skipSpace();
    if (!atEnd() && peek() == u'}') {
      ++pos_;
      return MessageNode{ArgumentNode{name}};
    }
    if (atEnd() || peek() != u',') fail(QStringLiteral("expected \",\""));
    ++pos_;
    skipSpace();
    const QString type = readUntil([](QChar c) { return c == u',' || c == u'}' || c.isSpace(); });
    skipSpace();
    if (type == u"plural" || type == u"selectordinal" || type == u"select") {
      if (atEnd() || peek() != u',') fail(QStringLiteral("expected \",\""));
      ++pos_;
      return MessageNode{parseChoice(name, type)};
    }
    QString style;
    if (!atEnd() && peek() == u',') {
      ++pos_;
      style = readUntil([](QChar c) { return c == u'}'; }).trimmed();
    }
    if (atEnd() || peek() != u'}') fail(QStringLiteral("expected \"}\""));
    ++pos_;
    return MessageNode{FormattedArgumentNode{name, type, style}};
  }

  ChoiceNode parseChoice(const QString& name, const QString& type) {
    if (depth_ >= kMaxMessageNesting) fail(QStringLiteral("choices nested too deeply"));
    ++depth_;
    ChoiceNode choice = parseChoiceBody(name, type);
    --depth_;
    return choice;
  }

  ChoiceNode parseChoiceBody(const QString& name, const QString& type) {
    ChoiceNode choice;
    choice.name = name;
    choice.type = type;
    skipSpace();
    static const QString kOffset = QStringLiteral("offset:");
    if (QStringView(s_).mid(pos_).startsWith(kOffset)) {
      pos_ += kOffset.size();
      skipSpace();
      const QString token = readUntil([](QChar c) { return c.isSpace() || c == u'{' || c == u'}'; });
      bool ok = false;
      const int value = token.toInt(&ok);
      choice.offset = ok ? value : 0;
    }
    const bool inPlural = type != u"select";
    for (;;) {
      skipSpace();
      if (atEnd()) fail(QStringLiteral("unterminated choice"));
      if (peek() == u'}') {
        ++pos_;
        if (!choice.branch(u"other")) fail(QStringLiteral("missing \"other\" branch"));
        return choice;
      }
      const QString selector = readUntil([](QChar c) { return c.isSpace() || c == u'{' || c == u'}'; });
      skipSpace();
      if (selector.isEmpty() || atEnd() || peek() != u'{') fail(QStringLiteral("expected \"{\""));
      ++pos_;
      MessageNodes nodes = parseNodes(inPlural, true);
      if (atEnd() || peek() != u'}') fail(QStringLiteral("unterminated branch"));
      ++pos_;
      bool replaced = false;
      for (ChoiceBranch& b : choice.branches) {
        if (b.selector == selector) {
          b.nodes = std::move(nodes);
          replaced = true;
          break;
        }
      }
      if (!replaced) choice.branches.push_back(ChoiceBranch{selector, std::move(nodes), exactValueOf(selector)});
    }
  }

  const QString& s_;
  qsizetype pos_ = 0;
  int depth_ = 0;  // choices open around the current position
};

// Parsed trees by message text; a null entry marks a text that failed to parse.
struct MessageCache {
  std::mutex mutex;
  QHash<QString, std::shared_ptr<const MessageNodes>> entries;
};

MessageCache& messageCache() {
  static MessageCache cache;
  return cache;
}

bool isNullValue(const QVariant& v) { return !v.isValid() || v.metaType().id() == QMetaType::Nullptr; }

bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool isIntegerType(const QVariant& v) {
  return isNumber(v) && v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float;
}

QString doubleText(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<QDateTime> dateTimeOf(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
  if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
  return std::nullopt;
}

double numberOf(const QVariant& v) {
  if (isNumber(v)) return v.toDouble();
  const QString text = messageValueText(v).trimmed();
  if (text == u"NaN") return std::nan("");
  if (text == u"Infinity" || text == u"+Infinity") return INFINITY;
  if (text == u"-Infinity") return -INFINITY;
  bool ok = false;
  const double d = QLocale::c().toDouble(text, &ok);
  return ok ? d : 0.0;
}

QString formatted(const FormattedArgumentNode& node, const QVariant& value, const QString& tag) {
  std::optional<QString> out;
  if (node.type == u"number" && isNumber(value)) {
    if (node.style == u"percent") {
      out = formatPercent(value.toDouble(), tag);
    } else if (isIntegerType(value)) {
      out = formatDecimal(value.toLongLong(), tag);
    } else {
      out = formatDecimal(value.toDouble(), tag);
    }
  } else if (node.type == u"date" || node.type == u"time") {
    if (auto dt = dateTimeOf(value)) out = node.type == u"date" ? formatDate(*dt, tag) : formatTime(*dt, tag);
  }
  return out ? *out : messageValueText(value);
}

QString braced(const QString& name) { return u'{' + name + u'}'; }

void renderNodes(const MessageNodes& nodes, const QVariantMap& args, const QString& tag, const QString* pound,
                 QString& out);

void renderChoice(const ChoiceNode& node, const QVariantMap& args, const QString& tag, QString& out) {
  const auto it = args.constFind(node.name);
  if (it == args.constEnd() || isNullValue(*it)) {
    out += braced(node.name);
    return;
  }
  const QVariant& value = *it;
  if (node.type == u"select") {
    const MessageNodes* branch = node.branch(messageValueText(value));
    if (!branch) branch = node.branch(u"other");
    if (branch) renderNodes(*branch, args, tag, nullptr, out);
    return;
  }
  const double n = numberOf(value);
  if (!std::isfinite(n)) {
    out += messageValueText(value);
    return;
  }
  const double adjusted = n - node.offset;
  const MessageNodes* branch = node.exactBranch(n);
  if (!branch) {
    const QString category = node.type == u"plural" ? cardinalCategory(tag, adjusted) : ordinalCategory(tag, adjusted);
    branch = node.branch(category);
    if (!branch) branch = node.branch(u"other");
  }
  if (!branch) return;
  std::optional<QString> poundText;
  if (adjusted == std::floor(adjusted) && std::fabs(adjusted) < 9e15) {
    poundText = formatDecimal(static_cast<qint64>(adjusted), tag);
  } else {
    poundText = formatDecimal(adjusted, tag);
  }
  const QString text = poundText ? *poundText : doubleText(adjusted);
  renderNodes(*branch, args, tag, &text, out);
}

void renderNodes(const MessageNodes& nodes, const QVariantMap& args, const QString& tag, const QString* pound,
                 QString& out) {
  for (const MessageNode& node : nodes) {
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, LiteralNode>) {
            out += n.text;
          } else if constexpr (std::is_same_v<T, PoundNode>) {
            out += pound ? *pound : QStringLiteral("#");
          } else if constexpr (std::is_same_v<T, ArgumentNode>) {
            const auto it = args.constFind(n.name);
            out += (it == args.constEnd() || isNullValue(*it)) ? braced(n.name) : messageValueText(*it);
          } else if constexpr (std::is_same_v<T, FormattedArgumentNode>) {
            const auto it = args.constFind(n.name);
            out += (it == args.constEnd() || isNullValue(*it)) ? braced(n.name) : formatted(n, *it, tag);
          } else {
            renderChoice(n, args, tag, out);
          }
        },
        node.value);
  }
}

}  // namespace

MessageNodes parseMessage(const QString& message) { return Parser(message).parseAll(); }

QString messageValueText(const QVariant& value) {
  if (isNullValue(value)) return QStringLiteral("null");
  const int id = value.metaType().id();
  if (id == QMetaType::QString) return value.toString();
  if (id == QMetaType::Double || id == QMetaType::Float) return doubleText(value.toDouble());
  if (id == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (id == QMetaType::QDateTime) return value.toDateTime().toString(Qt::ISODateWithMs);
  if (value.canConvert<QString>()) return value.toString();
  const QJsonValue json = QJsonValue::fromVariant(value);
  if (json.isObject()) return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
  if (json.isArray()) return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
  return QString::fromLatin1(value.typeName());
}

QString renderMessage(const QString& message, const QVariantMap& args, const QString& tag) {
  if (!message.contains(u'{') && !message.contains(u'\'')) return message;
  std::shared_ptr<const MessageNodes> nodes;
  {
    MessageCache& cache = messageCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.constFind(message);
    if (it != cache.entries.constEnd()) {
      nodes = *it;
      if (!nodes) return message;
    } else {
      try {
        nodes = std::make_shared<const MessageNodes>(parseMessage(message));
      } catch (const MessageFormatError&) {
        nodes.reset();
      }
      cache.entries.insert(message, nodes);
      if (!nodes) return message;
    }
  }
  QString out;
  out.reserve(message.size());
  renderNodes(*nodes, args, tag, nullptr, out);
  return out;
}

QString renderMessage(const MessageNodes& nodes, const QVariantMap& args, const QString& tag) {
  QString out;
  renderNodes(nodes, args, tag, nullptr, out);
  return out;
}

}  // namespace tarn::core
