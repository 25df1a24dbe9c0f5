#pragma once
// The limit on the number of roof sections a project can hold.

// 1000 section records (the root included) or a last shape file named
// "SECT999" leave no room for another section: the user is told (message
// 603 "Sections", or a warning) and the answer is 1; otherwise 0.
int section_limit_reached();
