/*
 * Reads the environment at each call; unset or non-numeric text counts as 0, giving false.
 */
#include "shell/ReduceMotion.h"

#include <QtGlobal>

bool panelReducesMotion()
{
    return qEnvironmentVariableIntValue("CUBBYHOLD_REDUCE_MOTION") == 1;
}
