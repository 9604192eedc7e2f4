// The window skins: style sheets built into the program. A skin index at or beyond the
// number of skins means the plain look.
#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

QStringList SkinNames();
int SkinCount();
// The style sheet of skin INDEX, empty for no skin.
QString SkinStyleSheet(int index);
// Applies skin INDEX to the whole application; returns false when it means no skin.
bool ApplySkin(int index);

// Tool tips of the whole application on or off.
void SetHintsEnabled(bool on);
bool HintsEnabled();

// The look at start-up: no skin, tool tips on.
void ResetSkins();

}  // namespace vesk
