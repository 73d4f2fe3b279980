/*
 * Puts a shell script in a temporary folder and that folder's bin first on PATH, so processes
 * started by name afterwards find the script. The object and the script talk through plain files:
 * the setters write the output, exit code and delay, which the script reads on each run, and the
 * script leaves one file per call, which calls() parses back.
 */
#include "support/StandInProgram.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

StandInProgram::StandInProgram(const QString& name)
{
    if (!m_dir.isValid())
        return;
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    QDir(m_dir.path()).mkpath(QStringLiteral("calls"));
    // The script reads these three files with cat, so they need defaults before its first run.
    setOutput({});
    setExitCode(0);
    setDelay(0);
    QFile script(m_dir.filePath(QStringLiteral("bin/")) + name);
    if (!script.open(QIODevice::WriteOnly))
        return;
    // Each call's arguments go into their own file, NUL-separated, numbered in call order.
    script.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")/..\n"
                 "n=$(ls \"$here/calls\" | wc -l)\n"
                 "printf '%s\\0' \"$@\" > \"$here/calls/$(printf '%06d' \"$n\")\"\n"
                 "sleep \"$(cat \"$here/delay\")\"\n"
                 "cat \"$here/output\"\n"
                 "exit \"$(cat \"$here/exit\")\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_previousPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + ':' + m_previousPath);
    m_valid = true;
}

StandInProgram::~StandInProgram()
{
    // Without m_valid the constructor never saved PATH, and restoring the empty m_previousPath
    // would wipe it.
    if (m_valid)
        qputenv("PATH", m_previousPath);
}

bool StandInProgram::isValid() const
{
    return m_valid;
}


void StandInProgram::setOutput(const QByteArray& output)
{
    writeFile(m_dir.filePath(QStringLiteral("output")), output);
}

void StandInProgram::setExitCode(int code)
{
    writeFile(m_dir.filePath(QStringLiteral("exit")), QByteArray::number(code));
}

void StandInProgram::setDelay(double seconds)
{
    writeFile(m_dir.filePath(QStringLiteral("delay")), QByteArray::number(seconds));
}

QList<QStringList> StandInProgram::calls() const
{
    QList<QStringList> out;
    const QDir calls(m_dir.filePath(QStringLiteral("calls")));
    for (const QString& name : calls.entryList(QDir::Files, QDir::Name)) {
        QFile file(calls.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray data = file.readAll();
        if (data.endsWith('\0'))
            data.chop(1);
        QStringList args;
        for (const QByteArray& arg : data.split('\0'))
            args.append(QString::fromUtf8(arg));
        // For a call without arguments printf still writes one NUL; chopped and split, that gives
        // one empty string, which is dropped here.
        if (data.isEmpty())
            args.clear();
        out.append(args);
    }
    return out;
}
