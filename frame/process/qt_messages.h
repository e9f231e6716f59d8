// Qt's log messages that mean the program cannot go on, caught by their
// text: Qt says them and would not end the program in a way the user
// understands, or would not end it at all.
#pragma once

namespace frame {

// Puts the catcher in front of Qt's own message handler, which still writes
// every message first, so that Qt's account of a cause stays readable. Until
// toolkit_started(), the toolkit is taken to be starting, when a fatal
// message means that no display can be opened.
void catch_qt_messages();
void toolkit_started();
// Gives Qt its own handler back.
void release_qt_messages();

}  // namespace frame
