#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace budtick::platform {

// One route for every log line: the lines of the plain C++ modules go to the Qt logging
// category they name ("budtick.core", "budtick.storage", …), and every line is written as
// "budtick: <level>: <message>". Filter rules
// (QT_LOGGING_RULES) apply to all of them alike. Call once, before anything logs.
void routeLogging();

// Writes one line in that form to stderr; for message handlers that pass lines on.
void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message);

}  // namespace budtick::platform
