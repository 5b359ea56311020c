// The page of the side bar's first entry.
#pragma once

class QWidget;

namespace velmo::pages {

// Built once per home page and kept while other tabs are shown, so its state container lives as
// long as the home page.
[[nodiscard]] QWidget* buildGeneralTab(QWidget* parent);

}  // namespace velmo::pages
