#include "chrome/button_layout.h"

TitleButtonsX titleButtonPositions(bool closeShown, bool hideShown, bool zoomShown)
{
    TitleButtonsX x;
    if (hideShown && zoomShown) {
        if (closeShown) {
            x.close = 10;
            x.hide = 30;
            x.zoom = 50;
        } else {
            x.hide = 10;
            x.zoom = 30;
        }
    } else if (hideShown || zoomShown) {
        const int at = closeShown ? 30 : 10;
        (hideShown ? x.hide : x.zoom) = at;
    }
    return x;
}
