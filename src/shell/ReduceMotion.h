#pragma once

// Whether the person asked the desktop for less motion; read anew at each use.
// CUBBYHOLD_REDUCE_MOTION=1 asks for it, =0 refuses it.
bool panelReducesMotion();
