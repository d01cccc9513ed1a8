#include "app/types/enums/enum_traits.h"

#include <QList>

namespace tarn::types {

class EnumInfo {
 public:
  QString name;
  bool wire = false;
  QList<QString> members;  // printed member names
  QList<QString> texts;    // text forms
  QList<QString> wires;    // wire values; empty for ordinary enumerations and for $unknown
};

namespace {

const QString kUnknownMember = QStringLiteral("$unknown");

// "registrationFailed" -> "registration_failed"; "valueExtension" -> "extension", "value30m" -> "30m".
QString wireValueOf(const QString& member) {
  QString base = member;
  if (base.size() > 5 && base.startsWith(QLatin1String("value")) && (base.at(5).isUpper() || base.at(5).isDigit())) {
    base = base.mid(5);
    base[0] = base.at(0).toLower();
  }
  QString out;
  out.reserve(base.size() + 4);
  for (const QChar c : base) {
    if (c.isUpper()) {
      if (!out.isEmpty()) out += QLatin1Char('_');
      out += c.toLower();
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace detail {

const EnumInfo& makeEnumInfo(const char* printedName, const char* memberList, bool wire) {
  auto* info = new EnumInfo;  // lives as long as the program, like the enumeration itself
  info->name = QString::fromLatin1(printedName);
  info->wire = wire;
  const QString list = QString::fromLatin1(memberList);
  for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QString member = part.trimmed();
    if (member.isEmpty()) continue;
    if (member.endsWith(QLatin1Char('_'))) member.chop(1);  // C++ keyword spelled with a "_"
    info->members.append(member);
  }
  for (const QString& member : std::as_const(info->members)) {
    if (wire) {
      info->wires.append(wireValueOf(member));
      info->texts.append(info->wires.last());
    } else {
      info->texts.append(info->name + QLatin1Char('.') + member);
    }
  }
  if (wire) {
    info->members.append(kUnknownMember);
    info->wires.append(QString());
    info->texts.append(info->name + QLatin1Char('.') + kUnknownMember);
  }
  return *info;
}

QString enumName(const EnumInfo& info) { return info.name; }

int memberCount(const EnumInfo& info) { return static_cast<int>(info.members.size()); }

QString memberName(const EnumInfo& info, int index) { return info.members.value(index); }

QString text(const EnumInfo& info, int index) {
  if (index < 0 || index >= info.texts.size()) return info.name + QLatin1String(".<invalid>");
  return info.texts.at(index);
}

QString wire(const EnumInfo& info, int index) {
  const QString value = info.wires.value(index);
  if (value.isEmpty()) {
    throw WireValueError((info.name + QLatin1Char('.') + info.members.value(index, QStringLiteral("<invalid>")) +
                          QLatin1String(" has no wire representation"))
                             .toStdString());
  }
  return value;
}

int indexOfMember(const EnumInfo& info, QStringView name) {
  for (qsizetype i = 0; i < info.members.size(); ++i) {
    if (info.members.at(i) == name) return static_cast<int>(i);
  }
  return -1;
}

int indexOfWire(const EnumInfo& info, QStringView wire) {
  if (wire.isEmpty()) return -1;
  for (qsizetype i = 0; i < info.wires.size(); ++i) {
    if (info.wires.at(i) == wire) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace detail
}  // namespace tarn::types
