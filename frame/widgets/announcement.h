// Telling a screen reader about a change away from the keyboard focus.
#pragma once

#include <QString>

class QWidget;

namespace frame {

// Has screen readers speak message now, while the focus stays where it is.
// The message goes out as a notification of the window that holds widget:
// an object with no place on the screen that shows itself with the message
// as its one label, which a screen reader speaks at once. The window takes
// its few notifications in turn, so that a screen reader that is behind
// still finds each message in its own. Costs next to nothing while no
// assistive technology listens.
void announce(QWidget* widget, const QString& message);

}  // namespace frame
