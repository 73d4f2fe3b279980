#include "platform/Logging.h"

// Debug lines are for whoever looks into a fault (QT_LOGGING_RULES="com.vantorel.Cubbyhold.*.debug=true");
// by default a person sees only what concerns them.
Q_LOGGING_CATEGORY(lcApp, "com.vantorel.Cubbyhold.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "com.vantorel.Cubbyhold.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "com.vantorel.Cubbyhold.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcIntelligence, "com.vantorel.Cubbyhold.intelligence", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPanel, "com.vantorel.Cubbyhold.panel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "com.vantorel.Cubbyhold.sound", QtInfoMsg)
