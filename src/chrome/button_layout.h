// Where the title-bar buttons go when some of them are hidden: the visible
// ones from the left, 30 wide, at y 0. A button the bar does not have counts
// as shown.
#pragma once

#include <optional>

struct TitleButtonsX {
    std::optional<int> close;
    std::optional<int> hide;
    std::optional<int> zoom;
};

// The new x of each button that moves; a button left where it is has none.
TitleButtonsX titleButtonPositions(bool closeShown, bool hideShown, bool zoomShown);
