#pragma once
// Catalogue messages: a subset of ICU MessageFormat (named arguments, number/date/time,
// plural, selectordinal, select, apostrophe quoting) parsed into a small node tree and
// rendered for a catalogue tag. Rendering never fails: a message that does not parse shows as
// its raw text, a missing argument as "{name}". Parsed trees are cached by message text for the
// life of the process (the cache is guarded, so any thread may render).

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace tarn::core {

struct MessageNode;
using MessageNodes = std::vector<MessageNode>;

struct LiteralNode {
  QString text;
};
struct PoundNode {};
struct ArgumentNode {
  QString name;
};
struct FormattedArgumentNode {
  QString name;
  QString type;
  QString style;
};
struct ChoiceBranch {
  QString selector;
  MessageNodes nodes;
  // For "=N" selectors whose N is the text form of a number: that number.
  std::optional<double> exact;
};
struct ChoiceNode {
  QString name;
  QString type;  // "plural", "selectordinal" or "select"
  int offset = 0;
  std::vector<ChoiceBranch> branches;

  const MessageNodes* branch(QStringView selector) const;
  const MessageNodes* exactBranch(double n) const;
};
struct MessageNode {
  std::variant<LiteralNode, PoundNode, ArgumentNode, FormattedArgumentNode, ChoiceNode> value;
};

class MessageFormatError : public std::runtime_error {
 public:
  MessageFormatError(const QString& message, const QString& source, qsizetype position);
  const QString& source() const { return source_; }
  qsizetype position() const { return position_; }

 private:
  QString source_;
  qsizetype position_;
};

// How deeply choices may nest. Server texts are outside input: a deeper message is refused
// (and so shows as its raw text) rather than parsed and rendered by unbounded recursion.
inline constexpr int kMaxMessageNesting = 32;

// Parses a whole message; throws MessageFormatError (also for choices nested deeper than
// kMaxMessageNesting).
MessageNodes parseMessage(const QString& message);

// args: name -> value (text, any number, QDateTime/QDate, or anything QVariant can print).
QString renderMessage(const QString& message, const QVariantMap& args, const QString& tag);
// The same for a tree parseMessage gave (not cached).
QString renderMessage(const MessageNodes& nodes, const QVariantMap& args, const QString& tag);

// The "ordinary text form" of an argument value (numbers without a trailing ".0", NaN as "NaN").
QString messageValueText(const QVariant& value);

}  // namespace tarn::core
