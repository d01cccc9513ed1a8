#pragma once
// This process's threads, for the checks that a call leaves none behind (tests and benches).

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarn::test {

// This process's threads by name (Linux: one folder per thread under /proc/self/task).
inline QStringList threadNames() {
  QStringList names;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
  }
  names.sort();
  return names;
}

// A thread of GStreamer's or GLib's pools: GStreamer names it after the task it last ran
// ("element:pad", cut to 15 characters, so "audiotestsrc368" too), GLib after its pool
// ("pool-..."; its spawner stays for the process).
inline bool pooledThread(const QString& name) {
  static const QRegularExpression task(QStringLiteral("^[a-z]+[0-9]+$"));
  return name.contains(u':') || task.match(name).hasMatch() || (name.startsWith(u"pool-") && name != u"pool-spawner");
}

}  // namespace tarn::test
