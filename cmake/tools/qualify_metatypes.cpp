// Writes moc's JSON descriptions with every class name spelled in full.
//
// moc records base classes and the types of properties, methods and arguments as the header
// wrote them ("ChatRoomScreen" inside namespace tarn::chat), and Qt 6.4's type registrar and
// the QML tools look types up by their full name only, so a base class or a property type in
// one of the project's namespaces stays unknown to them. This tool resolves each such name
// against the classes of all inputs, as C++ would from inside the class's namespaces.
//
// Usage: tarn_qualify_metatypes <own out> <others out> <own in> [other in...]
// The first input is the QML module's own JSON (written to <own out>); the others are merged
// into one JSON array (written to <others out>).

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <cstdio>

namespace {

QJsonArray readArray(const QString& path, bool& ok) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "qualify_metatypes: cannot read %s\n", qPrintable(path));
    ok = false;
    return {};
  }
  const QByteArray data = file.readAll();
  // Libraries without any moc'd class leave an empty file.
  if (data.trimmed().isEmpty()) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    std::fprintf(stderr, "qualify_metatypes: %s is not a JSON array: %s\n", qPrintable(path),
                 qPrintable(error.errorString()));
    ok = false;
    return {};
  }
  return doc.array();
}

bool write(const QString& path, const QJsonArray& array) {
  const QByteArray data = QJsonDocument(array).toJson(QJsonDocument::Indented);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
    std::fprintf(stderr, "qualify_metatypes: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

class Qualifier {
 public:
  void learn(const QJsonArray& files) {
    for (const QJsonValue& file : files)
      for (const QJsonValue& cls : file.toObject().value(QLatin1String("classes")).toArray())
        known_.insert(cls.toObject().value(QLatin1String("qualifiedClassName")).toString());
  }

  QJsonArray qualify(QJsonArray files) const {
    for (qsizetype f = 0; f < files.size(); ++f) {
      QJsonObject file = files.at(f).toObject();
      QJsonArray classes = file.value(QLatin1String("classes")).toArray();
      for (qsizetype c = 0; c < classes.size(); ++c) classes[c] = qualifyClass(classes.at(c).toObject());
      file.insert(QLatin1String("classes"), classes);
      files[f] = file;
    }
    return files;
  }

 private:
  // The name as C++ would find it from inside `scope` (the class itself, then each enclosing
  // namespace outwards); unchanged when no project class has it.
  QString resolve(const QString& name, const QStringList& scope) const {
    if (known_.contains(name)) return name;
    for (qsizetype n = scope.size(); n > 0; --n) {
      const QString candidate = QStringList(scope.mid(0, n)).join(QLatin1String("::")) + QLatin1String("::") + name;
      if (known_.contains(candidate)) return candidate;
    }
    return name;
  }

  // Every identifier of a type spelling ("const Foo*", "QList<Foo*>") resolved.
  QString resolveType(const QString& type, const QStringList& scope) const {
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*"));
    QString out;
    qsizetype at = 0;
    for (auto it = identifier.globalMatch(type); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      out += type.mid(at, m.capturedStart() - at);
      out += resolve(m.captured(), scope);
      at = m.capturedEnd();
    }
    return out + type.mid(at);
  }

  void resolveField(QJsonObject& object, const char* key, const QStringList& scope) const {
    const QLatin1String k(key);
    if (object.contains(k)) object.insert(k, resolveType(object.value(k).toString(), scope));
  }

  QJsonArray resolveMembers(QJsonArray members, const QStringList& scope) const {
    for (qsizetype i = 0; i < members.size(); ++i) {
      QJsonObject member = members.at(i).toObject();
      resolveField(member, "type", scope);
      resolveField(member, "returnType", scope);
      QJsonArray arguments = member.value(QLatin1String("arguments")).toArray();
      for (qsizetype a = 0; a < arguments.size(); ++a) {
        QJsonObject argument = arguments.at(a).toObject();
        resolveField(argument, "type", scope);
        arguments[a] = argument;
      }
      if (!arguments.isEmpty()) member.insert(QLatin1String("arguments"), arguments);
      members[i] = member;
    }
    return members;
  }

  QJsonObject qualifyClass(QJsonObject cls) const {
    const QStringList scope = cls.value(QLatin1String("qualifiedClassName")).toString().split(QLatin1String("::"));
    // A base class is looked up from the enclosing namespace, never from the class itself.
    const QStringList outer = scope.mid(0, scope.size() - 1);
    QJsonArray supers = cls.value(QLatin1String("superClasses")).toArray();
    for (qsizetype i = 0; i < supers.size(); ++i) {
      QJsonObject super = supers.at(i).toObject();
      super.insert(QLatin1String("name"), resolve(super.value(QLatin1String("name")).toString(), outer));
      supers[i] = super;
    }
    if (!supers.isEmpty()) cls.insert(QLatin1String("superClasses"), supers);
    for (const char* key : {"properties", "methods", "signals", "slots", "constructors"}) {
      const QLatin1String k(key);
      if (cls.contains(k)) cls.insert(k, resolveMembers(cls.value(k).toArray(), scope));
    }
    return cls;
  }

  QSet<QString> known_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <own out> <others out> <own in> [other in...]\n", argv[0]);
    return 2;
  }
  bool ok = true;
  const QJsonArray own = readArray(QString::fromLocal8Bit(argv[3]), ok);
  QJsonArray others;
  for (int i = 4; i < argc; ++i)
    for (const QJsonValue& file : readArray(QString::fromLocal8Bit(argv[i]), ok)) others.append(file);
  if (!ok) return 1;
  Qualifier qualifier;
  qualifier.learn(own);
  qualifier.learn(others);
  if (!write(QString::fromLocal8Bit(argv[1]), qualifier.qualify(own))) return 1;
  if (!write(QString::fromLocal8Bit(argv[2]), qualifier.qualify(others))) return 1;
  return 0;
}
