#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "com.vantorel.Cubbyhold.app")
Q_LOGGING_CATEGORY(lcStore, "com.vantorel.Cubbyhold.store")
Q_LOGGING_CATEGORY(lcDiscovery, "com.vantorel.Cubbyhold.discovery")
Q_LOGGING_CATEGORY(lcIntelligence, "com.vantorel.Cubbyhold.intelligence")
Q_LOGGING_CATEGORY(lcPanel, "com.vantorel.Cubbyhold.panel")
Q_LOGGING_CATEGORY(lcSound, "com.vantorel.Cubbyhold.sound")
