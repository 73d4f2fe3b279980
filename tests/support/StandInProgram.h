#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small program put first on PATH under the name of a real one, for as long as this
// object lives: it records the arguments of every call, prints what the test set, and ends
// with the exit code the test set (after an optional delay).
class StandInProgram {
public:
    explicit StandInProgram(const QString& name);
    ~StandInProgram();
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    bool isValid() const;

    // What the program prints on its standard output.
    void setOutput(const QByteArray& output);
    void setExitCode(int code);
    void setDelay(double seconds);

    // The arguments of each call so far, oldest first.
    QList<QStringList> calls() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPath;
    bool m_valid = false;
};
