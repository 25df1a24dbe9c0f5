#pragma once
// The plan drawing of a coverage redraw and of the estimate: the roof plan
// on the plan view's back buffer, which then repaints the window.

// Installs it as the coverage rebuild's plan drawing.
void install_coverage_drawing();
