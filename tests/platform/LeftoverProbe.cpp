// A drop that a test kills while it copies:
//   leftover_probe <file> <destination folder>
// Copies the file into the folder as the program's drop does, prints "copying" once the
// first bytes are in the hidden partial copy, and then waits there until it is killed.
#include "platform/FileOperations.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    FileOperations::Options options;
    options.fault = [](FileOperations::Step step, const QString&, qint64 bytesDone) {
        if (step == FileOperations::Step::WriteData && bytesDone > 0) {
            std::fputs("copying\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        return 0;
    };
    const FileOperations::DropRequest request {
        { QString::fromLocal8Bit(argv[1]) }, QString::fromLocal8Bit(argv[2]), Qt::AltModifier };
    FileOperations::performDrop(request, options);
    return 1; // it was never to finish
}
