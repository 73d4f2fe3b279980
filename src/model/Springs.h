#pragma once

#include "model/Spring.h"

// The springs of the program, each named once by what it moves: the views animate with
// them, and the model names one for each change it announces inside an AnimationContext.
// They live with the model, the lowest layer that needs them; the kit and the views read
// them from here.
namespace Springs {

// The folder glyph.
inline constexpr Spring glyphOpen { 0.32, 0.62 };
inline constexpr Spring glyphPeek { 0.36, 0.72 };
inline constexpr Spring glyphEmptied { 0.3, 0.7 };
inline constexpr Spring glyphPapers { 0.4, 0.75 };

// Folder tiles and the tiles of the disk search.
inline constexpr Spring tileHover { 0.28, 0.66 };
inline constexpr Spring tilePress { 0.22, 0.6 };
inline constexpr Spring tileDrop { 0.25, 0.7 };
// The selection ring and the dashed ring of a sorted folder coming and going.
inline constexpr Spring tileRing { 0.25, 0.7 };

// The spread: its plate coming out of the folder, and each item springing into its place.
inline constexpr Spring spreadPlate { 0.38, 0.8 };
inline constexpr Spring spreadPlace { 0.44, 0.72 };
// The spread's item under the pointer.
inline constexpr Spring spreadHotFolder { 0.25, 0.7 };
inline constexpr Spring spreadHotFile { 0.25, 0.65 };

// Dropping and moving folders and themes.
inline constexpr Spring themeMove { 0.5, 0.82 };
inline constexpr Spring reorder { 0.45, 0.78 };
inline constexpr Spring folderIntoTheme { 0.55, 0.75 };
inline constexpr Spring dropKind { 0.3, 0.7 };
inline constexpr Spring dropTarget { 0.2, 0.85 };

// The folder menu.
inline constexpr Spring themeMenu { 0.55, 0.78 };
inline constexpr Spring removal { 0.5, 1.0 };

// Theme cards and the theme editor.
inline constexpr Spring cardLock { 0.5, 0.7 };
inline constexpr Spring cardRename { 0.2, 0.85 };
inline constexpr Spring cardDeletion { 0.5, 0.8 };
inline constexpr Spring cardEditor { 0.5, 0.7 };
inline constexpr Spring themeChange { 0.5, 0.7 };
inline constexpr Spring themeDeletion { 0.5, 0.8 };

// The panel window opening: it blooms out from the anchor and lifts into place (each a mass
// of 1 on a stiffness of 320, damped by 24 and by 26).
inline constexpr Spring panelBloom { 0.3512407365520363, 0.6708203932499369 };
inline constexpr Spring panelLift { 0.3512407365520363, 0.7267220926874316 };

// The panel's content.
inline constexpr Spring fade { 0.25, 1.0 };
// The first-run screen handing over to the board: gone quickly, before the board comes.
inline constexpr Spring firstRunLeaves { 0.16, 1.0 };
// A staggered entrance as the panel opens.
inline constexpr Spring reveal { 0.48, 0.8 };
// The footer's row fading over to new content.
inline constexpr Spring footerRow { 0.18, 0.85 };
// The board giving way to the search results and back, the tiles gliding between them.
inline constexpr Spring contentStack { 0.45, 0.82 };
// The fade at the foot of the scroll view while more lies below (an ease-out of 0.2 s, as a spring).
inline constexpr Spring bottomFade { 0.2, 1.0 };
// The panel's content settling after a change: banners, suggestions and onboarding's finds
// coming and going, and the model's library edits that move no tile of their own.
inline constexpr Spring contentSettle { 0.5, 1.0 };
inline constexpr Spring editing { 0.42, 0.85 };
inline constexpr Spring newThemeScale { 0.3, 0.7 };
inline constexpr Spring clearButton { 0.2, 0.85 };
inline constexpr Spring footerBadge { 0.35, 0.8 };
inline constexpr Spring shortcutShake { 0.15, 0.2 };
// The settings window's height following the tab shown: no overshoot, which would cut a page off.
inline constexpr Spring settingsHeight { 0.3, 1.0 };
inline constexpr Spring resultsGlide { 0.25, 0.85 };
inline constexpr Spring intelligenceResults { 0.35, 1.0 };
inline constexpr Spring diskResults { 0.3, 1.0 };

// The first run.
inline constexpr Spring onboardingToggle { 0.3, 0.6 };
inline constexpr Spring onboardingSkip { 0.5, 1.0 };
inline constexpr Spring onboardingTitle { 0.8, 0.8 };
inline constexpr Spring onboardingHover { 0.25, 0.7 };
inline constexpr Spring onboardingCount { 0.5, 0.85 };
inline constexpr Spring onboardingBounce { 0.35, 0.45 };

// What the model's own operations announce.
// Kept folders arriving: added by hand or by a drop, and those chosen during onboarding.
inline constexpr Spring foldersAdded { 0.5, 0.7 };
inline constexpr Spring onboardingFinished { 0.7, 0.82 };
// A sort's plan applied to the board, and a sort undone.
inline constexpr Spring sortApplied { 0.75, 0.78 };
inline constexpr Spring sortUndone { 0.6, 0.8 };
// A new theme made from the column's end or the folder menu.
inline constexpr Spring newTheme { 0.55, 0.78 };
// A clearer name offered for a folder.
inline constexpr Spring aliasShown { 0.5, 0.7 };
// A getting-started step ticked off.
inline constexpr Spring tourStep { 0.5, 0.85 };
// Folders from outside leaving the panel, and a tile swallowing dropped files and letting go.
inline constexpr Spring receivingEnd { 0.2, 0.85 };
inline constexpr Spring swallow { 0.35, 0.45 };
inline constexpr Spring swallowEnd { 0.25, 1.0 };

} // namespace Springs
