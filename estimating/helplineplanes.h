#pragma once
// Gives the help lines the roof planes of the coverage section list (in
// world coordinates) to snap to.
void install_helpline_planes();
