// A test program leaves nothing running, however it ends: killed (SIGKILL, as ctest's timeout
// or the kernel kills), asked to end (SIGTERM) or at its own end. The program
// (process_guard_child.cpp) starts a direct child, an Xvfb display, a bus that forks away, a
// document portal with a FUSE mount in the run's folder and a daemon outside its tree.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::waitFor;

namespace {

// A process by its id and its start time (so that a new process given the same id is not it).
struct Started {
  QString pid;
  QByteArray startTime;
};

QByteArray startTimeOf(const QString& pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = stat.readAll();
  // The fields after the name (which may hold spaces) in its parentheses: state is the first.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20 || fields[0] == "Z") return {};
  return fields[19];
}

bool running(const Started& s) { return !s.startTime.isEmpty() && startTimeOf(s.pid) == s.startTime; }

bool mounted(const QString& point) {
  QFile mounts(QStringLiteral("/proc/self/mountinfo"));
  return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + point.toUtf8() + " ");
}

struct Ending {
  const char* name;
  int signal;  // 0: the program ends by itself
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class ProcessGuard : public ::testing::TestWithParam<Ending> {};

TEST_P(ProcessGuard, WhatATestProgramStartedEndsWithIt) {
  const Ending ending = GetParam();
  const QString report = QDir(tarn::test::outputDir()).filePath(QStringLiteral("report"));
  QFile::remove(report);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARN_GUARD_CHILD_REPORT"), report);
  if (!ending.signal) env.insert(QStringLiteral("TARN_GUARD_CHILD_END"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral(TARN_BINARY_DIR "/bin/tarn_process_guard_child"), {});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray said;
  ASSERT_TRUE(waitFor(
      "the program to start its processes",
      [&] {
        said += child.readAll();
        QFile f(report);
        return (f.open(QIODevice::ReadOnly) && f.readAll().endsWith("ready\n")) ||
               child.state() == QProcess::NotRunning;
      },
      60s));
  QFile f(report);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << said.toStdString();
  QList<Started> started;
  QString folder, mount;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(u"pid ")) started.append({line.mid(4), startTimeOf(line.mid(4))});
    if (line.startsWith(u"folder ")) folder = line.mid(7);
    if (line.startsWith(u"mount ")) mount = line.mid(6);
  }
  ASSERT_EQ(started.size(), 4) << said.toStdString();
  for (const Started& s : started) ASSERT_TRUE(running(s)) << s.pid.toStdString();
  ASSERT_TRUE(folder.startsWith(QStringLiteral(TARN_BINARY_DIR "/t/"))) << folder.toStdString();
  if (mount.isEmpty()) std::cout << "no document portal here: the FUSE mount goes untested" << std::endl;

  if (ending.signal)
    ::kill(static_cast<pid_t>(child.processId()), ending.signal);
  else
    child.write("end\n");  // the program ends once its processes were seen running
  ASSERT_TRUE(waitFor(
      "the program to end", [&] { return child.state() == QProcess::NotRunning; }, 60s));
  QStringList left;
  EXPECT_TRUE(waitFor(
      "every process it started to end",
      [&] {
        left.clear();
        for (const Started& s : started)
          if (running(s)) left << s.pid;
        return left.isEmpty();
      },
      30s))
      << "still running: " << left.join(u' ').toStdString();
  if (!mount.isEmpty()) {
    EXPECT_TRUE(waitFor(
        "the portal's mount to go", [&] { return !mounted(mount); }, 30s))
        << mount.toStdString();
  }
  EXPECT_TRUE(waitFor(
      "the run's folder to go", [&] { return !QFileInfo::exists(folder); }, 30s))
      << folder.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, ProcessGuard,
                         ::testing::Values(Ending{"Killed", SIGKILL}, Ending{"Terminated", SIGTERM},
                                           Ending{"EndedByItself", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
