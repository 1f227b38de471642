#pragma once

// Accessible interfaces of the skinned menu bar and its drop-downs: a menu bar and popup menus whose
// children are menu items named by their captions (without '&'), with their enabled, checked and
// pressed states and a press action. Installed once, by the first bar or drop-down.
void installSkinAccessibility();
