// The program's scroll bars: a slim rounded handle on a clear track, without arrows, in the
// theme's colours.
#pragma once

class QAbstractScrollArea;

namespace velmo::ui_kit {

// Gives both of `area`'s scroll bars the slim look. They are drawn by the style-sheet engine,
// which keeps nothing in the shared pixmap cache: the platform style caches the pieces of its
// scroll bars there, and the cache then wakes the idle program every ten seconds to age them.
void useSlimScrollBars(QAbstractScrollArea& area);

}  // namespace velmo::ui_kit
