/*
 * Hands the command line to CubbyholdApp::main, whose result becomes the exit code.
 */
#include "shell/AppDelegate.h"

int main(int argc, char* argv[])
{
    return CubbyholdApp::main(argc, argv);
}
