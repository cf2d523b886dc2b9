// Notes on the start-up (the welcome window, the update check), off unless
// the logging rules turn on "odczyt.start.debug".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStart)
