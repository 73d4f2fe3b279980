#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The applications a test sees, and only those, for as long as this object lives: desktop
// entries in folders of its own that stand as XDG_DATA_HOME and the whole of XDG_DATA_DIRS,
// and programs in a folder of its own that stands as the whole of PATH. The machine's own
// applications and terminals, and the entries other tests wrote, are out of sight.
class InstalledApps {
public:
    InstalledApps()
        : m_dataHome(qgetenv("XDG_DATA_HOME"))
        , m_dataDirs(qgetenv("XDG_DATA_DIRS"))
        , m_path(qgetenv("PATH"))
        , m_terminal(qgetenv("TERMINAL"))
        , m_hadDataDirs(qEnvironmentVariableIsSet("XDG_DATA_DIRS"))
        , m_hadTerminal(qEnvironmentVariableIsSet("TERMINAL"))
    {
        QDir().mkpath(applications());
        QDir().mkpath(homeApplications());
        QDir().mkpath(bin());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("share")).toUtf8());
        qputenv("PATH", bin().toUtf8());
        qunsetenv("TERMINAL");
    }
    ~InstalledApps()
    {
        restore("XDG_DATA_HOME", true, m_dataHome);
        restore("XDG_DATA_DIRS", m_hadDataDirs, m_dataDirs);
        restore("PATH", true, m_path);
        restore("TERMINAL", m_hadTerminal, m_terminal);
    }
    InstalledApps(const InstalledApps&) = delete;
    InstalledApps& operator=(const InstalledApps&) = delete;

    // The system's applications folder, and the person's own, searched first.
    QString applications() const { return m_dir.filePath(QStringLiteral("share/applications")); }
    QString homeApplications() const { return m_dir.filePath(QStringLiteral("home/applications")); }
    QString bin() const { return m_dir.filePath(QStringLiteral("bin")); }

    // A program that does nothing, in the PATH folder; its path.
    QString addProgram(const QString& name)
    {
        const QString path = bin() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write("#!/bin/sh\nexit 0\n");
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        }
        return path;
    }

    // A desktop entry starting `program` (made in the PATH folder), a terminal when `terminal`;
    // `extra` lines are added to its main group.
    void addEntry(const QString& id, const QString& name, bool terminal, const QString& program,
        const QByteArray& extra = {})
    {
        addProgram(program);
        QFile file(applications() + QLatin1Char('/') + id);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + program.toUtf8()
                + (terminal ? "\nCategories=System;TerminalEmulator;\n" : "\nCategories=Development;\n") + extra);
        }
    }

    // x-terminal-emulator in the PATH folder, a link to the program of that name there.
    void linkDesktopTerminal(const QString& program)
    {
        QFile::link(bin() + QLatin1Char('/') + program, bin() + QStringLiteral("/x-terminal-emulator"));
    }

private:
    static void restore(const char* name, bool had, const QByteArray& value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    QByteArray m_dataHome;
    QByteArray m_dataDirs;
    QByteArray m_path;
    QByteArray m_terminal;
    bool m_hadDataDirs;
    bool m_hadTerminal;
};
